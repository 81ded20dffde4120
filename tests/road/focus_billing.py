"""Focus walks of billing: the bill kinds, a new bill's entry screen and its
date picker, the bill's lines with the cloth and work type sheets, the
summary with its removal question, the print sheets and the share window,
and the questions asked when a bill's creation may have been made. The
printer settings are walked with the settings (focus_settings.py)."""
from road_test import *  # noqa: F401,F403  the road's machinery


def open_billing_page(road):
    to_main_menu(road)
    road.click("the main menu's Billing tile", name="ServiceTile", accessible="Billing")
    road.wait_for("the Dry Cleaning tile", name="ServiceTile_dryclean")


def open_entry(road):
    """A new bill's entry screen as it first shows: no number typed. The four
    kinds' entry screens are one screen with other texts and colours: Dry
    Clean stands for them."""
    open_billing_page(road)
    road.click("the Dry Cleaning tile", name="ServiceTile_dryclean")
    road.wait_for("the client's mobile number", cls="QLineEdit", name="Whatsapp Mobile Number *")


def open_entry_known(road):
    """The entry screen with the demo client found: the name filled and read-only."""
    to_main_menu(road)
    open_dry_clean_bill(road)


def open_entry_unknown(road):
    """The entry screen with a number the shop does not know: the name asked for."""
    open_entry(road)
    road.click("the client's mobile number", cls="QLineEdit", name="Whatsapp Mobile Number *")
    road.wait_focus("Whatsapp Mobile Number *")
    road.type(NEW_CLIENT)
    road.keys("Return")  # on to OK
    road.wait_focus("OkButton")
    road.keys("Return")  # looks the number up: the name is asked for, the focus goes on to Start Billing
    road.wait_for("the name asked for", text="Client not found. Enter Client Name (will be saved on Start Billing).")
    road.wait_focus("StartBillingButton")


def open_date_picker(road):
    open_entry(road)
    road.click("the delivery date tile", name="DateTile", accessible="Delivery Date")
    road.wait_for("the date picker's days", cls="QCalendarView", within="DatePicker")


def open_bill_already_created(road):
    """The question a bill's creation asks when its answer was lost but the
    server made the bill: "Bill Already Created", with Open, Cancel and
    Create Anyway."""
    to_main_menu(road)
    open_dry_clean_bill(road)
    road.lose_answer(BILLS + "create_bill.php", "cut")
    road.click("Start Billing", name="StartBillingButton")
    road.wait_for("the question", cls="QLabel", text="Bill Already Created")
    road.wait_focus("RepeatBillOpen")


def open_bill_may_exist(road):
    """The question when a creation may have made a bill that no check has
    found: "Bill May Already Exist", with Cancel and Create Anyway. A
    creation answered without a bill number leaves it in doubt; Start
    Billing pressed again asks."""
    to_main_menu(road)
    open_dry_clean_bill(road)
    body = urllib.parse.urlencode({"path": BILLS + "create_bill.php", "status": 200, "times": 1,
                                   "body": '{"status":"success","message":"Bill created"}'}).encode()
    with urllib.request.urlopen(road.server_url + "/__test/fault", data=body, timeout=60) as r:
        expect(r.status == 200, "the fault control refused: %r" % r.read())
    road.click("Start Billing", name="StartBillingButton")
    road.wait_for("the notice of a bill without a number", text="Bill created but number missing.")
    road.click("Start Billing", name="StartBillingButton")
    road.wait_for("the question", cls="QLabel", text="Bill May Already Exist")
    road.wait_focus("RepeatBillCancel")


def on_lines(road):
    """The bill's lines screen of a bill for the demo client, as the last row left it or a new one."""
    if road.seen(name="ClothTile"):
        return
    to_main_menu(road)
    open_dry_clean_bill(road)
    pick_delivery_date(road)
    road.wait("the required-fields hint to go", lambda: not road.seen(name="RequiredHint"))
    road.keys("Return")  # Start Billing, where the picker left the focus
    road.wait_for("the bill's lines form", name="ClothTile")
    rests_marked(road, "a new bill's lines screen", lambda screen, held: held["name"] == "ClothTile")


def open_lines(road):
    """The lines screen as a new bill opens it."""
    on_lines(road)


