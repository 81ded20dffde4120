/*
 * Expands @name colour marks in style sheet text and installs the application's font, Indian
 * script faces and style sheet. css() resolves each mark against one table, and styleSheet()
 * passes the built-in rules through it. Start-up either does everything in one go with apply(), or
 * calls applyFont(), defers the faces and the sheet, and lets ensureStyleSheet() finish the work
 * later. Two file-level flags carry those deferrals, while a static inside loadScriptFaces() keeps
 * the faces from being added twice. None of this state is locked, and Qt wants the application's
 * font and sheet set from the GUI thread, so the calls belong there.
 */
#include "shell/theme.h"

#include <QFont>

#include "shell/text_font.h"

#include <QApplication>
#include <QFontDatabase>
#include <QResource>

namespace app::theme {

namespace {

// Pairs the name a sheet writes after the @ with the constant it stands for.
struct Named {
    const char* name;
    // A reference, so the table holds no copy and can be built whether or not the constant has
    // been initialised yet. The constants have static storage, so the reference stays valid as
    // long as the program runs.
    const QColor& colour;
};

// A colour can be used as @name only if it is listed here; adding a constant to the header is not
// enough. The constants with an alpha below 255 are absent because css() writes colours as
// #rrggbb, which would turn a see-through shade opaque. Names must stay unique, as css() would
// take the later of two equal ones. Values may repeat: success and green are the same colour under
// two names.
const Named kNamed[] = {
    {"primary", kPrimary},       {"accent", kAccent},         {"action", kAction},       {"sky", kSky},
    {"deepBlue", kDeepBlue},     {"infoFill", kInfoFill},     {"teal", kTeal},           {"ink", kInk},
    {"bodyText", kBodyText},     {"subtext", kSubtext},       {"muted", kMuted},         {"slate", kSlate},
    {"slateDark", kSlateDark},   {"slateDeep", kSlateDeep},   {"fieldBorder", kFieldBorder},
    {"cardBorder", kCardBorder}, {"divider", kDivider},       {"fieldFill", kFieldFill}, {"inputFill", kInputFill},
    {"pageTint", kPageTint},     {"formBack", kFormBack},     {"danger", kDanger},       {"errorText", kErrorText},
    {"dangerFill", kDangerFill}, {"warning", kWarning},       {"amber", kAmber},         {"success", kSuccess},
    {"focusMark", kFocusMark}, {"fern", kFern},
    // The palette.
    {"amberDark", kAmberDark}, {"amberFill", kAmberFill}, {"apricot", kApricot}, {"blue", kBlue},
    {"blueGrey200", kBlueGrey200}, {"blueGrey50", kBlueGrey50}, {"blueLight", kBlueLight},
    {"blueNoteFill", kBlueNoteFill}, {"brown", kBrown}, {"brownLight", kBrownLight}, {"cardLine", kCardLine},
    {"charcoal", kCharcoal}, {"chevron", kChevron}, {"chipBorder", kChipBorder}, {"clearMark", kClearMark},
    {"coolGrey", kCoolGrey}, {"crimson", kCrimson}, {"cyanDark", kCyanDark}, {"cyanFill", kCyanFill},
    {"darkGrey", kDarkGrey}, {"dashboardBack", kDashboardBack}, {"detailBack", kDetailBack},
    {"disabledFill", kDisabledFill}, {"focusNavy", kFocusNavy}, {"gold", kGold}, {"goldAccent", kGoldAccent},
    {"graphite", kGraphite}, {"green", kGreen}, {"greenDark", kGreenDark}, {"greenDeep", kGreenDeep},
    {"greenFill", kGreenFill}, {"greenMid", kGreenMid}, {"greenTint", kGreenTint}, {"grey100", kGrey100},
    {"grey200", kGrey200}, {"grey300", kGrey300}, {"grey400", kGrey400}, {"grey600", kGrey600}, {"grey700", kGrey700},
    {"headingInk", kHeadingInk}, {"indigo", kIndigo}, {"indigoDeep", kIndigoDeep},
    {"labelSheetBack", kLabelSheetBack}, {"lavenderFill", kLavenderFill}, {"lightBlueFill", kLightBlueFill},
    {"lightGreen", kLightGreen}, {"lightGreenFill", kLightGreenFill}, {"lightGrey", kLightGrey},
    {"limeAccent", kLimeAccent}, {"limeGreen", kLimeGreen}, {"mint", kMint}, {"navy", kNavy},
    {"nearBlack", kNearBlack}, {"nightBlue", kNightBlue}, {"noteFill", kNoteFill}, {"noticeHelp", kNoticeHelp},
    {"noticeSuccess", kNoticeSuccess}, {"noticeWarning", kNoticeWarning}, {"optionFill", kOptionFill},
    {"orangeDark", kOrangeDark}, {"orangeDeep", kOrangeDeep}, {"orangeFill", kOrangeFill},
    {"orangeLight", kOrangeLight}, {"orchid", kOrchid}, {"pillBorder", kPillBorder}, {"pinkAccent", kPinkAccent},
    {"placeholder", kPlaceholder}, {"purple", kPurple}, {"purpleDark", kPurpleDark}, {"purpleMid", kPurpleMid},
    {"red", kRed}, {"redAccent", kRedAccent}, {"redDeep", kRedDeep}, {"redFill", kRedFill}, {"redLight", kRedLight},
    {"rowStripe", kRowStripe}, {"rowsBack", kRowsBack}, {"seaGreen", kSeaGreen}, {"sheetBack", kSheetBack},
    {"sheetHeadFill", kSheetHeadFill}, {"skyAccent", kSkyAccent}, {"slateGrey", kSlateGrey},
    {"slateLight", kSlateLight}, {"slateMuted", kSlateMuted}, {"splashBack", kSplashBack}, {"tealDark", kTealDark},
    {"tealFill", kTealFill}, {"tealLight", kTealLight}, {"tealMid", kTealMid}, {"tealTint", kTealTint},
    {"ticketBorder", kTicketBorder}, {"tileBorder", kTileBorder}, {"tileHover", kTileHover}, {"whatsApp", kWhatsApp},
};

// Decides where a mark ends: at the first character that is not an ASCII letter or digit, such as
// the ; in "@primary;". Digits have to count because of names like blueGrey200. The limit of 128
// is needed because isLetterOrNumber() accepts letters of other scripts too. A hyphen or
// underscore ends the name, so neither can be part of a table entry.
bool isNameChar(QChar c) { return c.isLetterOrNumber() && c.unicode() < 128; }

// The application's rules, keyed by object name or by the dynamic property
// "look" (for a look several widgets share); colours as @name.
const char kSheet[] =
    // Shared looks.
    "QPushButton[look=\"textAction\"]{color:@primary;font-weight:bold;padding:6px 14px;}"
    "QPushButton[look=\"filledAction\"]{background:@primary;color:white;font-weight:bold;border-radius:10px;"
    "padding:6px 14px;}"
    "QLabel[look=\"messageTitle\"]{font-weight:600;font-size:16px;}"
    // Overlays, dialogs and sheets.
    "#OverlayCard{background:white;border-radius:20px;}"
    "QLabel#DatePickerTitle{color:@primary;font-weight:600;}"
    "QCalendarWidget#DatePickerCalendar QWidget#qt_calendar_navigationbar{background:@primary;}"
    "QCalendarWidget#DatePickerCalendar QAbstractItemView{selection-background-color:@primary;selection-color:white;}"
    "QLabel#DialogWarningMark{color:#FB8C00;font-size:20px;}"
    "QFrame#SheetHandle{background:rgba(255,255,255,150);border-radius:2px;}"
    "QLabel[look=\"selectorTitle\"]{color:white;font-weight:600;font-size:17px;padding:8px 0;}"
    // The bar on top of an area or a screen.
    "QToolButton[look=\"barBack\"]{color:white;font-size:22px;border:none;padding:4px 10px;}"
    "QToolButton[look=\"barAction\"]{color:white;font-size:20px;border:none;padding:4px 10px;}"
    "QLabel[look=\"barTitle\"]{color:white;font-size:20px;font-weight:600;}"
    // The decorated picker tile of the forms.
    "QLabel#TileLead{color:@slateDark;font-size:16px;}"
    "QLabel#TileCaption{color:@slate;font-size:11px;}"
    "QLabel#TileArrow{color:@slateDark;}"
    "QLabel#TileError{color:@errorText;font-size:11px;padding-left:12px;}"
    // The dashboard's tiles and the notifications list stand on their screen's colour (a palette
    // colour does not reach a scroll area's viewport under a style sheet).
    "#TileArea,#TileArea>QWidget#qt_scrollarea_viewport{background:@fieldFill;}"
    "#NotificationsScroll,#NotificationsScroll>QWidget#qt_scrollarea_viewport,#NotificationsList{background:@fieldFill;}"
    "#BookingFilterRow,#BookingFilterRow>QWidget#qt_scrollarea_viewport,#BookingFilterRowContent{background:transparent;}"
    // Billing.
    "#BillingBar{background:@primary;}"
    "QToolButton[look=\"billBarBack\"]{color:white;font-size:22px;border:2px solid transparent;border-radius:8px;}"
    "QToolButton[look=\"billSwitch\"]{border:2px solid transparent;border-radius:8px;padding:2px;}"
    "QToolButton[look=\"billBarBack\"]:focus,QToolButton[look=\"billSwitch\"]:focus{border:2px solid @focusMark;}"
    "QLabel[look=\"billHint\"]{background:rgba(255,152,0,0.12);color:#e65100;border:1px solid rgba(255,152,0,0.45);"
    "border-radius:10px;padding:8px 10px;}"
    "QLabel#BillingTitle{color:white;font-size:24px;}"
    "QLabel#BillTitle{color:white;font-size:18px;}"
    "#BillCard{background:white;border-radius:16px;border:1px solid @cardBorder;}"
    "QLabel#HeaderSubtitle{color:@subtext;}"
    "#BillEntryBody,#BillItemsBody{background:@pageTint;}"
    "#BillEntryContent,#ItemsForm{background:transparent;}"
    "#DateTile{background:white;border:1px solid @fieldBorder;border-radius:12px;}"
    "QLabel[look=\"billCaption\"]{color:@primary;font-size:12px;}"
    "QLineEdit[look=\"billField\"]{background:white;border:1px solid @fieldBorder;border-radius:12px;padding:9px;}"
    "QLineEdit[look=\"billField\"]:focus{border:1px solid @primary;}"
    "QLineEdit[look=\"billField\"][readOnly=\"true\"]{background:@fieldFill;}"
    "#WorkTypeSheet QLabel#SheetTitle{color:white;font-weight:bold;font-size:17px;background:transparent;}"
    "QLineEdit[objectName=\"Search Cloth\"]{background:white;border:1px solid @fieldBorder;border-radius:12px;padding:9px;}"
    // The registration form.
    "#AppBar{background:@sky;}"
    "#AppBar QToolButton#BackButton{color:white;font-size:20px;}"
    "QLabel#AppBarTitle{color:white;font-size:18px;font-weight:600;}"
    "#FormColumn{background:@formBack;}"
    "QLabel#FormHeader{font-size:16px;font-weight:600;color:@ink;}"
    "QLabel[look=\"formHint\"]{color:@warning;font-weight:600;}"
    "QLabel[look=\"formCaption\"]{color:@slate;font-size:11px;padding-left:4px;}"
    "QLabel[look=\"formError\"]{color:@errorText;font-size:11px;padding-left:4px;}"
    "QLineEdit[look=\"formField\"]{background:@inputFill;border:1.5px solid transparent;border-radius:10px;padding:4px 8px;}"
    "QLineEdit[look=\"formField\"]:focus{border-color:@teal;}"
    "QLineEdit[look=\"formField\"]:read-only{color:@slateDark;}"
    "QToolButton#CheckBranchButton{color:@deepBlue;font-weight:600;border:none;padding:4px 8px;}"
    "QToolButton#CheckBranchButton:hover{background:@infoFill;border-radius:8px;}"
    "QPushButton#ViewTermsLink{color:@sky;text-decoration:underline;border:none;padding:0;}"
    "#TipsBox{background:@infoFill;border-radius:12px;}"
    "QLabel#TipsTitle{font-weight:600;color:#0D47A1;}"
    "QLabel[look=\"tipsLine\"]{color:#1A237E;}"
    // Printer settings.
    "#appBar{background:@primary;}"
    "#appBar QLabel{color:white;}"
    "QToolButton#PrinterSettingsBack{color:white;font-size:18px;}"
    "QToolButton#AddPrinterButton{background:@accent;color:white;border-radius:28px;font-size:26px;font-weight:bold;}"
    "QToolButton#AddPrinterButton:focus{border:2px solid @primary;}"
    // Labels for printing.
    "#LabelSheetBody{background:transparent;}"
    "#LabelSheetTitle{border-top-left-radius:20px;border-top-right-radius:20px;"
    "background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 @primary,stop:1 @accent);}"
    "QLabel#LabelSheetHeading{color:white;}"
    "#LabelSheetCard{background:white;border-radius:14px;border:1px solid @cardBorder;}"
    "QLabel#labelTotalItems{color:#5b6b7c;}"
    "QPushButton#labelCancel{padding:10px;border:1px solid @primary;border-radius:10px;color:@primary;background:white;}"
    "QPushButton#labelPrint{padding:10px;border-radius:10px;color:white;border:2px solid transparent;"
    "background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 @primary,stop:1 @accent);}"
    "QPushButton#labelCancel:focus,QPushButton#labelPrint:focus{border:2px solid @focusMark;}"
    // The dashboard's broadcast messages.
    "QLabel#BroadcastLoading{color:white;}"
    "QToolButton#DismissBroadcasts{color:white;border:none;font-size:14px;}"
    "QLabel#BroadcastBell{color:white;font-size:18px;}"
    "QLabel#BroadcastTitle{color:white;font-weight:bold;}"
    "QLabel#BroadcastText{color:rgba(255,255,255,0.9);}"
    "QLabel#BroadcastChevron{color:white;font-size:20px;}"
    // The dashboard's drawer.
    "QFrame#DrawerDisc{background:white;border-radius:45px;}"
    // Sharing the application.
    "QDialog#ShareAppSheet{background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 @primary,stop:1 @accent);}"
    "#ShareHandle{background:rgba(255,255,255,0.6);border-radius:2px;}"
    "QToolButton#ShareClose{color:white;border:none;font-size:16px;}"
    // Notifications.
    "QLabel#NoNotificationsBell{background:rgba(17,81,138,0.10);border-radius:44px;font-size:34px;}"
    "QLabel#NoNotificationsTitle{font-size:18px;font-weight:bold;}"
    "#NotificationTitle{font-weight:bold;}"
    "QLabel#NotificationTime{color:@muted;font-size:11px;}"
    "#NotificationRow QLabel#Chevron{color:@muted;font-size:20px;}"
    "QLabel#NotificationBadge{background:#FF5252;color:white;font-weight:bold;font-size:11pt;border-radius:9px;padding:0 4px;}"
    // Notices.
    "QLabel#NoticeTitle{color:white;font-weight:600;font-size:15px;}"
    "QToolButton#NoticeClose{color:white;border:none;}"
    "QLabel#NoticeMessage{color:white;}"
    // The login.
    "QLineEdit[look=\"loginField\"]{background:white;border:1px solid #c9d3df;border-radius:8px;padding:10px;}"
    // The report tabs.
    "QWidget[look=\"reportPage\"]{background:#E3F3F6;}"
    "#SheetTiles,#SheetTiles>QWidget#qt_scrollarea_viewport,#SheetTileColumn{background:transparent;}"
    "#ReportPageScroll,#ReportPageScroll>QWidget#qt_scrollarea_viewport,#ReportPageBody{background:#E3F3F6;}"
    "QFrame[look=\"reportCard\"]{background:white;border-radius:14px;}"
    "QPushButton#ReportFiltersHeader{border:none;border-top-left-radius:14px;border-top-right-radius:14px;"
    "background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 @primary,stop:1 @accent);text-align:left;}"
    "QPushButton#ReportFiltersHeader:focus{border:2px solid @focusMark;}"
    "QPushButton#ReportFiltersHeader QLabel{color:white;font-weight:600;}"
    "QLabel#ReportActivePill{background:rgba(255,255,255,60);border-radius:9px;padding:1px 8px;}"
    "QPushButton[look=\"reportField\"]{background:#F5F8FF;border:1px solid #c9d3df;border-radius:14px;text-align:left;}"
    "QPushButton[look=\"reportField\"]:focus{border:1.5px solid @primary;}"
    "QPushButton[look=\"reportField\"] QLabel#icon,QPushButton[look=\"reportField\"] QLabel#chevron{color:@primary;}"
    "QLabel[look=\"reportCaption\"]{color:@slate;font-size:11px;}"
    "QLabel[look=\"reportValue\"]{font-weight:bold;}"
    "QLineEdit[look=\"reportText\"]{background:#F5F8FF;border:1px solid #c9d3df;border-radius:14px;padding:8px;"
    "min-height:34px;}"
    "QLineEdit[look=\"reportText\"]:focus{border:1.5px solid @primary;}"
    "QToolButton#ReportMoreFilters{border:none;font-weight:bold;text-align:left;padding:6px 2px;}"
    "QToolButton#ReportMoreFilters:focus{color:@primary;}"
    "QPushButton[look=\"reportReset\"]{color:@primary;border:1px solid @primary;border-radius:10px;padding:6px 12px;}"
    "QPushButton[look=\"reportChip\"]{background:#F5F8FF;color:#11518A;border:1px solid rgba(17,81,138,46);"
    "border-radius:14px;padding:4px 10px;font-weight:800;}"
    "QPushButton[look=\"reportChip\"]:focus{border:1.5px solid @primary;}"
    "QFrame[look=\"reportPanel\"]{background:white;border-radius:16px;}"
    "QLabel[look=\"reportPanelIcon\"]{color:@danger;font-size:34px;}"
    "QLabel[look=\"reportPanelTitle\"]{font-weight:bold;font-size:15px;}"
    "QPushButton[look=\"reportRetry\"]{background:@primary;color:white;font-weight:bold;border-radius:10px;padding:6px 16px;}"
    "QWidget#ReportFooter{border-radius:10px;}"
    "QLabel[look=\"reportFooterText\"]{color:white;font-weight:bold;}"
    "QLabel[look=\"reportFooterLarge\"]{color:white;font-weight:bold;font-size:15px;}"
    // Support and help: the plain notice, the tabs' pages and cards, the ticket chips and bars.
    "QLabel#PlainNotice{background:#323232;color:white;border-radius:4px;}"
    "#SuggestionScroll,#SuggestionPage,#AboutUsScroll,#AboutUsPage,"
    "#TicketsScroll,#TicketsPage,#TicketDetailScroll,#TicketDetailContent,#ManualPages,#ManualPageColumn{background:@pageTint;}"
    "QFrame#SuggestionGreetingCard,QFrame#SuggestionFormCard,QFrame#AboutUsBannerCard,QFrame#AboutUsSection,"
    "QFrame#TicketsHeader,QFrame#TicketsCard,QFrame#TicketDetailHeader,QFrame#TicketDetailCard{background:white;"
    "border:1px solid @cardBorder;border-radius:12px;}"
    "QLabel#SuggestionBookTitle,QLabel#SuggestionFormTitle,QLabel#TicketsTitle,QLabel#AboutUsSectionTitle,"
    "QLabel#TicketDetailConversation{font-weight:bold;font-size:16px;color:@ink;}"
    "QPushButton#SuggestionSend,QPushButton#TicketSubmit,QPushButton#TicketsCreate,QPushButton#TicketsCreateNew,"
    "QPushButton#TicketsFloatingCreate{background:@primary;color:white;border:none;border-radius:8px;padding:10px 18px;"
    "font-weight:bold;}"
    "QPushButton#SuggestionSend:disabled,QPushButton#TicketSubmit:disabled{background:#b0b8c1;color:#eef1f4;}"
    "QPushButton#SuggestionSend:focus,QPushButton#TicketSubmit:focus,QPushButton#TicketsCreate:focus,"
    "QPushButton#TicketsFloatingCreate:focus{border:2px solid @accent;}"
    "QPushButton[look=\"ticketChip\"]{background:white;border:1px solid @cardBorder;border-radius:14px;padding:5px 14px;}"
    "QPushButton[look=\"ticketChip\"]:checked{background:@primary;color:white;border-color:@primary;}"
    "QPushButton[look=\"ticketChip\"]:focus{border:2px solid @accent;}"
    "QLabel#TicketsOfflinePill{background:@dangerFill;color:@danger;border-radius:9px;padding:2px 8px;}"
    "QLabel#TicketDetailNumber{font-size:22px;font-weight:bold;color:@ink;}"
    "QFrame#TicketDetailBar{background:@primary;}QFrame#TicketDetailBar QLabel,QFrame#TicketDetailBar QToolButton{color:white;}"
    "QPushButton#TicketCloseAction{background:transparent;color:white;border:1px solid white;border-radius:6px;padding:4px 10px;}"
    "QFrame#TicketLockBar{background:#eceff1;}QFrame#TicketReplyComposer{background:white;border-top:1px solid @divider;}"
    "QFrame#ManualMatchBar{background:#37474f;}QLabel#ManualCounter,QFrame#ManualMatchBar QToolButton{color:white;}"
    "QLineEdit#ManualSearchField{color:white;background:transparent;border:none;border-bottom:1px solid white;}";

}  // namespace

// Copies the sheet in one pass and swaps each mark for its colour. For "color:@primary;" the @ is
// at index 6 and the scan stops at the ; at index 14, so the name is the 7 characters from index 7
// and the result is "color:#11518a;". There is no escape for a literal @: each one is taken as the
// start of a mark, even inside a quoted string or a comment. An empty sheet gives an empty result.
QString css(const QString& sheet) {
    QString out;
    // Only an estimate, since a mark and its seven-character colour rarely have the same length:
    // @sky grows by three characters and @fieldBorder shrinks by five. The string still grows by
    // itself if the estimate is too small.
    out.reserve(sheet.size());
    // The header has no increment because each branch moves i itself: by one for ordinary text, or
    // to the end of the mark. As end starts at i + 1, even a lone @ moves the loop forward.
    for (qsizetype i = 0; i < sheet.size();) {
        if (sheet[i] != QLatin1Char('@')) {
            out += sheet[i++];
            continue;
        }
        qsizetype end = i + 1;
        while (end < sheet.size() && isNameChar(sheet[end])) ++end;
        // A view into sheet, which is not changed during the loop, so no string is allocated per
        // mark. For a lone @ the length is 0 and the empty name matches no entry.
        const QStringView name = QStringView(sheet).mid(i + 1, end - i - 1);
        const Named* found = nullptr;
        // Whole names are compared, with case, so @slateDark cannot be mistaken for @slate
        // whatever the order of the table, and @Primary is not found. The scan is linear, which is
        // affordable because a sheet is expanded rarely, not on each paint.
        for (const Named& n : kNamed)
            if (name == QLatin1String(n.name)) found = &n;
        // Stops a build with assertions on at a misspelled name. Where Qt's assertions are
        // compiled out, found can still be null on the next line, which therefore has to handle
        // that case.
        Q_ASSERT_X(found, "theme::css", "unknown colour name");
        // name() gives the #rrggbb form without alpha. An unknown mark is copied through
        // unchanged, with its @, so the mistake stays visible in the resulting sheet.
        out += found ? found->colour.name() : sheet.mid(i, end - i);
        // Continues after the mark in the input, so the inserted colour is not scanned again.
        i = end;
    }
    return out;
}

// Decodes the text as UTF-8 and passes a QString on, which selects the other overload rather than
// calling this one again. String literals and kSheet arrive here.
QString css(const char* sheet) { return css(QString::fromUtf8(sheet)); }

// Expands the rules afresh on each call, with the same result each time because the colours are
// constants. Object names in the rules are case-sensitive: #AppBar takes @sky while #appBar takes
// @primary, so changing the case of a widget's name moves it to other rules. Qt matches a property
// such as look when it polishes a widget, so a look changed after that shows only once the widget
// is polished again.
QString styleSheet() { return css(kSheet); }

// Does the whole set-up without deferral. The font comes first, so that open windows have their
// final measures before the sheet is worked out for them. The faces are added here even if they
// had been deferred, and that request is then settled.
void apply(QApplication& application) {
    applyFont(application);
    loadScriptFaces();
    applyStyleSheet(application);
}

// Needs a QApplication that already exists. The call at the end has a null receiver, which means
// all objects, but it is limited to one event type, so other posted events stay in the queue and
// are not run early.
void applyFont(QApplication& application) {
    // Named, so that installing another font with a wider script range never
    // changes the screens' measures.
    QFont font = application.font();
    // Only the family changes; the size, weight and other settings of the current application font
    // are kept, because the font is a copy of it.
    font.setFamily(kFontFamily);
    application.setFont(font);
    // The font change reaches windows already open (the host's) as a posted
    // event: delivered now, they pass the font down before the first screen is
    // built, instead of after its first frame (a second layout and frame).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationFontChange);
}

namespace {
// True while a load of the script faces is still owed. It is separate from the "loaded" static in
// loadScriptFaces(), because faces that were never loaded and never deferred must not be loaded by
// ensureScriptFaces().
bool gScriptFacesDeferred = false;

// A face built into the program, without a copy: the resource is stored
// uncompressed and stays mapped for the program's life, so Qt and FreeType
// read it in place (a copy was 2.6 MB of fresh pages, about 4 ms here).
int addFace(const QString& path) {
    const QResource resource(path);
    // The same failure value that QFontDatabase returns, so the caller needs a single test for a
    // missing resource and for a font Qt refuses.
    if (!resource.isValid()) return -1;
    // The data of a compressed resource is not a usable font until it is unpacked, so it cannot be
    // read in place. Given the path instead, Qt opens the resource and unpacks it itself.
    if (resource.compressionAlgorithm() != QResource::NoCompression) return QFontDatabase::addApplicationFont(path);
    // fromRawData() neither copies nor owns the bytes. They belong to the program's resources and
    // not to the local resource object, so they remain valid after this function returns. Bytes
    // from a temporary buffer must not be passed this way, as the font would be left pointing at
    // freed memory.
    return QFontDatabase::addApplicationFontFromData(
        QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size())));
}
}  // namespace

