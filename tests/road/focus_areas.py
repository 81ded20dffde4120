"""Focus walks of the shop's areas: clients, search, payments, notifications.
Nothing is saved: each screen is opened and filled with what the demo shop has."""
from road_test import *  # noqa: F401,F403  the road's machinery

# Sheets and questions drawn inside the main window (not windows of their own): Escape closes
# them before the next row goes back to the main menu.
IN_WINDOW_OVERLAYS = ("BillSheet", "BillDetailsSheet", "RemoveExpenseDialog", "DatePicker", "BillNoBillSheet",
                      "NoBillDialog", "VoidReasonDialog", "ConfirmVoidDialog", "DeliveredQtyDialog")


def start(road):
    """The main menu, with any sheet or question of the last row closed."""
    for _ in range(4):
        if not any(road.seen(name=n) for n in IN_WINDOW_OVERLAYS):
            break
        road.keys("Escape")
        road.wait("the sheet to close", lambda: not any(road.seen(name=n) for n in IN_WINDOW_OVERLAYS),
                  seconds=3, required=False)
    to_main_menu(road)


def open_tile(road, tile, title):
    start(road)
    road.click("the main menu's %s tile" % tile, name="ServiceTile", accessible=tile)
    road.wait_for("the %s area" % title, cls="QLabel", name="AreaTitle", text=title)
    dismiss_rating_prompt(road, 1)


# ---------------------------------------------------------------- manage clients

def open_new_client(road):
    open_tile(road, "Manage Clients", "Manage Clients")
    road.click("the new client's name", cls="QLineEdit", name="ClientNameField")
    road.wait_focus("ClientNameField")


