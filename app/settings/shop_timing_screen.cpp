/*
 * Shows and edits a shop's weekly times, holidays and temporary closures on three inner tabs that
 * share one bottom button. Data runs in a circle: inputs and picker results are written to the
 * state object, its changed signal runs refresh(), and refresh() copies the state back into the
 * widgets. The constructor makes the state first, then the pages and the bottom area, because
 * refresh() touches widgets from all of them; it then runs refresh() once before starting the
 * state. Fetches, saves, deletes and pickers run as detached tasks, so a picker's answer may come
 * after the screen is gone.
 */
#include "settings/shop_timing_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include "settings/settings_kit.h"
#include "settings/time_picker_overlay.h"
#include "shell/detached_task.h"
#include "shell/quenbys_banner_ad.h"
#include "shell/theme.h"
#include "ui/date_picker.h"
#include "ui/drawn_symbols.h"
#include "ui/glyph_icons.h"
#include "ui/offline_banner.h"

namespace app {

namespace {
// Shared by all screens and read once, at the end of the constructor.
int gButtonDelayMs = 300;

// These values are page indexes of timingStack_, so they must keep the order in which
// buildTimingTab() adds the pages. While loading, refresh() picks the spinner even if an error is
// set; the error page comes next, and the form shows when neither applies.
enum TimingPage { kTimingLoading, kTimingError, kTimingForm };
// Page indexes of a list card's stack, in the order buildListCard() adds them: the error panel
// first, then the card.
enum ListPage { kListError, kListCard };

const QColor kBlue = QColor::fromRgba(settings_look::kBrandBlue);
const QColor kGrey(0x8a, 0x94, 0xa3);

QLabel* plainLabel(const QString& text, QWidget* parent, bool bold = false) {
    auto* l = new QLabel(text, parent);
    // Plain text keeps markup characters in a label as they are; with QLabel's automatic format, a
    // text such as "<b>x</b>" would be rendered as rich text.
    l->setTextFormat(Qt::PlainText);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// A card of the tab with its column.
QVBoxLayout* cardColumn(QFrame* card) { return static_cast<QVBoxLayout*>(card->layout()); }
}  // namespace

// Affects screens constructed after the call; one that already exists has started its timer with
// the earlier delay.
void ShopTimingScreen::setButtonDelayForTesting(int ms) { gButtonDelayMs = ms; }

// ---- The picker tile ---------------------------------------------------------------

TimingPickerTile::TimingPickerTile(const QString& symbol, const QString& title, int valuePointSize, QWidget* parent)
    : QPushButton(parent) {
    // The title, with its " *" or "(optional)" suffix, is also the object name and the accessible
    // name. The choosers pass the accessible name on to the picker, so a changed title changes
    // what the picker is given too.
    setObjectName(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(44);
    setStyleSheet(
        theme::css("QPushButton{border:none;background:white;text-align:left;}"
                       "QPushButton:focus{border:2px solid @focusNavy;border-radius:10px;}"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(glyphLabel(symbol, kBlue, 18, this));
    row->addWidget(plainLabel(title, this, true), 1);
    value_ = plainLabel(QString(), this, true);
    value_->setObjectName(QStringLiteral("TileValue"));
    QFont f = value_->font();
    // The size is applied in pixels, so 15 gives a value 15 pixels high whatever the screen's
    // point scaling.
    f.setPixelSize(valuePointSize);
    value_->setFont(f);
    row->addWidget(value_);
    // Starts out empty and unset. This has to follow the creation of value_, which setValue()
    // writes to.
    setValue(QString(), true);
}

// The caller says whether the tile is unset; it is not worked out from the text, because an unset
// date tile still shows "Select Date" and needs the placeholder colour.
void TimingPickerTile::setValue(const QString& text, bool unset) {
    unset_ = unset;
    value_->setText(text);
    value_->setStyleSheet(unset ? theme::css("color:@placeholder;") : theme::css("color:@primary;"));
}

QString TimingPickerTile::valueText() const { return value_->text(); }

void TimingPickerTile::keyPressEvent(QKeyEvent* e) {
    // QPushButton itself answers to Space, while Enter presses a button only in its default or
    // auto-default role, so Enter is handled here. Auto-repeat is left out so that holding the key
    // down does not click again and again and open one picker after another.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !e->isAutoRepeat()) {
        e->accept();
        click();
        return;
    }
    QPushButton::keyPressEvent(e);
}

// ---- The screen --------------------------------------------------------------------

ShopTimingScreen::ShopTimingScreen(QString branchCode, QString loginType, QWidget* parent)
    : QWidget(parent),
      state_(new ShopTimingScreenState(std::move(branchCode), this)),
      loginType_(std::move(loginType)) {
    setObjectName(QStringLiteral("ShopTimingScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 8, 12, 8);
    banner_ = new OfflineBanner(this);
    outer->addWidget(banner_);

    auto* header = settingsCard(this);
    header->setObjectName(QStringLiteral("ShopTimingHeader"));
    auto* headerRow = new QHBoxLayout;
    headerRow->addWidget(glyphLabel(QStringLiteral("🏪"), kBlue, 22, header));
    auto* title = plainLabel(QStringLiteral("Shop Timing Management"), header, true);
    title->setObjectName(QStringLiteral("ShopTimingTitle"));
    headerRow->addWidget(title, 1);
    cardColumn(header)->addLayout(headerRow);
    outer->addWidget(header);

    auto* tabCard = settingsCard(this);
    tabs_ = new QTabBar(tabCard);
    tabs_->setObjectName(QStringLiteral("ShopTimingTabs"));
    tabs_->setExpanding(true);
    tabs_->setDrawBase(false);
    tabs_->addTab(glyphIcon(QStringLiteral("🕒"), kBlue, 16), QStringLiteral("Timing"));
    tabs_->addTab(glyphIcon(QStringLiteral("📅"), kBlue, 16), QStringLiteral("Holiday"));
    tabs_->addTab(glyphIcon(QStringLiteral("⚠"), kBlue, 16), QStringLiteral("Temp Close"));
    cardColumn(tabCard)->addWidget(tabs_);
    outer->addWidget(tabCard);

    pages_ = new QStackedWidget(this);
    pages_->addWidget(buildTimingTab());
    pages_->addWidget(buildHolidayTab());
    pages_->addWidget(buildTempCloseTab());
    outer->addWidget(pages_, 1);

    hint_ = requiredHint(QString(), this);
    // The hint's label is found by its object name. refresh() writes to it without a null check,
    // so the name here and the one set inside requiredHint() must stay the same.
    hintText_ = hint_->findChild<QLabel*>(QStringLiteral("RequiredHintText"));
    outer->addWidget(hint_);
    button_ = new SettingsSaveButton(state_->bottomButtonLabel(), this);
    button_->setObjectName(QStringLiteral("ShopTimingButton"));
    outer->addWidget(button_);
    // The ad is added for this exact, case-sensitive login type; for other types neither the ad
    // nor the spacing above it is created.
    if (loginType_ == QLatin1String("Standard")) {
        outer->addSpacing(8);
        outer->addWidget(new QuenbysBannerAd(this), 0, Qt::AlignHCenter);
    }

    // A tab click reaches the pages through the state: setTab() stores the index and refresh()
    // then switches pages_. The tab order here must therefore match the state's tab numbers and
    // the order in which the pages were added.
    connect(tabs_, &QTabBar::currentChanged, state_, &ShopTimingScreenState::setTab);
    connect(button_, &QPushButton::clicked, state_, [this] {
        // The action of a button that is off (or busy) never runs, by click or by Enter.
        if (state_->bottomButtonEnabled()) startDetached(state_->bottomButtonAction());
    });
    // One signal covers all state changes, so refresh() must be able to run at any time and as
    // often as needed, including while the user is typing.
    connect(state_, &ShopTimingScreenState::changed, this, &ShopTimingScreen::refresh);
    connect(state_, &ShopTimingScreenState::noticeWanted, this,
            [this](const Notice& n) { showCustomSnackBar(this, n.message, n.kind); });

    // Tab walks each inner tab's inputs in order and then the bottom button (the pages were
    // made before they had a parent, so the default order does not say so).
    QList<QWidget*> order{tabs_, timeTiles_[0], timeTiles_[1], timeTiles_[2], timeTiles_[3]};
    // The chips are taken in kWeekDays order, as they stand in the grid. Walking chips_ itself
    // would give the days alphabetically, since a QMap sorts by key.
    for (const QString& day : ShopTimingScreenState::kWeekDays) order << chips_.value(day);
    order << holidayName_ << holidayDate_ << holidays_.table << reason_ << closeStart_ << closeEnd_
          << closures_.table << button_;
    // setTabOrder() links two widgets at a time, so the chain is built from neighbouring pairs,
    // starting with the tabs and the first time tile.
    for (int i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);

    // Gives the widgets their first content from the state before start() is called, so the screen
    // does not depend on a later changed signal to look right.
    refresh();
    state_->start();
    // Until this fires the button stays hidden, as refresh() shows it by buttonReady(). With the
    // state as the receiver, the call is dropped if the screen and its state are destroyed before
    // the delay ends.
    QTimer::singleShot(gButtonDelayMs, state_, &ShopTimingScreenState::setButtonReady);
}

// Builds the three pages of the Timing tab in TimingPage order: spinner, error panel, form. Unlike
// the two list tabs, where an error replaces just the list, a loading or failed fetch here hides
// the whole form.
QWidget* ShopTimingScreen::buildTimingTab() {
    timingStack_ = new QStackedWidget;
    timingStack_->setObjectName(QStringLiteral("TimingPage"));
    timingStack_->addWidget(settingsSpinner(timingStack_));
    timingError_ = SettingsErrorPanel::addPage(timingStack_);
    connect(timingError_, &SettingsErrorPanel::retryRequested, state_, [this] { startDetached(state_->fetchTiming()); });

    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("TimingForm"));
    auto* col = new QVBoxLayout(form);
    col->addWidget(introCard(QStringLiteral("🕒"),
                             QStringLiteral("Set your opening/closing time and working days. Lunch break is optional."),
                             form));

    auto* timing = settingsCard(form);
    auto* titleRow = sectionTitle(QStringLiteral("Shop Timing"), QStringLiteral("🕒"), timing);
    // Kept so that refresh() can add "(Loaded)" to the title; like the hint's label, it is found
    // by object name and used without a null check.
    timingTitle_ = titleRow->findChild<QLabel*>(QStringLiteral("SectionTitleText"));
    cardColumn(timing)->addWidget(titleRow);
    const struct {
        ShopTimingScreenState::TimeField field;
        const char* symbol;
        const char* title;
    } tiles[] = {{ShopTimingScreenState::ShopOpens, "🔓", "Open Time *"},
                 {ShopTimingScreenState::ShopCloses, "🔒", "Close Time *"},
                 {ShopTimingScreenState::LunchFrom, "🍽", "Lunch Start (optional)"},
                 {ShopTimingScreenState::LunchTo, "🍽", "Lunch End (optional)"}};
    // Each tile is stored under its field's enum value, not its position in this table. refresh()
    // goes through indexes 0 to 3, so all four fields must appear here or a null tile would be
    // used.
    for (const auto& t : tiles) {
        auto* tile = new TimingPickerTile(QString::fromUtf8(t.symbol), QString::fromUtf8(t.title), 15);
        timeTiles_[t.field] = tile;
        // The line goes in ahead of the first lunch tile and so separates the two required times
        // from the optional ones.
        if (t.field == ShopTimingScreenState::LunchFrom) {
            auto* divider = new QFrame(timing);
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet(theme::css("color:@cardLine;"));
            cardColumn(timing)->addWidget(divider);
        }
        cardColumn(timing)->addWidget(fieldShell(tile, timing));
        // The field is copied into the lambda because t refers to an entry of a local array that
        // is gone when the click comes.
        connect(tile, &QPushButton::clicked, this, [this, field = t.field] { startDetached(chooseTime(field)); });
    }
    col->addWidget(timing);

    auto* days = settingsCard(form);
    cardColumn(days)->addWidget(sectionTitle(QStringLiteral("Working Days *"), QStringLiteral("📆"), days));
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    int i = 0;
    for (const QString& day : ShopTimingScreenState::kWeekDays) {
        auto* chip = new QPushButton(day, days);
        chip->setObjectName(QStringLiteral("DayChip_") + day);
        chip->setAccessibleName(day);
        chip->setCheckable(true);
        chip->setMinimumHeight(34);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(theme::css(
            "QPushButton{border:1px solid @pillBorder;border-radius:16px;background:white;padding:4px 14px;}"
            "QPushButton:checked{background:rgba(17,81,138,0.14);border-color:@primary;color:@primary;font-weight:700;}"
            "QPushButton:focus{border:2px solid @focusNavy;}"));
        // The day's name is captured, not read back from the chip, since refresh() puts a tick in
        // front of the text of a selected chip.
        connect(chip, &QPushButton::toggled, state_, [this, day](bool on) { state_->setDaySelected(day, on); });
        chips_.insert(day, chip);
        // Four chips to a row: the sixth day has i = 5 and lands in row 1, column 1, counting from
        // zero.
        grid->addWidget(chip, i / 4, i % 4);
        ++i;
    }
    cardColumn(days)->addLayout(grid);
    cardColumn(days)->addWidget(tipsBox({QStringLiteral("Open/Close time and at least 1 working day is required"),
                                         QStringLiteral("Lunch timings are optional"),
                                         QStringLiteral("After save, timings reflect in your shop availability")},
                                        days));
    col->addWidget(days);
    col->addStretch();
    timingStack_->addWidget(scrollingPage(form, timingStack_));
    return timingStack_;
}

// Builds the list part shared by the Holiday and Temp Close tabs and returns plain pointers into
// it. The widgets belong to their Qt parents, so the struct can be copied freely but must not be
// used after the screen is destroyed. Wiring the retry and delete signals is left to the caller.
ShopTimingScreen::ListCard ShopTimingScreen::buildListCard(QWidget* parent, const QString& title, const QString& symbol,
                                                           const QString& emptyText, QList<RowColumn> columns) {
    ListCard c;
    c.stack = new QStackedWidget(parent);
    c.error = new SettingsErrorPanel(c.stack);
    c.stack->addWidget(c.error);
    auto* card = settingsCard(c.stack);
    cardColumn(card)->addWidget(sectionTitle(title, symbol, card));
    c.progress = new QProgressBar(card);
    c.progress->setObjectName(QStringLiteral("ListProgress"));
    // An equal minimum and maximum of 0 makes QProgressBar show a moving busy bar, as the length
    // of a fetch is not known.
    c.progress->setRange(0, 0);
    c.progress->setTextVisible(false);
    c.progress->setFixedHeight(4);
    cardColumn(card)->addWidget(c.progress);
    c.empty = new QWidget(card);
    c.empty->setObjectName(QStringLiteral("EmptyList"));
    auto* emptyRow = new QHBoxLayout(c.empty);
    emptyRow->addStretch();
    emptyRow->addWidget(glyphLabel(symbol, kGrey, 20, c.empty));
    auto* emptyLabel = plainLabel(emptyText, c.empty);
    emptyLabel->setObjectName(QStringLiteral("EmptyText"));
    emptyLabel->setStyleSheet(theme::css("color:@placeholder;"));
    emptyRow->addWidget(emptyLabel);
    emptyRow->addStretch();
    cardColumn(card)->addWidget(c.empty);
    // The last column holds the delete mark: three columns give 2, four give 3. The size is read
    // before the list is moved into the table, after which it could no longer be relied on.
    const int action = int(columns.size()) - 1;
    c.table = new RowTableView(std::move(columns), card);
    c.table->setActionColumn(action, symbols::kBin, theme::kDanger, QStringLiteral("Delete"));
    c.table->setColumnsShareRoom(true);
    c.table->horizontalHeader()->hide();
    c.table->setTabKeyNavigation(false);  // Tab leaves the list for the bottom button
    // The rows scroll with the tab, not inside the table.
    c.table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With both scroll bars off, rows beyond the table's height could not be reached, so
    // refreshList() has to set a height that fits them all.
    c.table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cardColumn(card)->addWidget(c.table);
    c.stack->addWidget(card);
    return c;
}

// Builds the holiday form above its list. Adding a holiday is not wired here: the form just fills
// the state, and the shared bottom button runs the action for the selected tab.
QWidget* ShopTimingScreen::buildHolidayTab() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("HolidayPage"));
    auto* col = new QVBoxLayout(content);
    col->addWidget(introCard(QStringLiteral("📅"),
                             QStringLiteral("Add holidays so customers know when the shop is closed."), content));
    auto* add = settingsCard(content);
    cardColumn(add)->addWidget(sectionTitle(QStringLiteral("Add Holiday"), QStringLiteral("📅"), add));
    const LabelledField name = labelledField(QStringLiteral("Holiday Name *"), QStringLiteral("📅"), kBlue, add);
    holidayName_ = name.edit;
    cardColumn(add)->addWidget(name.shell);
    holidayDate_ = new TimingPickerTile(QStringLiteral("📅"), QStringLiteral("Holiday Date *"), 16);
    cardColumn(add)->addWidget(fieldShell(holidayDate_, add));
    cardColumn(add)->addWidget(tipsBox({QStringLiteral("Use short names like: Diwali, Holi, Annual Off"),
                                        QStringLiteral("Holidays will appear in the list below")},
                                       add));
    col->addWidget(add);
    holidays_ = buildListCard(content, QStringLiteral("Holiday List"), QStringLiteral("📅"),
                              QStringLiteral("No holidays added yet"),
                              {{QStringLiteral("Holiday"), 300, Qt::AlignLeft, true},
                               {QStringLiteral("Date"), 150},
                               {QString(), 48, Qt::AlignCenter}});
    holidays_.table->setObjectName(QStringLiteral("HolidayTable"));
    col->addWidget(holidays_.stack);
    col->addStretch();

    // Each edit goes straight to the state. refresh() then finds equal text and leaves the field
    // alone, which keeps the cursor in place and ends the loop.
    connect(holidayName_, &QLineEdit::textChanged, state_, &ShopTimingScreenState::setHolidayName);
    connect(holidayDate_, &QPushButton::clicked, this,
            [this] { startDetached(chooseDate(holidayDate_, &ShopTimingScreenState::setHolidayDate)); });
    connect(holidays_.error, &SettingsErrorPanel::retryRequested, state_, [this] { startDetached(state_->fetchHolidays()); });
    // The row number is passed as an index into the state's holidays. That holds because refresh()
    // adds the rows in the order of that list, so sorting or filtering in the table alone would
    // delete the wrong entry.
    connect(holidays_.table, &RowTableView::actionTriggered, state_, [this](int row) { startDetached(state_->deleteHoliday(row)); });
    // The page has no parent yet; it gets one when the constructor adds it to pages_.
    return scrollingPage(content, nullptr);
}

// Has the same build as the Holiday tab, with a two-line reason and two dates. The dates are
// stored one by one, and nothing here compares them.
QWidget* ShopTimingScreen::buildTempCloseTab() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("TempClosePage"));
    auto* col = new QVBoxLayout(content);
    col->addWidget(
        introCard(QStringLiteral("⚠"), QStringLiteral("Add a temporary closure with reason and date range."), content));
    auto* add = settingsCard(content);
    cardColumn(add)->addWidget(sectionTitle(QStringLiteral("Add Temporary Close"), QStringLiteral("⚠"), add));

