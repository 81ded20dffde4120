"""Focus walks of the reports hub: every tab with its filters card open (as it
first shows), with its More filters open, and folded (after "Show"), the
selector sheets of its filters, the date picker of its dates, and Summary's
exports with their notice up. The rows of a road run in order from where the
last one left: a tab is reached by Ctrl+Tab from the tab shown, or from a new
hub when it lies behind or its card was folded already."""
from road_test import *  # noqa: F401,F403  the road's machinery

# Each tab's report page, as the program names it.
FRAMES = {"Summary": "ReportSummary", "Details": "ReportDetails", "Status": "ReportStatus", "Job Type": "ReportJobType",
          "History": "ReportHistory", "Delivered": "ReportDelivered", "Pend Delivered": "ReportPendDelivered",
          "Paid Bills": "ReportBillsPaid", "Pendings": "ReportPendingAmt", "Pend Paids": "ReportPendPaid",
          "Advance": "ReportAdvanceAmt", "Advance Spend": "ReportAdvanceSpend",
          "Advance Remains": "ReportAdvanceRemains", "Booking": "ReportBooking", "Expenses": "ReportExpenses",
          "GST": "ReportGst", "Revenue": "ReportRevenue", "Net Profit": "ReportNetProfit"}


def open_hub(road):
    """Reports from the main menu: a new hub, every card open, on Summary."""
    to_main_menu(road)
    road.click("the main menu's Reports tile", name="ServiceTile", accessible="Reports")
    road.wait_for("the Summary's Show", name="ReportShow", within="ReportSummary")
    dismiss_rating_prompt(road)


def tab_shown(road):
    screen = road.probe()
    return next((label for label, frame in FRAMES.items() if screen.find(name=frame)), None)


def card_folded(road, label):
    frame = FRAMES[label]
    return road.seen(name="ReportFilters", within=frame) and not road.seen(name="ReportFiltersBody", within=frame)


def to_tab(road, label, card_open=True):
    """The tab of `label` by Ctrl+Tab from the one shown; from a new hub when
    the hub is not up, the tab lies behind, or its card must be open and is not."""
    current = tab_shown(road) if road.seen(name="ReportsScreen") else None
    if current is None or REPORT_TABS.index(current) > REPORT_TABS.index(label) \
            or (card_open and current == label and card_folded(road, label)):
        open_hub(road)
        current = "Summary"
    if current != label:
        switch_report_tab(road, current, label, FRAMES[label])
    if card_open and card_folded(road, label):
        raise RoadFailure("the %s's filters card is folded on its first show" % label)


def report_open(label):
    def opener(road):
        to_tab(road, label)
    opener.__doc__ = "The %s report with its filters card open, as it first shows." % label
    return opener


def show_report(road, label):
    """"Show" clicked; the wait until its request was answered and the rows are in."""
    frame = FRAMES[label]
    before = len(road.requests("_report.php"))
    road.click("the %s' Show" % label, name="ReportShow", within=frame)
    road.wait("the %s' request" % label, lambda: len(road.requests("_report.php")) > before)
    road.wait("the %s' rows" % label, lambda: not road.seen(name="ReportLoading", within=frame, shown=False)
              and road.seen(name="ReportShow", within=frame, shown=False))


def from_far_back(road, label):
    """The From date a month back per Prior in the picker, to December 2024, before the demo
    shop's first bills and bookings: "Show" then lists rows, and Tab meets a current row."""
    frame = FRAMES[label]
    if not road.seen(name="ReportFromDate", within=frame, shown=False) \
            or not road.seen(text=time.strftime("%d-%m-%Y"), within="ReportFromDate", shown=False):
        return
    road.click("the %s' From date" % label, name="ReportFromDate", within=frame)
    road.wait_for("the date picker", name="DatePickerCalendar")
    today = datetime.date.today()
    road.keys(*(["Prior"] * ((today.year - 2024) * 12 + today.month - 12)), "Return")
    road.wait("the picker closed", lambda: not road.seen(name="DatePickerCalendar"))


def report_after_show(label, prepare=None):
    def opener(road):
        to_tab(road, label, card_open=False)
        if prepare:
            prepare(road)
        from_far_back(road, label)
        show_report(road, label)
        frame = FRAMES[label]
        if road.seen(name="ReportFilters", within=frame) and not card_folded(road, label):
            # "Show" folds the card only when the page is too low for it and the rows: its own header then.
            road.click("the %s' Filters header" % label, name="ReportFiltersHeader", within=frame)
            road.wait("the %s' card folded" % label, lambda: card_folded(road, label))
    opener.__doc__ = "The %s report after \"Show\" from December 2024 on: its rows, its filters card folded." % label
    return opener


def chosen(road, label, key, item):
    """Whether the field of the choice `key` shows `item`: a button's own text or a label in the field."""
    field = "ReportChoice_" + key
    return (road.seen(name=field, within=FRAMES[label], text=item, shown=False)
            or road.seen(text=item, within=field, shown=False))


def pick(road, label, key, item):
    """`item` chosen in the sheet of the choice `key` by a click, unless chosen already."""
    frame = FRAMES[label]
    if chosen(road, label, key, item):
        return
    road.click("the %s' %s" % (label, key), name="ReportChoice_" + key, within=frame)
    road.click("%s in the sheet" % item, cls="QPushButton", name=item, within="SelectorSheet")
    road.wait("the sheet closed", lambda: not road.seen(name="SelectorSheet"))


def dry_clean(road):
    """Job Type's bill type: its job types and "Show" ask for one."""
    pick(road, "Job Type", "billType", "Dry Clean")