def only_stop_keeps_the_keys(road, name):
    """A dialog whose one control takes every key (a list's search field, whose list follows Up and
    Down): Tab and Shift+Tab leave the focus there, marked and in view. A letter typed after each
    key lands in the field, so the focus is read after the key has been handled."""
    for key, typed in (("Tab", "a"), ("shift+Tab", "ab")):
        road.keys(key, typed[-1])
        road.wait("%s to keep the focus on %s" % (key, name), lambda: road.focus() == name
                  and (road.last_screen.find(name=name, cls="QLineEdit") or {}).get("text") == typed)
    screen = road.probe()
    field = screen.find(id=screen.doc.get("focusId"), shown=False)
    expect(not out_of_view(screen, field), "%s stands out of view: %r" % (name, field))
    x, y, w, h = field["shown"]
    expect(mark_pixels(road, field["shown"]) >= (w + h) // 2, "%s shows no mark at %r" % (name, field["shown"]))


def walk_state_sheet(road):
    """The form's "Select State" list (one stop: its search field; Up and Down move its highlight)
    walked, then closed by Escape: the focus comes back to the state button."""
    road.wait("the states loaded", lambda: (road.seen(name="StateButton", shown=False) or {}).get("enabled"))
    tab_to(road, "StateButton", most=20)  # below the fold: the focus brings it into view
    road.keys("Return")
    list_walked_and_closed(road, "StateButton")


def list_walked_and_closed(road, opener):
    """A list with a search field, opened from the button `opener`: its one stop checked, then
    Escape, and the focus back on that button."""
    road.wait("the list", lambda: road.focus() == "SearchField" and road.seen(name="EntryList"))
    only_stop_keeps_the_keys(road, "SearchField")
    road.keys("Escape")
    road.wait("the list closed", lambda: not road.seen(name="EntryList"))
    road.wait_focus(opener)


def open_new_client_from_its_state_sheet(road):
    """New Client, walked from its state button after its list of states."""
    open_new_client(road)
    walk_state_sheet(road)


def open_edit_client(road):
    open_tile(road, "Manage Clients", "Manage Clients")
    open_area_tab(road, "Edit Client")
    road.click("the edit's search field", cls="QLineEdit", name="SearchField")
    road.wait_focus("SearchField")


def open_edit_client_loaded(road):
    """Edit Client with the demo client found by number: the whole form shown."""
    open_edit_client(road)
    type_into(road, "SearchField", CLIENT[0])
    road.keys("Return")
    road.wait_for("the client's record", cls="QLineEdit", name="ClientNameField", text=CLIENT[1])


def open_edit_client_from_its_state_sheet(road):
    """Edit Client with the demo client loaded, walked from its state button after its list of states."""
    open_edit_client_loaded(road)
    walk_state_sheet(road)


def picture_still(road, what, **criteria):
    """Waits until the widget's pixels stay the same over three looks in a row: a view that fades
    in draws its mark faded until the fade has ended."""
    looks = []

    def still():
        widget = road.seen(**criteria)
        looks.append(widget and window_ppm(road, widget["shown"]))
        return len(looks) >= 3 and looks[-1] and looks[-1] == looks[-2] == looks[-3]
    road.wait(what + " drawn still", still)


def open_all_clients(road):
    """All Clients with its list loaded, faded in, and "Save as Excel" shown under it."""
    open_tile(road, "Manage Clients", "Manage Clients")
    open_area_tab(road, "All Clients")
    road.wait("the clients' list", lambda: (road.seen(name="ClientTable") or {}).get("cells"))
    road.wait_for("Save as Excel", cls="app::AnimatedGradientButton", text="Save as Excel")
    picture_still(road, "the clients' list", name="ClientTable")


# ---------------------------------------------------------------- notifications

def open_notifications(road):
    start(road)
    road.click("the main menu's bell", name="NotificationBell")
    road.wait_for("the notification list", name="NotificationRow")


def card_of(screen, widget):
    """The index of the notification card that holds `widget`, or -1."""
    p = widget["parent"]
    while p >= 0 and screen.widgets[p]["name"] != "NotificationRow":
        p = screen.widgets[p]["parent"]
    return p


def notification_titles(screen):
    """The cards of the list from top to bottom, as (card, title)."""
    cards = sorted(screen.find_all(name="NotificationRow", shown=False), key=lambda w: w["rect"][1])
    titles = {card_of(screen, t): t.get("text") for t in screen.find_all(name="NotificationTitle", shown=False)}
    return [(c, titles.get(c["index"])) for c in cards]


def open_notification_opened_by_return(road):
    """A notification that names no booking opened by Return: marked read, it leaves the list, and
    the focus rests, marked, on the card now in its place (the one before it, were it the last)."""
    open_notifications(road)
    screen = road.probe()
    booked = {card_of(screen, c) for c in screen.find_all(name="BookingChip", shown=False)}
    cards = notification_titles(screen)
    at = next(i for i, (card, _) in enumerate(cards) if card["index"] not in booked)
    opened = cards[at][1]
    rests = cards[at + 1][1] if at + 1 < len(cards) else cards[at - 1][1]

    def on(title):
        screen = road.probe()
        held = screen.find(id=screen.doc.get("focusId"), shown=False)
        return held and held["name"] == "NotificationRow" and any(
            c["id"] == held["id"] and t == title for c, t in notification_titles(screen))
    for _ in range(12):
        if on(opened):
            break
        road.tab()
    road.wait("the focus on the notification %r" % opened, lambda: on(opened))
    road.keys("Return")
    road.wait("the notification %r to leave the list" % opened,
              lambda: opened not in [t for _, t in notification_titles(road.probe())])
    rests_marked(road, "the notification %r opened by Return" % opened,
                 lambda screen, held: held["name"] == "NotificationRow" and any(
                     c["id"] == held["id"] and t == rests for c, t in notification_titles(screen)))


def open_notified_booking(road):
    """A booking opened from its notification by the keyboard (which marks that one read): Tab
    to a row that names a booking, then Return."""
    open_notifications(road)

    def on_booking_row():
        screen = road.probe()
        held = screen.find(id=screen.doc.get("focusId"), shown=False)
        return held and held["name"] == "NotificationRow" and any(
            c["parent"] == held["index"] or screen.widgets[c["parent"]]["parent"] == held["index"]
            for c in screen.find_all(name="BookingChip"))
    for _ in range(12):
        if on_booking_row():
            break
        road.tab()
    road.wait("the focus on a booking's notification", on_booking_row)
    road.keys("Return")
    road.wait_for("the booking's detail", cls="QLabel", name="BookingNumber", text="Booking #BK0001")
    road.wait("the booking's Accept", lambda: road.seen(name="BookingAccept", shown=False))


# ---------------------------------------------------------------- search

def open_search_tab(road, label):
    open_tile(road, "Search", "Search")
    open_area_tab(road, label)


def bill_cards(road):
    """The cards of the search shown now."""
    return (road.seen(cls="app::searchkit::BillCardList", name="BillCards") or {}).get("cells")


def open_all_bills(road):
    """All Bills with the last days' bills it finds as it opens."""
    open_search_tab(road, "All Bills")
    road.wait("the bills found", lambda: bill_cards(road))


def open_all_bills_more(road):
    """All Bills with "More filters" open: the form grows above the cards."""
    open_all_bills(road)
    road.click("More filters", name="MoreFilters")
    road.wait_for("the more filters' sort", name="SortBy")


def open_bill_wise(road):
    open_search_tab(road, "Bill wise")
    road.click("the bill number", cls="QLineEdit", name="SerialField")
    road.wait_focus("SerialField")


def open_bill_wise_found(road):
    """Bill wise with this year's dry-clean bill 1 found: its lines, status and totals."""
    open_search_tab(road, "Bill wise")
    choose_kind(road, "BillWiseScreen", "Dry Clean")
    road.click("the bill number", cls="QLineEdit", name="SerialField")
    type_into(road, "SerialField", "1")
    road.keys("Return")
    road.wait_for("the bill's totals", name="TotalsBar", within="BillWiseScreen")


def choose_kind(road, screen, kind):
    road.click("the bill type box", name="BillTypeBox", within=screen)
    road.click("the %s tile" % kind, cls="QPushButton", name=kind, within="SelectorSheet")
    road.wait("the sheet closed", lambda: not road.seen(name=kind, within="SelectorSheet"))


def open_mobile_wise(road):
    open_search_tab(road, "Mob No. wise")
    road.click("the mobile field", cls="QLineEdit", name="MobileField")
    road.wait_focus("MobileField")


def open_mobile_wise_found(road, kind="Press"):
    """Mob No. wise: a demo client's bills of a kind as cards, the search sent by Return: the
    focus rests, marked, on the first bill."""
    open_search_tab(road, "Mob No. wise")
    choose_kind(road, "MobileNoWiseScreen", kind)
    type_into(road, "MobileField", "9988776655")
    road.keys("Return")
    road.wait("the client's bills as cards", lambda: bill_cards(road))
    cards = rests_marked(road, "a search by Return", lambda screen, held: held["name"] == "BillCards" and any(
        c["row"] == 0 and c.get("current") for c in held.get("cells") or []))
    first = next(c for c in cards["cells"] if c["row"] == 0)
    x, y, w, h = first["rect"]
    road.wait("the mark on the first bill", lambda: mark_pixels(road, first["rect"]) >= (w + h) // 2,
              seconds=MARK_SECONDS)


def open_card_sheet(road):
    """The first card's bill sheet (a right click on the card, as a long press)."""
    card = road.wait("the first card", lambda: (bill_cards(road) or [None])[0])
    x, y, w, h = card["rect"]
    road.xdo("mousemove", "--sync", str(x + w // 2), str(y + h // 2), "click", "3")
    road.wait("the bill sheet's lines", lambda: road.seen(name="BillSheet") and road.seen(name="TotalsBar", within="BillSheet"))
    focus_within(road, "BillSheet")


def focus_within(road, name):
    """Waits until the focus stands inside the widget named so (a sheet's own control)."""
    def inside():
        screen = road.probe()
        held = screen.find(id=screen.doc.get("focusId"), shown=False)
        return held and (held["name"] == name or screen.within(held, name))
    road.wait("the focus inside " + name, inside)


def open_mobile_sheet(road):
    open_mobile_wise_found(road)
    open_card_sheet(road)


def open_date_wise(road):
    open_search_tab(road, "Date wise")
    road.click("the bill type box", name="BillTypeBox", within="DateWiseScreen")
    road.wait_for("the kinds' sheet", cls="QPushButton", name="Dry Clean", within="SelectorSheet")
    road.keys("Escape")
    road.wait("the sheet closed", lambda: not road.seen(name="Dry Clean", within="SelectorSheet"))
    road.wait_focus("BillTypeBox")


def open_date_wise_found(road):
    """Date wise: yesterday's dry-clean bills (the demo shop's bills of this year are a day old)."""
    open_search_tab(road, "Date wise")
    choose_kind(road, "DateWiseScreen", "Dry Clean")
    road.click("the bill date", name="BillDate")
    road.wait_focus("qt_calendar_calendarview")
    if datetime.date.today().day > 1:
        road.keys("Left")
    road.keys("Return")
    road.wait("the picker closed", lambda: not road.seen(name="DatePickerCalendar"))
    road.click("Search", name="SearchButton", within="DateWiseScreen")
    road.wait("the day's bills as cards", lambda: bill_cards(road))


def open_date_sheet(road):
    open_date_wise_found(road)
    open_card_sheet(road)


def open_bookings(road):
    """Bookings: the last 30 days' bookings it finds as it opens."""
    open_search_tab(road, "Bookings")
    road.wait("the bookings", lambda: (road.seen(name="BookingCards") or {}).get("cells"))


def open_farahs_bill(road, kind, shows):
    """The bill detail of the first card of Farah Khan's bills of a kind, once `shows` is there."""
    open_mobile_wise_found(road, kind)
    card = bill_cards(road)[0]
    x, y, w, h = card["rect"]
    road.click_at(x + w // 2, y + h // 2)
    road.wait_for("the bill detail's client", cls="QLabel", name="ClientName", text="Farah Khan")
    road.wait("the bill detail's " + shows, lambda: road.seen(name=shows, shown=False))


def open_bill_detail(road):
    """This year's washing bill 2, in process, with its status steps, lines and controls."""
    open_farahs_bill(road, "Washing", "StepWorkdone")


def open_delivered_bill(road):
    """A press bill delivered in part (3 of 6): its steps passed (chips only), its delivered
    quantity's Update."""
    open_farahs_bill(road, "Press", "UpdateDeliveredQty")


def open_delivered_quantity(road):
    """That bill's Update: the quantity handed over asked, left unsaved."""
    open_delivered_bill(road)
    press_for_sheet(road, "UpdateDeliveredQty", "QtyField", "DeliveredQtyDialog")


def open_booking(road, number):
    """A booking found by its number among every date's bookings, opened by Enter on its card."""
    open_bookings(road)
    road.click("Clear, for every date", cls="QPushButton", name="RangeClear")
    road.click("the booking search box", name="BookingSearchBox")
    type_into(road, "BookingSearchBox", number)

    def card():
        cells = (road.seen(name="BookingCards") or {}).get("cells") or []
        return next((c["text"] for c in cells if c["row"] == 0), None)
    road.wait("the booking's card", lambda: (card() or "").startswith("Booking #" + number)
              and not road.seen(name="BookingsBusy"))
    tab_to(road, "BookingCards", most=40)
    road.keys("Return")
    road.wait_for("the booking's detail", cls="QLabel", name="BookingNumber", text="Booking #" + number)
    road.wait("the booking's steps", lambda: road.seen(name="UpdateStatus", shown=False))


def open_billed_booking(road):
    """BK0006, at Workdone with its bill: its View and its Delivered step."""
    open_booking(road, "BK0006")


def press_for_sheet(road, button, shows, sheet):
    """`button` clicked; its sheet or question up (`shows` seen) with the focus inside it."""
    road.click("the button " + button, cls="QPushButton", name=button)
    road.wait_for("the sheet's " + shows, name=shows)
    focus_within(road, sheet)


def open_booking_bill_sheet(road):
    """BK0006's bill in its sheet (View)."""
    open_billed_booking(road)
    press_for_sheet(road, "BookingViewBill", "BillSheetLines", "BillDetailsSheet")


def open_payment_link(road):
    """The bill payment that BK0006's Delivered step opens (left unpaid)."""
    open_billed_booking(road)
    road.click("the booking's Delivered step", cls="QPushButton", name="StepDelivered")
    road.wait_for("the bill's client", cls="QLineEdit", name="PaymentClientName", text=CLIENT[1])
    road.wait("the payable amount", lambda: (road.seen(cls="QLineEdit", name="PaymentPayableAmount") or {}).get("text"))


def open_no_bill_payment(road):
    """The payment without a bill that BK0011's Delivered step opens (BK0011 is at Workdone with none)."""
    open_booking(road, "BK0011")
    road.click("the booking's Delivered step", cls="QPushButton", name="StepDelivered")
    road.wait_for("the no-bill payment", name="NoBillDeliver")


def open_in_process_sheet(road):
    """BK0003 (picked up): its In Process step asks "Bill" or "No Bill"."""
    open_booking(road, "BK0003")
    press_for_sheet(road, "StepInProcess", "SheetNoBill", "BillNoBillSheet")


def open_no_bill_dialog(road):
    """"No Bill" on that sheet: the quantity and amount asked, left unsaved."""
    open_in_process_sheet(road)
    press_for_sheet(road, "SheetNoBill", "NoBillAmount", "NoBillDialog")


def open_void_question(road):
    """The bill detail's Void step: the reason asked, left unanswered."""
    open_bill_detail(road)
    tab_to(road, "StepVoid", most=12)  # below the fold: the focus brings it into view
    road.keys("Return")
    road.wait_for("the void's reason", name="VoidReason")
    focus_within(road, "VoidReasonDialog")


def open_void_confirmation(road):
    """A reason given, then "Void": the confirmation asked, left unanswered (Escape goes back)."""
    open_void_question(road)
    road.click("the void's reason", name="VoidReason")
    road.type("Torn")
    road.click("the reason's Void", name="VoidSubmit")
    road.wait_for("the void's confirmation", name="ConfirmVoidYes")
    focus_within(road, "ConfirmVoidDialog")


def open_date_picker(road):
    """Date wise's bill date picker."""
    open_search_tab(road, "Date wise")
    road.click("the bill date", name="BillDate")
    road.wait_focus("qt_calendar_calendarview")


# ---------------------------------------------------------------- payments

def open_payments_tab(road, label):
    open_tile(road, "Payments", "Payments")
    open_area_tab(road, label)


def open_bill_payment(road):
    open_payments_tab(road, "Bill Payment")
    road.click("the bill's serial", cls="QLineEdit", name="PaymentSerial")
    road.wait_focus("PaymentSerial")


def open_bill_payment_loaded(road):
    """Bill Payment with this year's dry-clean bill 1 loaded: the whole payment form."""
    open_payments_tab(road, "Bill Payment")
    road.click("the bill type button", name="PaymentBillTypeButton")
    road.click("the Dry Clean tile", name="Dry Clean", within="SelectorSheet")
    type_into(road, "PaymentSerial", "1")
    road.keys("Return")
    road.wait_for("the bill's client", cls="QLineEdit", name="PaymentClientName", text=CLIENT[1])
    road.wait_focus("PaymentCurrentPaidAmount")


def open_client_payment(road, label):
    open_payments_tab(road, label)
    road.click("the client's number", cls="QLineEdit", name="ClientNumber")
    road.wait_focus("ClientNumber")


def open_client_payment_loaded(road, label):
    """The tab with the demo client found by number: the client's card and the payment."""
    open_client_payment(road, label)
    type_into(road, "ClientNumber", CLIENT[0])
    road.keys("Return")
    road.wait_for("the client's card", cls="QLineEdit", name="ClientName", text=CLIENT[1])


def open_daily_expenses(road):
    """Daily Expenses with today's entries; its list of expense names (one stop: the search
    field) walked and closed first, so the walk starts from the type's tile."""
    open_payments_tab(road, "Daily Expenses")
    road.wait("today's expenses", lambda: (road.seen(name="ExpenseTable") or {}).get("cells"))
    road.click("the expense type", name="ExpenseTypeTile")
    list_walked_and_closed(road, "ExpenseTypeTile")


def open_expense_removal(road):
    """The "Remove ...?" question of today's first expense (Delete on its row), left unanswered."""
    open_payments_tab(road, "Daily Expenses")
    cell = road.wait("today's expenses", lambda: ((road.seen(name="ExpenseTable") or {}).get("cells") or [None])[0])
    x, y, w, h = cell["rect"]
    road.click_at(x + w // 2, y + h // 2)
    road.wait_focus("ExpenseTable")
    road.keys("Delete")
    road.wait_for("the removal's question", name="RemoveExpenseConfirm", clickable=True)
    focus_within(road, "RemoveExpenseDialog")


FOCUS_ROADS = {
    "focus-areas": ("FocusAreasThroughTheRealProgram",
                    [("new client", open_new_client, "Tab"),
                     ("new client from its state sheet", open_new_client_from_its_state_sheet, "shift+Tab")]
                    + both_ways("edit client", open_edit_client)
                    + [("edit client loaded", open_edit_client_loaded, "Tab"),
                       ("edit client loaded from its state sheet", open_edit_client_from_its_state_sheet, "shift+Tab")]
                    + both_ways("all clients", open_all_clients)),
    "focus-areas-2": ("FocusAreasSearchThroughTheRealProgram",
                      both_ways("all bills", open_all_bills) + both_ways("all bills, more filters", open_all_bills_more)
                      + both_ways("bill wise", open_bill_wise) + both_ways("bill wise found", open_bill_wise_found)
                      + both_ways("mobile wise", open_mobile_wise) + both_ways("mobile wise found", open_mobile_wise_found)),
    "focus-areas-3": ("FocusAreasSearchDatesThroughTheRealProgram",
                      both_ways("mobile wise bill sheet", open_mobile_sheet)
                      + both_ways("date wise", open_date_wise) + both_ways("date picker", open_date_picker)
                      + both_ways("date wise found", open_date_wise_found)
                      + both_ways("date wise bill sheet", open_date_sheet) + both_ways("bookings", open_bookings)),
    "focus-areas-4": ("FocusAreasDetailsThroughTheRealProgram",
                      both_ways("bill detail", open_bill_detail) + both_ways("booking", open_billed_booking)
                      + both_ways("booking's bill sheet", open_booking_bill_sheet)
                      + both_ways("bill payment link", open_payment_link)),
    "focus-areas-5": ("FocusAreasPaymentsThroughTheRealProgram",
                      both_ways("bill payment", open_bill_payment) + both_ways("bill payment loaded", open_bill_payment_loaded)
                      + both_ways("pay pending", lambda road: open_client_payment(road, "Pay Pending"))
                      + both_ways("pay pending loaded", lambda road: open_client_payment_loaded(road, "Pay Pending"))
                      + both_ways("advance", lambda road: open_client_payment(road, "Advance Payment"))
                      + both_ways("advance loaded", lambda road: open_client_payment_loaded(road, "Advance Payment"))),
    "focus-areas-6": ("FocusAreasNotificationsExpensesAndADeliveredBillThroughTheRealProgram",
                      both_ways("notifications", open_notifications)
                      + [("notifications, one opened by Return", open_notification_opened_by_return, "Tab", None)]
                      + both_ways("notified booking", open_notified_booking)
                      + both_ways("daily expenses", open_daily_expenses)
                      + both_ways("expense removal", open_expense_removal)
                      + both_ways("delivered bill", open_delivered_bill)
                      + both_ways("delivered quantity", open_delivered_quantity)),
    "focus-areas-7": ("FocusAreasQuestionsThroughTheRealProgram",
                      both_ways("in process sheet", open_in_process_sheet) + both_ways("no-bill dialog", open_no_bill_dialog)
                      + both_ways("void question", open_void_question)
                      + both_ways("void confirmation", open_void_confirmation) + both_ways("no-bill payment", open_no_bill_payment)),
}
