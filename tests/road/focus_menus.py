"""Focus walks of the main menu and what it opens without an area: the
dashboard with its carousel turning, the drawer, Rate Us, the exit question,
the share sheet, the manual; then, logged out, the login screen, the
registration form and its user type sheet; and the staff's dashboard."""
from road_test import *  # noqa: F401,F403  the road's machinery

STAFF = ("1002", "staff", "staff@123")


def open_dashboard(road):
    to_main_menu(road)


def open_drawer(road):
    to_main_menu(road)
    road.click("the main menu's drawer button", name="DrawerButton")
    road.wait_for("the drawer's Logout", name="Logout", clickable=True)


def close_drawer(road):
    leave_overlays(road)  # a dialog opened from the drawer first
    if road.seen(name="Drawer"):
        road.keys("Escape")
        road.wait("the drawer to close", lambda: not road.seen(name="Drawer"))


def drawer_button(label):
    def open_from_drawer(road):
        open_drawer(road)
        road.click("the drawer's " + label, name=label)
        road.wait("a dialog over the window", lambda: len(road.probe().doc["windows"]) > 1)
    open_from_drawer.__name__ = "open_" + label
    return open_from_drawer


def open_share_sheet(road):
    to_main_menu(road)
    road.click("the main menu's share button", name="Share App Link")
    road.wait_for("the share sheet", name="ShareClose")


def open_manual(road):
    to_main_menu(road)
    road.click("the main menu's manual button", name="User Manual")
    road.wait_for("the manual", name="ManualPages")


def open_manual_search(road):
    open_manual(road)
    road.click("the manual's search", name="ManualSearchButton")
    road.wait("the manual's search field", lambda: road.probe().doc["focusName"] != "ManualScreen")


def on_login_screen(road):
    return road.seen(name="LoginButton")


def open_login(road):
    """Logged out through the drawer's Logout and its Yes; the registration form left by its arrow."""
    if road.seen(name="UserRegistrationForm"):
        road.click("the registration's back arrow", name="BackButton")
    if not on_login_screen(road):
        drawer_button("Logout")(road)
        road.click("the exit question's Yes", name="Yes")
    road.wait_for("the login screen", name="LoginButton")
    road.click("the login screen's User Id", cls="QLineEdit", name="User Id")
    road.wait_focus("User Id")


def open_registration(road):
    """A new registration form, from the login screen (an open one is left first: its top may be scrolled away)."""
    open_login(road)
    road.click("the login screen's Register link", name="RegisterLink")
    road.wait_focus("FullName")


def registration_sheet(tile):
    """A sheet the registration form opens from one of its tiles."""
    def open_sheet(road):
        open_registration(road)
        tab_to(road, tile)  # below the fold: Tab brings it into view, Return opens it
        road.keys("Return")
        road.wait("the sheet of " + tile, lambda: len(road.probe().doc["windows"]) > 1)
    open_sheet.__name__ = "open_" + tile
    return open_sheet


def open_employee_registration(road):
    """The registration form for an employee: its Branch Code field shown."""
    registration_sheet("UserTypeTile")(road)
    road.wait_focus("Owner")
    road.keys("Tab")
    road.wait_focus("Employee")
    road.keys("Return")
    road.wait_focus("BranchCode")


def open_staff_dashboard(road):
    """The staff's main menu: logged out, then in as the demo shop's employee."""
    if not getattr(road, "as_staff", False):  # the road logs in as the owner
        open_login(road)
        for field, text in zip(("User Id", "Login Name", "Password"), STAFF):
            road.click("the login screen's " + field, cls="QLineEdit", name=field)
            road.wait_focus(field)
            road.keys("ctrl+a")
            road.type(text)
        road.wait_for("the Login button", name="LoginButton")
        press_until_sent(road, "Password", "/users/login_kirya.php")
        road.as_staff = True
    to_main_menu(road)


def open_staff_drawer(road):
    open_staff_dashboard(road)
    open_drawer(road)


FOCUS_ROADS = {
    "focus-menus": ("FocusMenusThroughTheRealProgram",
                    both_ways("dashboard", open_dashboard) + both_ways("drawer", open_drawer, close_drawer)
                    + both_ways("rate us", drawer_button("Rate Us"), close_drawer)
                    + both_ways("exit question", drawer_button("Logout"), close_drawer)
                    + both_ways("share sheet", open_share_sheet) + both_ways("manual", open_manual)
                    + both_ways("manual search", open_manual_search)),
    "focus-menus-2": ("FocusLoginAndStaffThroughTheRealProgram",
                      both_ways("login", open_login) + both_ways("registration", open_registration)
                      + both_ways("user type sheet", registration_sheet("UserTypeTile"))
                      + both_ways("employee registration", open_employee_registration)
                      + both_ways("gender sheet", registration_sheet("GenderTile"))
                      + both_ways("state sheet", registration_sheet("StateTile"))),
    "focus-menus-3": ("FocusStaffMenuThroughTheRealProgram",
                      both_ways("staff dashboard", open_staff_dashboard)
                      + both_ways("staff drawer", open_staff_drawer, close_drawer)),
}
