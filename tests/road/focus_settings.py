"""Focus walks of the settings hub, the printer settings and Contact Us."""
from road_test import *  # noqa: F401,F403  the road's machinery


def from_main_menu(road, what, arrived, **target):
    """The main menu's control `target` (probe criteria; the tile named `what`
    when none) clicked, until `arrived` (a probe check) holds. The rating
    question comes once over a dashboard left untouched for a moment: it is
    answered "Not now" wherever it stands in the way, without a wait for it."""
    back_to_main_menu(road)
    target = target or {"name": "ServiceTile", "accessible": what}

    def question():
        return road.seen(cls="QPushButton", text="Not now", clickable=True)
    for _ in range(3):
        w = road.wait("the main menu's " + what, lambda: question() or road.seen(clickable=True, **target))
        if w["name"] == target["name"]:
            road.click_at(*w["hit"])
            if road.wait("what %s opens" % what, lambda: question() or arrived(), seconds=STEP_SECONDS) and arrived():
                return
        later = question()
        if later:
            road.click_at(*later["hit"])
            road.wait("the rating question gone", lambda: not road.seen(cls="QPushButton", text="Not now"))
    raise RoadFailure("the main menu's %s did not open" % what)


def close_sheets(road):
    """Escape while a sheet inside the window lies over the screen (its back arrow drawn but covered):
    the walk's own leave closes only dialogs of their own window."""
    for _ in range(4):
        arrow = road.seen(cls="QToolButton", name="BackButton")
        if not arrow or road.seen(cls="QToolButton", name="BackButton", clickable=True):
            return
        road.keys("Escape")
        road.wait("a sheet to close", lambda: road.seen(cls="QToolButton", name="BackButton", clickable=True),
                  seconds=3, required=False)
    raise RoadFailure("a sheet stays over the screen after Escape")


def to_settings(road):
    close_sheets(road)
    from_main_menu(road, "Settings", lambda: road.seen(cls="QLabel", name="AreaTitle", text="Settings"))


def hub_tab(enter, first):
    """Openers of a hub's tabs: `enter` brings the hub up on its tab `first`."""
    def tab(label, ready):
        """The hub on the tab `label`, once `ready` (probe criteria) shows and its spinner has gone."""
        def opener(road):
            enter(road)
            if label != first:
                open_area_tab(road, label)
            road.wait_for("the %s tab" % label, **ready)
            road.wait("the %s tab loaded" % label, lambda: not road.seen(name="Spinner"))
            if label == "Clothes Rates":  # the button waits for the shop's clothes
                road.wait("the cloth button enabled", lambda: (road.seen(name="ClothButton") or {}).get("enabled"))
        return opener
    return tab


open_settings_tab = hub_tab(to_settings, "Password")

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


def open_with_click(tab, ready, what, target, arrived):
    """A settings tab opened, then `target` (probe criteria) clicked until `arrived` shows."""
    def opener(road):
        open_settings_tab(tab, ready)(road)
        road.click(what, **target)
        road.wait_for(what + " open", **arrived)
    return opener


def open_with_enter(tab, ready, target, arrived):
    """A settings tab opened, Tab pressed to `target` (a name) and Enter, until `arrived` shows."""
    def opener(road):
        open_settings_tab(tab, ready)(road)
        tab_to(road, target, most=40)
        road.keys("Return")
        road.wait_for(target + " open", **arrived)
    return opener


