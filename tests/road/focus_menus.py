"""Focus walks of the main menu: the dashboard, with its carousel turning."""
from road_test import *  # noqa: F401,F403  the road's machinery


def open_dashboard(road):
    to_main_menu(road)


FOCUS_ROADS = {
    "focus-menus": ("FocusMenusThroughTheRealProgram", both_ways("dashboard", open_dashboard)),
}
