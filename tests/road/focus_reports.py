"""Focus walks of the reports hub."""
from road_test import *  # noqa: F401,F403  the road's machinery


def open_summary(road):
    """The Summary report with its filters card open, as it first shows."""
    to_main_menu(road)
    road.click("the main menu's Reports tile", name="ServiceTile", accessible="Reports")
    road.wait_for("the Summary's Show", name="ReportShow")
    dismiss_rating_prompt(road)


def open_summary_shown(road):
    """The Summary after "Show": its rows, the card folded in the window too low for it."""
    open_summary(road)
    road.click("the Summary's Show", name="ReportShow")
    road.wait("the Summary's rows", lambda: road.seen(name="ReportTable") and not road.seen(name="ReportLoading"))


FOCUS_ROADS = {
    "focus-reports": ("FocusReportsThroughTheRealProgram",
                      both_ways("summary", open_summary) + both_ways("summary shown", open_summary_shown)),
}