    // The two-line reason: Tab leaves it, as it leaves a one-line field.
    auto* box = new QWidget;
    auto* boxCol = new QVBoxLayout(box);
    boxCol->setContentsMargins(0, 0, 0, 0);
    boxCol->setSpacing(0);
    auto* caption = plainLabel(QStringLiteral("Reason *"), box);
    caption->setStyleSheet(theme::css("color:@subtext;font-size:11px;"));
    boxCol->addWidget(caption);
    auto* reasonRow = new QHBoxLayout;
    reasonRow->addWidget(glyphLabel(QStringLiteral("☰"), kBlue, 16, box), 0, Qt::AlignTop);
    reason_ = new QPlainTextEdit(box);
    reason_->setObjectName(QStringLiteral("Reason *"));
    reason_->setAccessibleName(QStringLiteral("Reason *"));
    reason_->setTabChangesFocus(true);
    reason_->setFrameShape(QFrame::NoFrame);
    // Room for two lines plus 14 pixels for the margins: a line spacing of 17 gives 2 * 17 + 14 =
    // 48. Longer text scrolls inside the field.
    reason_->setFixedHeight(reason_->fontMetrics().lineSpacing() * 2 + 14);
    reasonRow->addWidget(reason_, 1);
    reasonClear_ = new QPushButton(box);
    reasonClear_->setObjectName(QStringLiteral("Clear"));
    reasonClear_->setIcon(glyphIcon(QStringLiteral("✕"), theme::kClearMark, 12));
    reasonClear_->setToolTip(QStringLiteral("Clear"));
    reasonClear_->setFlat(true);
    // Keeps the clear mark out of the Tab chain, which is why the constructor's order list leaves
    // it out, and a click on it does not take the focus.
    reasonClear_->setFocusPolicy(Qt::NoFocus);
    reasonRow->addWidget(reasonClear_, 0, Qt::AlignTop);
    boxCol->addLayout(reasonRow);
    cardColumn(add)->addWidget(fieldShell(box, add));