def check_one_stop(road, what):
    """A picker whose only stop is its search field (its list is worked with
    the arrows from there, Tab has nowhere else to go): that stop in view and
    marked, then Escape, and the focus back on the control that opened it."""
    screen = road.probe()
    widget = screen.find(id=screen.doc.get("focusId"), shown=False)
    expect(widget is not None, "nothing focused in " + what)
    out = out_of_view(screen, widget)
    expect(not out, "%s: its search field out of view (%s)" % (what, out))
    x, y, w, h = widget["shown"]
    expect(mark_pixels(road, widget["shown"]) >= (w + h) // 2, "%s: no mark on its search field" % what)
    opener = road.focus()
    road.keys("Escape")
    road.wait(what + " to close", lambda: road.focus() != opener)


def with_one_stop_picker(tab, ready, target, picker):
    """The tab's control `target` reached by Tab and opened with Enter; the
    picker's one stop checked and the picker closed: the walk goes on from `target`."""
    def opener(road):
        open_with_enter(tab, ready, target, {"name": picker})(road)
        check_one_stop(road, "the %s of %s" % (picker, target))
        road.wait_focus(target)
    return opener


def timing_tab(road, label):
    """One of Shop Timing's own tabs, clicked where its bar draws it."""
    bar = road.wait_for("Shop Timing's tabs", name="ShopTimingTabs")
    x, y, w, h = next(t for t in bar["tabs"] if t["text"] == label)["rect"]
    road.click_at(x + w // 2, y + h // 2)
    road.wait("the %s tab of Shop Timing" % label,
              lambda: (road.seen(name="ShopTimingButton") or {}).get("text", "").endswith(
                  {"Timing": "Timing", "Holiday": "Add Holiday", "Temp Close": "Save Temporary Close"}[label]))


def open_timing_tab(label, then=None):
    def opener(road):
        open_settings_tab("Shop Timing", {"name": "Open Time *"})(road)
        timing_tab(road, label)
        road.wait("the %s list loaded" % label, lambda: not road.seen(name="ListProgress"))
        if then:
            then(road)
    return opener


def pick_date(road, tile, rights):
    """The tile's date picker opened with Enter; Right `rights` times and Enter."""
    road.click("the " + tile, name=tile)
    road.wait_for("the date picker", cls="QCalendarView", within="DatePicker")
    road.keys(*(["Right"] * rights + ["Return"]))
    road.wait("the date picker to close", lambda: not road.seen(name="DatePicker"))


def table_rows(road, table):
    return [c.get("text") for c in (road.seen(name=table, shown=False) or {}).get("cells", []) if c.get("col") == 0]


def remove_row(road, table, title):
    """The row `title` of a Shop Timing list removed by keyboard: Tab to the
    list, Ctrl+Home and Down to the row, Delete."""
    rows = table_rows(road, table)
    if title not in rows:
        return
    tab_to(road, table, most=30)
    road.keys("ctrl+Home", *["Down"] * rows.index(title), "Delete")
    road.wait("the row %s removed" % title, lambda: title not in table_rows(road, table))


WALK_HOLIDAY = "Walk Day"
WALK_CLOSURE = "Walk closure"


def add_holiday(road):
    """A holiday added by keyboard: the focus then waits on the form's first field."""
    road.click("the holiday's name", cls="QLineEdit", name="Holiday Name *")
    road.wait_focus("Holiday Name *")
    road.type(WALK_HOLIDAY)
    pick_date(road, "Holiday Date *", 3)
    road.click("Add Holiday", name="ShopTimingButton")
    road.wait("the holiday in the list", lambda: WALK_HOLIDAY in table_rows(road, "HolidayTable"))
    road.wait_focus("Holiday Name *")


def add_closure(road):
    """A temporary closure saved: the focus then waits on the reason."""
    road.click("the closure's reason", name="Reason *")
    road.wait_focus("Reason *")
    road.type(WALK_CLOSURE)
    pick_date(road, "Start Date *", 1)
    pick_date(road, "End Date *", 2)
    road.click("Save Temporary Close", name="ShopTimingButton")
    road.wait("the closure in the list", lambda: WALK_CLOSURE in table_rows(road, "ClosureTable"))
    road.wait_focus("Reason *")


def removing_walk_rows(opener):
    """`opener`, once the rows an earlier walk added are gone again."""
    def wrapped(road):
        if getattr(road, "walk_rows", False):
            open_timing_tab("Holiday", lambda r: remove_row(r, "HolidayTable", WALK_HOLIDAY))(road)
            timing_tab(road, "Temp Close")
            road.wait("the closures loaded", lambda: not road.seen(name="ListProgress"))
            remove_row(road, "ClosureTable", WALK_CLOSURE)
            road.walk_rows = False
        opener(road)
    return wrapped


def with_walk_rows(label, add):
    """The tab `label` of Shop Timing with a row just added by `add`; the next row's opener removes it."""
    def opener(road):
        road.walk_rows = True
        open_timing_tab(label, add)(road)
    return removing_walk_rows(opener)


def open_cloth_rate_editor(road):
    """Blanket chosen in the cloth picker by keyboard: its four rates loaded in the editor."""
    open_with_enter("Clothes Rates", {"name": "ClothButton"}, "ClothButton", {"name": "ClothPicker"})(road)
    road.wait_focus("Search Cloth")
    road.type("blank")
    road.keys("Return")
    # The rates may show from the row before: the look-up is over when the screen puts the focus
    # in the first rate, as it does once the chosen cloth's rates are in.
    road.wait("the cloth picker to close", lambda: not road.seen(name="ClothPicker"))
    road.wait_focus("Washing Rate")
    road.wait_for("the blanket's washing rate", cls="QLineEdit", name="Washing Rate", text="150.00")


SETTINGS_EDITORS = [
    ("business after the state selector", with_one_stop_picker("Business", SETTINGS_TABS[2][2], "StateButton",
                                                               "SearchableListDialog")),
    ("business after the city selector", with_one_stop_picker("Business", SETTINGS_TABS[2][2], "CityButton",
                                                              "SearchableListDialog")),
    ("clothes rates after the cloth picker", with_one_stop_picker("Clothes Rates", {"name": "ClothButton"},
                                                                  "ClothButton", "ClothPicker")),
    ("cloth rate editor", open_cloth_rate_editor),
    ("time picker", open_with_click("Shop Timing", {"name": "Open Time *"}, "the opening time",
                                    {"name": "Open Time *"}, {"name": "TimePickerTime"})),
    ("employee's access", open_with_click("Employees", {"name": "EmployeeAccessScreen"},
                                          "an employee's expand arrow", {"name": "Expand"}, {"name": "Details"})),
]

# A row a walk adds is removed again by the next row's opener (removing_walk_rows).
SHOP_TIMING_LISTS = [
    ("holiday tab", open_timing_tab("Holiday")),
    ("holiday's date picker", open_timing_tab("Holiday", lambda r: r.click("the holiday's date", name="Holiday Date *")
                                              and r.wait_for("the date picker", cls="QCalendarView", within="DatePicker"))),
    ("holiday added", with_walk_rows("Holiday", add_holiday)),
    ("temp close tab", removing_walk_rows(open_timing_tab("Temp Close"))),
    ("temporary close saved", with_walk_rows("Temp Close", add_closure)),
]


BROADCAST = ("Broadcast", {"name": "BroadcastMessageSettingsScreen"})


def open_broadcast(then):
    def opener(road):
        open_settings_tab(*BROADCAST)(road)
        road.wait_for("the broadcasts listed", name="BroadcastEntry")
        then(road)
    return opener


def edit_broadcast(road):
    road.click("the first broadcast's edit", name="EditEntry")
    road.wait_for("the form editing it", name="EditingBadge")


def ask_delete_broadcast(road):
    road.click("the first broadcast's bin", name="DeleteEntry")
    road.wait_for("the delete question", name="DeleteBroadcastDialog")


def cancel_delete_broadcast(road):
    """The delete question answered "Cancel" by keyboard: the keys go on in the broadcast tab."""
    ask_delete_broadcast(road)
    road.wait_focus("DeleteCancel")
    road.keys("Return")
    road.wait("the delete question gone", lambda: not road.seen(name="DeleteBroadcastDialog"))


def broadcast_start_date(road):
    road.click("the start's picker", name="StartPicker")
    road.wait_for("the date picker", cls="QCalendarView", within="DatePicker")


def broadcast_start_time(road):
    """The start's date taken with Enter: its 12-hour time picker follows."""
    broadcast_start_date(road)
    road.keys("Return")
    road.wait_for("the time picker", name="TimePickerTime")


BROADCAST_EDITORS = [
    ("broadcast editing", removing_walk_rows(open_broadcast(edit_broadcast))),
    ("broadcast's delete question", open_broadcast(ask_delete_broadcast)),
    ("broadcast after its delete question", open_broadcast(cancel_delete_broadcast)),
    ("broadcast's start date picker", open_broadcast(broadcast_start_date)),
    ("broadcast's start time picker", open_broadcast(broadcast_start_time)),
]

def open_print_options(road):
    """A demo bill's detail found by Search (mobile number, as the user types it) and its Print:
    the print options sheet."""
    close_sheets(road)
    from_main_menu(road, "Search", lambda: road.seen(cls="QLabel", name="AreaTitle", text="Search"))
    open_area_tab(road, "Mob No. wise")
    road.click("the bill type box", name="BillTypeBox", within="MobileNoWiseScreen")
    road.click("the Press tile", cls="QPushButton", name="Press")
    road.wait_focus("MobileField")
    road.type("9988776655")
    road.keys("Return")
    cards = road.wait("the client's bills as cards",
                      lambda: (road.seen(cls="app::searchkit::BillCardList", name="BillCards") or {}).get("cells"))
    x, y, w, h = cards[0]["rect"]
    road.click_at(x + w // 2, y + h // 2)
    road.wait_for("the bill detail's client", cls="QLabel", name="ClientName", text="Farah Khan")
    tab_to(road, "DetailPrint", most=40)  # below the fold: Tab brings it into view
    road.keys("Return")
    road.wait_for("the print options", name="PrintOptionSettings")


def open_printer_settings(road):
    """Printer Settings from the print options' third tile, once its list is read."""
    open_print_options(road)
    road.click("the print options' Printer Settings", name="PrintOptionSettings")
    road.wait_for("the printer settings", cls="QLabel", text="Printer Settings")
    road.wait_for("the printer list read", cls="QListWidget")


def open_add_printer(road):
    open_printer_settings(road)
    road.click("Add Printer", accessible="Add Printer")
    road.wait("the Add Printer window", lambda: road.probe().title == "Add Printer")


def open_add_wifi_printer(road):
    """The Add Printer dialog with a wifi connection chosen by keyboard: its address and port fields shown."""
    open_add_printer(road)
    road.wait("the focus in the printer's name", lambda: (road.seen(cls="QLineEdit", window="Add Printer") or {}).get("focus")
              and road.probe().title == "Add Printer")
    road.keys("Tab", "Tab")
    road.type("w")  # the connection list jumps to "wifi"
    road.wait_for("the wifi connection", cls="QComboBox", text="wifi", window="Add Printer")


WALK_PRINTER = "Walk printer"


def open_printer_settings_with_one(road):
    """Printer Settings with one stored printer, added through its dialog once."""
    open_printer_settings(road)
    if road.seen(cls="QLabel", text=WALK_PRINTER):
        return
    road.click("Add Printer", accessible="Add Printer")
    road.wait("the Add Printer window with the focus in the name", lambda: road.probe().title == "Add Printer"
              and road.focus() is not None and (road.seen(cls="QLineEdit", window="Add Printer") or {}).get("focus"))
    road.type(WALK_PRINTER)
    road.wait_for("the printer's name typed", cls="QLineEdit", text=WALK_PRINTER, window="Add Printer")
    road.keys("Return")
    road.wait_for("the stored printer", cls="QLabel", text=WALK_PRINTER)
    main_window_takes_keys(road, "the Add Printer dialog saved")


def open_edit_printer(road):
    open_printer_settings_with_one(road)
    road.click("the printer's edit", accessible="Edit " + WALK_PRINTER)
    road.wait("the edit window", lambda: road.probe().title not in (None, MAIN_TITLE))


def close_by_escape(what):
    def leave(road):
        road.keys("Escape")
        main_window_takes_keys(road, what + " closed by Escape")
    return leave


def close_by_cancel(what):
    def leave(road):
        road.click("the dialog's Cancel", cls="QPushButton", text="Cancel", window=what)
        main_window_takes_keys(road, what + " closed by its Cancel")
    return leave


# The printer dialogs, windows of their own: once closed, the printer settings take the keys again.
PRINTER_DIALOGS = {"add printer": (close_by_escape("Add Printer"), close_by_cancel("Add Printer")),
                   "add wifi printer": (close_by_cancel("Add Printer"), close_by_escape("Add Printer")),
                   "edit printer": (close_by_escape("Edit Printer"), close_by_cancel("Edit Printer"))}

PRINTER_SETTINGS = [
    ("print options", open_print_options),
    ("printer settings", open_printer_settings),
    ("add printer", open_add_printer),
    ("add wifi printer", open_add_wifi_printer),
    ("printer settings with a printer", open_printer_settings_with_one),
    ("edit printer", open_edit_printer),
]


def printer_rows(settings):
    """Both walks of each printer screen or dialog, a dialog's closed by Escape after one and by
    Cancel after the other."""
    return [(name, opener, key, leave) for name, opener in settings
            for key, leave in zip(("Tab", "shift+Tab"), PRINTER_DIALOGS.get(name, (None, None)))]


def to_contact_us(road):
    """Contact Us from the main menu's drawer."""
    close_sheets(road)
    from_main_menu(road, "drawer", lambda: road.seen(name="Contact Us", clickable=True), name="DrawerButton")
    road.click("the drawer's Contact Us", name="Contact Us")
    road.wait_for("Contact Us", cls="QLabel", name="AreaTitle", text="Contact Us")


open_contact_tab = hub_tab(to_contact_us, "Suggestion")


def tickets_read(road):
    road.wait("the tickets read", lambda: road.seen(name="TicketsList") or road.seen(name="TicketsEmpty"))


def open_new_ticket(road):
    open_contact_tab("Tickets", {"name": "TicketsTab"})(road)
    tickets_read(road)
    road.click("Create", name="TicketsCreate")
    road.wait_focus("TicketSubject")


WALK_TICKET = "Walk ticket"


def open_tickets_with_one(road):
    """The Tickets tab with one ticket on its list, sent through the new ticket form once."""
    open_contact_tab("Tickets", {"name": "TicketsTab"})(road)
    tickets_read(road)
    if any(WALK_TICKET in c.get("text", "") for c in (road.seen(name="TicketsList") or {}).get("cells", [])):
        return
    road.click("Create", name="TicketsCreate")
    road.wait_focus("TicketSubject")
    road.type(WALK_TICKET)
    road.keys("Tab")
    road.wait_focus("TicketMessage")
    road.type("The focus walks through the tickets")
    tab_to(road, "TicketSubmit")
    press_until_sent(road, "TicketSubmit", "/support/create_ticket.php")
    road.wait("the ticket on the list", lambda: any(
        WALK_TICKET in c.get("text", "") for c in (road.seen(name="TicketsList") or {}).get("cells", [])))
    close_sheets(road)


def open_ticket_detail(road):
    open_tickets_with_one(road)
    cell = next(c for c in road.seen(name="TicketsList")["cells"] if WALK_TICKET in c.get("text", ""))
    x, y, w, h = cell["rect"]
    road.click_at(x + w // 2, y + h // 2)
    road.wait_for("the ticket's detail", name="TicketReply")


CONTACT_US = [
    ("suggestion", open_contact_tab("Suggestion", {"name": "SuggestionSubject"})),
    ("tickets", open_contact_tab("Tickets", {"name": "TicketsTab"})),
    ("about us", open_contact_tab("About Us", {"name": "AboutUsTab"})),
    ("new ticket", open_new_ticket),
    ("tickets with one", open_tickets_with_one),
    ("ticket detail", open_ticket_detail),
]

FOCUS_ROADS = {
    "focus-settings": ("FocusSettingsThroughTheRealProgram",
                       [row for name, label, ready in SETTINGS_TABS
                        for row in both_ways(name, open_settings_tab(label, ready))]),
    "focus-settings-2": ("FocusSettingsEditorsThroughTheRealProgram",
                         [row for name, opener in SETTINGS_EDITORS for row in both_ways(name, opener)]),
    "focus-settings-3": ("FocusSettingsListsThroughTheRealProgram",
                         [row for name, opener in SHOP_TIMING_LISTS for row in both_ways(name, opener)]),
    "focus-settings-6": ("FocusBroadcastEditorsThroughTheRealProgram",
                         [row for name, opener in BROADCAST_EDITORS for row in both_ways(name, opener)]),
    "focus-settings-4": ("FocusPrinterSettingsThroughTheRealProgram", printer_rows(PRINTER_SETTINGS[:3])),
    "focus-settings-7": ("FocusPrinterDialogsThroughTheRealProgram", printer_rows(PRINTER_SETTINGS[3:])),
    "focus-settings-5": ("FocusContactUsThroughTheRealProgram",
                         [row for name, opener in CONTACT_US for row in both_ways(name, opener)]),
}
