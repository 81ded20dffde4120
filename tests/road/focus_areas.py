"""Focus walks of the shop's areas: clients, search, payments, notifications."""
from road_test import *  # noqa: F401,F403  the road's machinery


def open_new_client(road):
    to_main_menu(road)
    road.click("the main menu's Manage Clients tile", name="ServiceTile", accessible="Manage Clients")
    road.click("the new client's name", cls="QLineEdit", name="ClientNameField")
    road.wait_focus("ClientNameField")


FOCUS_ROADS = {
    "focus-areas": ("FocusAreasThroughTheRealProgram", both_ways("new client", open_new_client)),
}
