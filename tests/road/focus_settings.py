"""Focus walks of the settings hub, the printer settings and Contact Us."""
from road_test import *  # noqa: F401,F403  the road's machinery


def from_main_menu(road, tile, arrived):
    """The main menu's `tile` clicked, until `arrived` (a probe check) holds. The
    rating question comes once over a dashboard left untouched for a moment: it
    is answered "Not now" wherever it stands in the way, without a wait for it."""
    back_to_main_menu(road)

    def question():
        return road.seen(cls="QPushButton", text="Not now", clickable=True)
    for _ in range(3):
        w = road.wait("the main menu's %s tile" % tile,
                      lambda: question() or road.seen(name="ServiceTile", accessible=tile, clickable=True))
        if w["name"] == "ServiceTile":
            road.click_at(*w["hit"])
            if road.wait("the %s screen" % tile, lambda: question() or arrived(), seconds=STEP_SECONDS) and arrived():
                return
        later = question()
        if later:
            road.click_at(*later["hit"])
            road.wait("the rating question gone", lambda: not road.seen(cls="QPushButton", text="Not now"))
    raise RoadFailure("the %s screen did not open" % tile)


def to_settings(road):
    from_main_menu(road, "Settings", lambda: road.seen(cls="QLabel", name="AreaTitle", text="Settings"))


def open_settings_tab(label, ready):
    """The settings hub from the main menu, on the tab `label`, once `ready` (probe criteria) shows."""
    def opener(road):
        to_settings(road)
        if label != "Password":
            open_area_tab(road, label)
        road.wait_for("the %s tab" % label, **ready)
        road.wait("the %s tab loaded" % label, lambda: not road.seen(name="Spinner"))
    return opener


SETTINGS_TABS = [
    ("password", "Password", {"name": "ChangePasswordButton"}),
    ("personal", "Personal", {"name": "PersonalProfileScreen"}),
    ("business", "Business", {"cls": "QLineEdit", "name": "Shop Name", "text": "Quenby's Demo Laundry"}),
    ("gst", "GST", {"name": "GSTScreen"}),
    ("delivery days", "Delivery Days", {"cls": "QLineEdit", "name": "Press Days"}),
    ("clothes rates", "Clothes Rates", {"name": "ClothButton"}),
    ("shop timing", "Shop Timing", {"name": "Open Time *"}),
    ("broadcast", "Broadcast", {"name": "BroadcastMessageSettingsScreen"}),
    ("employees", "Employees", {"name": "EmployeeAccessScreen"}),
]

FOCUS_ROADS = {
    "focus-settings": ("FocusSettingsThroughTheRealProgram",
                       [row for name, label, ready in SETTINGS_TABS
                        for row in both_ways(name, open_settings_tab(label, ready))]),
}