def normal_dc(road):
    dry_clean(road)
    frame = FRAMES["Job Type"]
    if chosen(road, "Job Type", "jobType", "Normal DC"):
        return
    road.click("the Job Type's job type", name="ReportChoice_jobType", within=frame)
    road.click("Normal DC in the job types", name="JobTypeTile", text="Normal DC")
    road.wait("the job types closed", lambda: not road.seen(name="JobTypeTile"))


def cash(road):
    """Pend Paids' mode of payment: "Show" asks for one."""
    pick(road, "Pend Paids", "MOP", "Cash")


def any_bill_type(road):
    """GST's bill type: "Show" asks for one."""
    pick(road, "GST", "billType", "All")


def sheet(label, key, prepare=None, within="SelectorSheet"):
    def opener(road):
        to_tab(road, label)
        if prepare:
            prepare(road)
        road.click("the %s' %s" % (label, key), name="ReportChoice_" + key, within=FRAMES[label])
        road.wait_for("the %s' %s sheet" % (label, key), name=within)
    opener.__doc__ = "The sheet of the %s' %s, from its open card." % (label, key)
    return opener


def date_picker(label, field):
    def opener(road):
        to_tab(road, label)
        road.click("the %s' %s" % (label, field), name=field, within=FRAMES[label])
        road.wait_for("the date picker", name="DatePickerCalendar")
    opener.__doc__ = "The date picker of the %s' %s." % (label, field)
    return opener


def more_filters(label):
    def opener(road):
        to_tab(road, label)
        frame = FRAMES[label]
        def texts():
            return [w for w in road.probe().find_all(within=frame, shown=False) if w["name"].startswith("ReportText_")]
        if not texts():
            road.click("the %s' More filters" % label, name="ReportMoreFilters", within=frame)
            road.wait("the %s' text filters" % label, texts)
    opener.__doc__ = "The %s report with its card's More filters open." % label
    return opener


def saved(label, button, notice):
    def opener(road):
        report_after_show(label)(road)
        tab_to(road, button, most=20)

        def noticed():
            return any(t.startswith(notice) for t in road.probe().texts())
        # A key pressed while the program still moves the focus can be lost: pressed again while no notice came.
        for _ in range(3):
            road.keys("space")
            if road.wait("the %s' notice" % label, noticed, seconds=10, required=False):
                break
        road.wait("the %s' notice" % label, noticed)
        expect(road.focus() == button, "the %s' notice took the focus from %s: %r" % (label, button, road.focus()))
    opener.__doc__ = "The %s report after \"Show\" and %s by Space, its notice up." % (label, button)
    return opener


def tab_rows(label, sheets=(), dates=(), more=False, prepare=None, saves=()):
    """A tab's rows, in the order they can run one after another: its open
    card, the sheets and pickers it opens, its More filters open, then the
    card folded after "Show", and after an export's notice."""
    name = label.lower()
    rows = both_ways(name, report_open(label))
    for key, *rest in sheets:
        rows += both_ways("%s %s sheet" % (name, key), sheet(label, key, *rest))
    for field in dates:
        rows += both_ways("%s %s picker" % (name, field), date_picker(label, field))
    if more:
        rows += both_ways(name + " more filters", more_filters(label))
    rows += both_ways(name + " shown", report_after_show(label, prepare))
    for button, notice in saves:
        rows += both_ways("%s %s" % (name, button), saved(label, button, notice))
    return rows


DATES = ("ReportFromDate", "ReportToDate")

FOCUS_ROADS = {
    "focus-reports": ("FocusReportsThroughTheRealProgram",
                      tab_rows("Summary", sheets=[("billType",)], dates=DATES, more=True,
                               saves=[("ReportSaveExcel", "Excel saved"), ("ReportSavePdf", "PDF saved")])),
    "focus-reports-2": ("FocusReports2ThroughTheRealProgram",
                        tab_rows("Details", sheets=[("billType",)], more=True)
                        + tab_rows("Status", sheets=[("billType",), ("billStatus",)], more=True)),
    "focus-reports-3": ("FocusReports3ThroughTheRealProgram",
                        tab_rows("Job Type", sheets=[("billType",), ("jobType", dry_clean, "JobTypeSheet")],
                                 prepare=normal_dc)
                        + tab_rows("History", sheets=[("scope",)])),
    "focus-reports-4": ("FocusReports4ThroughTheRealProgram",
                        tab_rows("Delivered", sheets=[("serviceType",)])
                        + tab_rows("Pend Delivered", sheets=[("serviceType",)]) + tab_rows("Pendings")),
    "focus-reports-5": ("FocusReports5ThroughTheRealProgram",
                        tab_rows("Paid Bills", sheets=[("billType",), ("billMOP",)], more=True)
                        + tab_rows("Pend Paids", sheets=[("MOP",)], prepare=cash) + tab_rows("Advance")),
    "focus-reports-6": ("FocusReports6ThroughTheRealProgram",
                        tab_rows("Advance Spend", sheets=[("serviceType",)], more=True)
                        + tab_rows("Advance Remains", sheets=[("sort",)]) + tab_rows("Expenses")),
    "focus-reports-7": ("FocusReports7ThroughTheRealProgram",
                        tab_rows("Booking", sheets=[("bookingStatus",), ("bookingType",), ("paidStatus",),
                                                    ("workStatus",)], dates=DATES[:1], more=True)),
    "focus-reports-8": ("FocusReports8ThroughTheRealProgram",
                        tab_rows("GST", sheets=[("billType",)], prepare=any_bill_type) + tab_rows("Revenue")
                        + tab_rows("Net Profit", dates=DATES[1:])),
}