    closeStart_ = new TimingPickerTile(QStringLiteral("▶"), QStringLiteral("Start Date *"), 16);
    closeEnd_ = new TimingPickerTile(QStringLiteral("⏹"), QStringLiteral("End Date *"), 16);
    cardColumn(add)->addWidget(fieldShell(closeStart_, add));
    cardColumn(add)->addWidget(fieldShell(closeEnd_, add));
    cardColumn(add)->addWidget(tipsBox({QStringLiteral("End date cannot be before start date"),
                                        QStringLiteral("Examples: Renovation, Staff shortage, Emergency")},
                                       add));
    col->addWidget(add);
    closures_ = buildListCard(content, QStringLiteral("Temporary Close List"), QStringLiteral("⚠"),
                              QStringLiteral("No temporary closures added"),
                              {{QStringLiteral("Reason"), 240, Qt::AlignLeft, true},
                               {QStringLiteral("Start"), 140},
                               {QStringLiteral("End"), 140},
                               {QString(), 48, Qt::AlignCenter}});
    closures_.table->setObjectName(QStringLiteral("ClosureTable"));
    col->addWidget(closures_.stack);
    col->addStretch();

    // QPlainTextEdit's textChanged carries no text, unlike QLineEdit's, so the content is read
    // from the field.
    connect(reason_, &QPlainTextEdit::textChanged, state_, [this] { state_->setReason(reason_->toPlainText()); });
    // clear() emits textChanged, so the state is emptied by the same path as typing. The focus
    // then goes to the field, ready for a new reason.
    connect(reasonClear_, &QPushButton::clicked, reason_, [this] {
        reason_->clear();
        reason_->setFocus();
    });
    connect(closeStart_, &QPushButton::clicked, this,
            [this] { startDetached(chooseDate(closeStart_, &ShopTimingScreenState::setCloseStart)); });
    connect(closeEnd_, &QPushButton::clicked, this,
            [this] { startDetached(chooseDate(closeEnd_, &ShopTimingScreenState::setCloseEnd)); });
    connect(closures_.error, &SettingsErrorPanel::retryRequested, state_, [this] { startDetached(state_->fetchTempClosures()); });
    connect(closures_.table, &RowTableView::actionTriggered, state_,
            [this](int row) { startDetached(state_->deleteTempClosure(row)); });
    return scrollingPage(content, nullptr);
}

// Opens the picker at the stored time, or with a null QTime if none is set, and writes the answer
// to the state; the tile itself is updated by refresh(). A stored 9:30 opens as QTime(9, 30).
QCoro::Task<> ShopTimingScreen::chooseTime(ShopTimingScreenState::TimeField field) {
    // The screen can be destroyed while the picker is open. The guard is tested right after the
    // wait, before state_ or any other member is touched.
    QPointer<ShopTimingScreen> self(this);
    const std::optional<TimeOfDay> current = state_->time(field);
    const QTime initial = current ? QTime(current->hour, current->minute) : QTime();
    const std::optional<QTime> picked = co_await pickTime(this, initial, timeTiles_[field]->accessibleName());
    if (!self || !picked) co_return;  // a cancelled picker changes nothing
    state_->setTime(field, TimeOfDay{picked->hour(), picked->minute()});
}

// Serves all three date tiles: the caller passes the tile, for its title and the focus, and the
// state setter that takes the result. The setter accepts an empty optional, which is how a
// cancelled picker differs from chooseTime(), where the old value stays.
QCoro::Task<> ShopTimingScreen::chooseDate(TimingPickerTile* tile,
                                           void (ShopTimingScreenState::*store)(std::optional<QDate>)) {
    QPointer<ShopTimingScreen> self(this);
    // Read once, so that the last day allowed and the day first shown rest on the same date even
    // if midnight passes between the calls.
    const QDate today = QDate::currentDate();
    const std::optional<QDate> picked =
        co_await app::pickDate(this, ShopTimingScreenState::pickerFirst(), ShopTimingScreenState::pickerLast(today),
                               ShopTimingScreenState::pickerInitial(today), tile->accessibleName());
    if (!self) co_return;
    // A cancelled picker clears the day chosen before.
    (state_->*store)(picked);
    // The tile may be hidden by now, for example if another inner tab was selected during the
    // wait; the focus is then left where it is.
    if (tile->isVisible()) tile->setFocus(Qt::OtherFocusReason);
}

// Brings one list card in line with the state. rows and enabled run in parallel: entry i of each
// describes the same table row.
void ShopTimingScreen::refreshList(ListCard& card, int tab, bool loading, const QList<TimingListRow>& rows,
                                   const QList<bool>& enabled) {
    card.stack->setCurrentIndex(state_->hasError(tab) ? kListError : kListCard);
    card.error->setText(state_->error(tab));
    card.progress->setVisible(loading);
    // The empty note waits for loading to end, so a first fetch with no rows shows just the busy
    // bar. Rows already present stay visible under the bar during a reload.
    card.empty->setVisible(!loading && rows.isEmpty());
    QList<QStringList> texts;
    QSet<int> off;
    for (int i = 0; i < rows.size(); ++i) {
        // The title fills the first column and the dates the ones after it; the delete column gets
        // no text.
        texts << (QStringList{rows[i].title} + rows[i].dates);
        // value(i) yields false past the end of the list, so a row without an entry in enabled has
        // its delete mark off.
        if (!enabled.value(i)) off.insert(i);
    }
    // refresh() runs on each state change, even a keystroke in the form, so the rows are replaced
    // only if their texts differ.
    if (texts != card.table->rows()->rows()) card.table->setRows(texts);
    // Set after the rows, since the indexes refer to the new ones, and on each run, because a
    // delete can become available or not while the texts stay the same.
    card.table->rows()->setActionOff(off);
    card.table->setVisible(!rows.isEmpty());
    // Fits the table to its rows, counting each at the default height: 3 rows of 40 with a 1-pixel
    // frame give 3 * 40 + 2 * 1 = 122. The hidden header needs no room.
    card.table->setFixedHeight(int(rows.size()) * card.table->verticalHeader()->defaultSectionSize() +
                               2 * card.table->frameWidth());
}

// Copies the whole state into the widgets and may run in the middle of an edit. Setting an input
// from here would send its signal back to the state, so tabs and chips are changed with their
// signals blocked, and the text fields are written only when their text differs, which also spares
// the cursor and the undo history.
void ShopTimingScreen::refresh() {
    const ShopTimingScreenState& s = *state_;
    banner_->setOffline(s.isOffline());
    if (tabs_->currentIndex() != s.tab()) {
        // Without the block, currentChanged would call setTab() from inside this refresh.
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(s.tab());
    }
    pages_->setCurrentIndex(s.tab());

    // Timing.
    timingStack_->setCurrentIndex(s.timingLoading()                              ? kTimingLoading
                                  : s.hasError(ShopTimingScreenState::TimingTab) ? kTimingError
                                                                                 : kTimingForm);
    timingError_->setText(s.error(ShopTimingScreenState::TimingTab));
    timingTitle_->setText(s.timingLoaded() ? QStringLiteral("Shop Timing (Loaded)") : QStringLiteral("Shop Timing"));
    // The loop index doubles as the TimeField value, so the four fields must stay numbered 0 to 3.
    for (int f = 0; f < 4; ++f) {
        const auto t = s.time(ShopTimingScreenState::TimeField(f));
        timeTiles_[f]->setValue(ShopTimingScreenState::timeForUi(t), !t);
    }
    for (auto it = chips_.cbegin(); it != chips_.cend(); ++it) {
        // Blocks toggled, which would otherwise report the state's own selection back through
        // setDaySelected(). Clicks by the user come outside this scope and still get through.
        const QSignalBlocker block(it.value());
        const bool on = s.workingDays().contains(it.key());
        it.value()->setChecked(on);
        // Only the visible text gets the tick; the map key and the accessible name stay the bare
        // day.
        it.value()->setText(on ? QStringLiteral("✓ ") + it.key() : it.key());
    }

    // Holidays.
    if (holidayName_->text() != s.holidayName()) holidayName_->setText(s.holidayName());
    holidayDate_->setValue(
        s.holidayDate() ? ShopTimingScreenState::formatDateForUi(s.holidayDate()) : QStringLiteral("Select Date"),
        !s.holidayDate());
    QList<TimingListRow> rows;
    QList<bool> enabled;
    for (int i = 0; i < s.holidays().size(); ++i) {
        rows << ShopTimingScreenState::holidayRow(s.holidays()[i]);
        // Asked for each index, so single rows can have their delete turned off while the others
        // keep it.
        enabled << s.holidayDeleteEnabled(i);
    }
    refreshList(holidays_, ShopTimingScreenState::HolidayTab, s.holidaysLoading(), rows, enabled);

    // Temporary closures.
    if (reason_->toPlainText() != s.reason()) reason_->setPlainText(s.reason());
    // A reason of nothing but blanks counts as empty here, so the clear mark stays hidden for it.
    reasonClear_->setVisible(!s.reason().trimmed().isEmpty());
    closeStart_->setValue(
        s.closeStart() ? ShopTimingScreenState::formatDateForUi(s.closeStart()) : QStringLiteral("Select Date"),
        !s.closeStart());
    closeEnd_->setValue(
        s.closeEnd() ? ShopTimingScreenState::formatDateForUi(s.closeEnd()) : QStringLiteral("Select Date"),
        !s.closeEnd());
    // The two lists are used again for the closures and must be emptied first, or the holidays
    // would show up in the closure table as well.
    rows.clear();
    enabled.clear();
    for (int i = 0; i < s.closures().size(); ++i) {
        rows << ShopTimingScreenState::closureRow(s.closures()[i]);
        enabled << s.closureDeleteEnabled(i);
    }
    refreshList(closures_, ShopTimingScreenState::TempCloseTab, s.closuresLoading(), rows, enabled);

    // The bottom area follows the selected tab.
    hintText_->setText(s.requiredHintText());
    hint_->setVisible(s.requiredHintShown());
    button_->setVisible(s.buttonReady());
    button_->setLabel(s.bottomButtonLabel());
    // Must be read before setBusy(): Qt moves the focus on when the focused button is disabled,
    // and the check would then come too late.
    const bool onButton = window()->focusWidget() == button_;
    button_->setBusy(s.saving(s.tab()), s.bottomButtonEnabled());
    // A holiday or closure added clears its form, which turns the button off:
    // the keys go on at the form's first field, ready for the next one.
    if (onButton && !button_->isEnabled() && s.tab() != ShopTimingScreenState::TimingTab) {
        // With the focus on the button, adding a holiday leads to the name field and adding a
        // closure to the reason. The Timing tab is left out, as its form is not cleared for a next
        // entry.
        QWidget* first = s.tab() == ShopTimingScreenState::HolidayTab ? static_cast<QWidget*>(holidayName_) : reason_;
        if (first->isVisible()) first->setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace app