// Tries a Regular and a Bold file for each of the nine scripts, 18 files in all, collects the
// family names Qt reports for them, and registers those names as substitutes for the application's
// font family. A repeated call only clears the deferral.
void loadScriptFaces() {
    static bool loaded = false;
    // Cleared before the early return, so that a deferral requested after the faces were loaded is
    // settled too. Placed below the return, it would leave scriptFacesDeferred() true for good.
    gScriptFacesDeferred = false;
    if (loaded) return;
    // Set before the work, so the attempt is made once per run: a face that fails to load now is
    // not tried again by a later call.
    loaded = true;
    // Qt centres a line by the largest ascent and descent of the fonts it is
    // drawn with; the installed Noto faces declare far deeper descents than
    // DejaVu Sans. As substitutes of kFontFamily, these copies come before the
    // system's fallbacks for their scripts. Devanagari first: the signs the
    // scripts share (the danda) come from it.
    static const char* const kScripts[] = {"Devanagari", "Bengali",  "Gujarati", "Gurmukhi", "Oriya",
                                           "Tamil",      "Telugu",   "Kannada",  "Malayalam"};
    // A list rather than a set because position matters: Qt tries substitutes in order, so the
    // order of kScripts decides which face draws a sign that several of them contain.
    QStringList families;
    for (const char* script : kScripts) {
        for (const char* style : {"Regular", "Bold"}) {
            const int id =
                addFace(QStringLiteral(":/fonts/Pellomar%1-%2.ttf").arg(QLatin1String(script), QLatin1String(style)));
            if (id < 0) continue;  // then the system's face stands in
            // The names come from the font data, not from the file name, since Qt matches
            // substitutes by family. When a script's Regular and Bold files report the same
            // family, it is listed once, at its first place.
            for (const QString& family : QFontDatabase::applicationFontFamilies(id))
                if (!families.contains(family)) families << family;
        }
    }
    // The key must be the family that applyFont() sets, because substitutes are looked up by the
    // requested family; a font asking for another family does not get these faces. If no face
    // could be added, the list is empty and the font falls back as it would have without this
    // call.
    QFont::insertSubstitutions(kFontFamily, families);
}