def stop_marked(road, name):
    """The focus on `name`, inside the view around it, the mark in the window's pixels."""
    screen = road.probe()
    widget = screen.find(id=screen.doc.get("focusId"), shown=False) or {}
    expect(widget.get("name") == name, "the focus on %r, not on %s" % (widget.get("name"), name))
    out = out_of_view(screen, widget)
    expect(not out, "%s out of view: %s" % (name, out))
    x, y, w, h = widget["shown"]
    expect(mark_pixels(road, widget["shown"]) >= (w + h) // 2, "no mark in the window's pixels on %s" % name)


def open_lines_past_the_cloth_picker(road):
    """The lines screen, once the cloth picker has shown its one stop: the
    search field keeps the focus whatever is pressed (the list moves by the
    arrows, a row is chosen by Return or a click), so Tab and Shift+Tab stay
    there; a letter typed after each shows the key was taken. Escape closes
    the picker without a cloth, the focus going on to the work type."""
    on_lines(road)
    road.click("the cloth tile", name="ClothTile")
    road.wait_for("the cloth list", name="ClothName", text="Shirt", within="ClothPicker")
    road.wait_focus("Search Cloth")
    for key, typed in (("Tab", "s"), ("shift+Tab", "sh")):
        road.keys(key)
        road.type(typed[-1])
        road.wait("%r in the cloth search after %s" % (typed, key),
                  lambda: (road.seen(cls="QLineEdit", name="Search Cloth") or {}).get("text") == typed)
        stop_marked(road, "Search Cloth")
    road.keys("Escape")
    road.wait("the cloth picker closed", lambda: not road.seen(name="ClothPicker"))
    road.wait_focus("WorkTypeTile")


def add_shirt(road):
    """A Shirt line added by keyboard, the form empty again after it."""
    sent = len(road.requests("update_dryclean_bill.php"))
    add_shirt_to_the_button(road)
    road.keys("Return")
    road.wait("the line at the server", lambda: len(road.requests("update_dryclean_bill.php")) == sent + 1)
    road.wait("the cloth tile to be free again", lambda: tile_value(road, "ClothTile") == "Select Cloth")


def open_lines_with_a_line(road):
    """The lines screen after a line is added: the form empty again."""
    on_lines(road)
    add_shirt(road)


def open_work_type_sheet(road):
    """The work type sheet with no type chosen yet: the focus on its first row, so that the walk by
    Shift+Tab starts there and must go round to the last row."""
    on_lines(road)
    road.click("the work type tile", name="WorkTypeTile")
    road.wait_for("the work type sheet", cls="app::WorkTypeTile", text=WORK_TYPE)

    def on_first_row():
        screen = road.probe()
        rows = sorted(screen.find_all(cls="app::WorkTypeTile"), key=lambda w: w["rect"][1])
        return rows and rows[0]["id"] == screen.doc.get("focusId")
    road.wait("the focus on the sheet's first row", on_first_row)


def on_summary(road):
    """The summary of a bill with two lines, as the last row left it or a new one
    (from a bill with no lines yet: the rows before leave one)."""
    if road.seen(name="SummaryItems", shown=False):
        return
    on_lines(road)
    add_shirt_by_keyboard(road)
    add_saree_by_mouse(road)
    road.click("View Bill", name="ViewBillButton")
    road.wait("the summary's lines", lambda: (summary_cloths(road) or [])[-2:] == ["Shirt", "Saree"])


def open_summary(road):
    """The summary: its items table is one stop, the bins in its viewport
    worked from the table's current row."""
    on_summary(road)


def open_summary_last_line_current(road):
    """The summary with its table's last line made current by Down: that line,
    whose bin Return or Delete works, stands in view, the page scrolled to it
    as for a Tab into the table."""
    on_summary(road)
    tab_to(road, "SummaryItems")
    road.keys("Down")

    def last_line_shown():
        table = road.seen(name="SummaryItems")
        last = max(c["row"] for c in table["cells"])
        x, y, w, h = table["shown"]
        return all(y <= c["rect"][1] and c["rect"][1] + c["rect"][3] <= y + h
                   for c in table["cells"] if c["row"] == last)
    road.wait("the last line in view", last_line_shown)


def open_removal_question(road):
    on_summary(road)
    table = road.seen(name="SummaryItems")
    bins = [c["rect"] for c in table["cells"] if c["col"] == 0]
    road.click_at(bins[-1][0] + bins[-1][2] // 2, bins[-1][1] + bins[-1][3] // 2)
    road.wait_focus("RemoveCancel")


def open_print_options(road):
    on_summary(road)
    road.click("Print", name="SummaryPrint")
    road.wait_for("the print options", name="PrintOptionLabel")


def open_no_printer_question(road):
    """Bill Print with no bill printer stored: the question that offers the printer settings."""
    on_summary(road)
    open_print_option(road, "PrintOptionBill")
    road.wait_for("the no-printer question", name="NoBillPrinterDialog")


def open_share_window(road):
    """Share: the bill's PDF fetched, then the share window of its own."""
    on_summary(road)
    road.click("Share", name="SummaryShare")
    road.wait("the share window", lambda: len(road.probe().doc["windows"]) > 1)


def close_share_by_escape(road):
    """The share window closed by Escape: the summary takes the keys again on its Share."""
    road.keys("Escape")
    main_window_takes_keys(road, "the share window closed by Escape", name="SummaryShare")


def close_share_by_its_button(road):
    """The share window closed by a click on its Close: the summary takes the keys again."""
    road.click("the share window's Close", cls="QPushButton", text="Close", window="Share")
    main_window_takes_keys(road, "the share window closed by its Close", name="SummaryShare")


def open_label_sheet(road):
    on_summary(road)
    open_print_option(road, "PrintOptionLabel")
    road.wait_for("the label sheet", name="labelPrinterIp", within="LabelPrintSheet")


FOCUS_ROADS = {
    "focus-billing": ("FocusBillingThroughTheRealProgram",
                      both_ways("billing page", open_billing_page)
                      + both_ways("new bill", open_entry)
                      + both_ways("new bill, client found", open_entry_known)
                      + both_ways("new bill, new client", open_entry_unknown)
                      + both_ways("delivery date picker", open_date_picker)
                      + both_ways("bill already created", open_bill_already_created)
                      + both_ways("bill may already exist", open_bill_may_exist)),
    "focus-billing-2": ("FocusBillLinesThroughTheRealProgram",
                        [("bill lines, past the cloth picker", open_lines_past_the_cloth_picker, "Tab", None),
                         ("bill lines", open_lines, "shift+Tab", None)]
                        + both_ways("work type sheet", open_work_type_sheet)
                        + both_ways("bill summary", open_summary)
                        + [("bill summary, its last line current", open_summary_last_line_current, "shift+Tab",
                            None)]
                        + both_ways("line removal question", open_removal_question)
                        + both_ways("print options", open_print_options)
                        + both_ways("label sheet", open_label_sheet)
                        + both_ways("no-printer question", open_no_printer_question)
                        + [("share window", open_share_window, "Tab", close_share_by_escape),
                           ("share window", open_share_window, "shift+Tab", close_share_by_its_button)]
                        + both_ways("bill lines with a line", open_lines_with_a_line)),
}