// Only records the request; something must later call ensureScriptFaces(), ensureStyleSheet() or
// loadScriptFaces() to carry it out.
void deferScriptFaces() { gScriptFacesDeferred = true; }

// Tells whether a load is pending, not whether the faces exist: it is false before any deferral as
// well as after loading.
bool scriptFacesDeferred() { return gScriptFacesDeferred; }

// Does nothing unless a deferral is pending, so it is cheap to call often. A start-up that uses
// applyFont() alone must therefore also defer or load the faces, or they are never added.
void ensureScriptFaces() {
    if (gScriptFacesDeferred) loadScriptFaces();
}

// Replaces the application's whole sheet, so rules set there by other code are lost. Qt restyles
// the existing widgets when this happens, which costs more the more of them are open. It leaves
// the deferral flag alone; ensureStyleSheet() is what clears it.
void applyStyleSheet(QApplication& application) { application.setStyleSheet(styleSheet()); }

namespace {
// True from deferStyleSheet() until ensureStyleSheet() has taken up the work.
bool gStyleSheetDeferred = false;
}

// Like deferScriptFaces(), this only sets a flag, and the two are independent: either half can be
// put off without the other.
void deferStyleSheet() { gStyleSheetDeferred = true; }

// Settles both deferrals, and is meant to be called before anything is shown. With both pending,
// the first call loads the faces and sets the sheet; the second finds both flags false and returns
// without doing either.
void ensureStyleSheet() {
    // Whatever may show text in an Indian script comes through here first.
    ensureScriptFaces();
    // Without an application object there is nothing to style. Returning before the flag is
    // cleared keeps the request pending, so a call made once the application exists still sets the
    // sheet.
    if (!gStyleSheetDeferred || !qApp) return;
    // Cleared before the sheet is set, because setting it restyles widgets and can run their code;
    // a call that comes back here from there then returns at once instead of setting the sheet
    // again.
    gStyleSheetDeferred = false;
    applyStyleSheet(*qApp);
}

}  // namespace app::theme
