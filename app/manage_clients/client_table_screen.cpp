/*
 * Shows a branch's clients in a stack of three views (loading, error with Retry, searchable table
 * with pages), with the export button and sometimes a banner below. User actions go to
 * ClientTableScreenState, whose changed signal runs refresh, and refresh sets the widgets anew
 * from that state. The constructor builds the widgets, connects them, refreshes once and only then
 * starts the first load, because the load emits changed at its start and refresh uses nearly every
 * widget.
 */
#include "manage_clients/client_table_screen.h"

#include <QGraphicsOpacityEffect>
#include <QHeaderView>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QStyle>

#include "manage_clients/client_table_export.h"
#include "manage_clients/client_table_state.h"
#include "shell/animated_gradient_button.h"
#include "shell/detached_task.h"
#include "shell/notices.h"
#include "shell/quenbys_banner_ad.h"
#include "shell/theme.h"
#include "ui/busy_action.h"
#include "ui/row_table.h"

namespace app {

namespace {

// Read once in the constructor, so a new value affects only screens made after it is set.
int gExportDelayMs = 300;
constexpr int kFadeMs = 220;
constexpr int kNameWidth = 260;
constexpr int kColumnWidth = 140;

}  // namespace

void ClientTableScreen::setExportDelayForTesting(int ms) { gExportDelayMs = ms; }

// The state is built from the member branchCode, since the parameter has been moved from by then.
// This relies on branchCode being declared before state_ in the class. The state is a child of the
// screen and is destroyed with it.
ClientTableScreen::ClientTableScreen(QString branchCode_, QString loginType_, QWidget* parent)
    : QWidget(parent),
      branchCode(std::move(branchCode_)),
      loginType(std::move(loginType_)),
      state_(new ClientTableScreenState(branchCode, this)) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* root = new QVBoxLayout(this);
    views_ = new QStackedWidget(this);
    root->addWidget(views_, 1);

    // Loading.
    auto* loadingView = new QWidget;
    auto* loadingBox = new QVBoxLayout(loadingView);
    auto* spinner = new QProgressBar;
    // An equal minimum and maximum of 0 makes the bar a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(120);
    loadingBox->addWidget(spinner, 0, Qt::AlignCenter);
    views_->addWidget(loadingView);

    // Error card with Retry.
    auto* errorView = new QWidget;
    auto* errorBox = new QVBoxLayout(errorView);
    auto* card = new QFrame;
    card->setFrameShape(QFrame::StyledPanel);
    card->setMaximumWidth(420);
    auto* cardBox = new QVBoxLayout(card);
    auto* icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    errorLabel_ = new QLabel;
    // Part of this text can come from the server; as plain text, any markup in it is shown and not
    // rendered.
    errorLabel_->setTextFormat(Qt::PlainText);
    errorLabel_->setWordWrap(true);
    errorLabel_->setAlignment(Qt::AlignCenter);
    retry_ = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("Retry"));
    cardBox->addWidget(icon);
    cardBox->addWidget(errorLabel_);
    cardBox->addWidget(retry_, 0, Qt::AlignCenter);
    errorBox->addWidget(card, 0, Qt::AlignCenter);
    views_->addWidget(errorView);

    // Search, table and pager.
    auto* tableView = new QWidget;
    auto* tableBox = new QVBoxLayout(tableView);
    tableBox->setContentsMargins(0, 0, 0, 0);
    search_ = new QLineEdit;
    search_->setPlaceholderText(QStringLiteral("Search by Name"));
    search_->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::LeadingPosition);
    tableBox->addWidget(search_);
    emptyLabel_ = new QLabel(QStringLiteral("No clients found."));
    emptyLabel_->setAlignment(Qt::AlignCenter);
    tableBox->addWidget(emptyLabel_, 1);

    QList<RowColumn> columns;
    // The size is read before the append, so it is 1 just when the second title, "Name", is added.
    // That column gets 260 and the others 140.
    for (const QString& title : ClientTableColumns::titles())
        columns.append({title, columns.size() == 1 ? kNameWidth : kColumnWidth, Qt::AlignLeft});
    table_ = new RowTableView(std::move(columns));
    table_->setObjectName(QStringLiteral("ClientTable"));
    table_->setColumnsShareRoom(true);  // a window wider than the columns
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->setHeaderGradient(theme::kDeepBlue, theme::kTeal, 13);
    tableBox->addWidget(table_, 1);

    pager_ = new QWidget;
    auto* pagerBox = new QHBoxLayout(pager_);
    prev_ = new QPushButton(QStringLiteral("Prev"));
    next_ = new QPushButton(QStringLiteral("Next"));
    pagerLabel_ = new QLabel;
    pagerBox->addStretch();
    pagerBox->addWidget(prev_);
    pagerBox->addWidget(pagerLabel_);
    pagerBox->addWidget(next_);
    pagerBox->addStretch();
    tableBox->addWidget(pager_);
    views_->addWidget(tableView);

    // A click during a load or an export does nothing, because exportToExcel returns at once then.
    // The button stays hidden until the timer below sets the state's flag.
    export_ = new AnimatedGradientButton(QStringLiteral("Save as Excel"), [this] { startDetached(state_->exportToExcel()); });
    export_->hide();
    root->addWidget(export_, 0, Qt::AlignHCenter);

    // For other login types banner_ stays null, so callers of bannerAd() must allow for that.
    if (loginType == QLatin1String("Standard")) {
        banner_ = new QuenbysBannerAd;
        root->addWidget(banner_, 0, Qt::AlignHCenter);
    }

    connect(state_, &ClientTableScreenState::changed, this, &ClientTableScreen::refresh);
    connect(state_, &ClientTableScreenState::notice, this,
            [this](const QString& text, NoticeKind kind) { showCustomSnackBar(this, text, kind); });
    connect(search_, &QLineEdit::textChanged, state_, &ClientTableScreenState::onSearchChanged);
    connect(retry_, &QPushButton::clicked, state_, [this] { startDetached(state_->fetchClients()); });
    connect(prev_, &QPushButton::clicked, state_, &ClientTableScreenState::previousPage);
    connect(next_, &QPushButton::clicked, state_, &ClientTableScreenState::nextPage);
    // The signal comes only when the index really changes, so a refresh that stays on the same
    // view starts no fade.
    connect(views_, &QStackedWidget::currentChanged, this, [this] {
        // Fades the new view in.
        auto* effect = new QGraphicsOpacityEffect(views_->currentWidget());
        // The view takes ownership of the effect and deletes an earlier one. The animation is the
        // effect's child, so a fade that is still running ends with its effect.
        views_->currentWidget()->setGraphicsEffect(effect);
        auto* fade = new QPropertyAnimation(effect, "opacity", effect);
        fade->setDuration(kFadeMs);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        // The effect goes once the view is fully shown: a table drawn through an
        // opacity effect keeps a stale picture of its rows and titles (after an
        // export they stayed blank until the search was typed in).
        QWidget* view = views_->currentWidget();
        connect(fade, &QPropertyAnimation::finished, view, [view, e = QPointer<QGraphicsOpacityEffect>(effect)] {
            // Removing the effect deletes it together with the animation that is just emitting
            // finished, so this waits for the next turn of the event loop. By then a newer fade
            // may have put its own effect on the view; the comparison leaves that one in place.
            QTimer::singleShot(0, view, [view, e] {
                if (e && view->graphicsEffect() == e) view->setGraphicsEffect(nullptr);
            });
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    });

    // With the state as context, the timer is dropped if the screen closes first. Setting the flag
    // emits changed, and refresh then shows the button.
    QTimer::singleShot(gExportDelayMs, state_, [this] { state_->setShowExportButton(true); });
    // The state starts with loading true, so this first refresh shows view 0 before a request is
    // made.
    refresh();
    startDetached(state_->fetchClients());
}

int ClientTableScreen::shownView() const { return views_->currentIndex(); }

void ClientTableScreen::refresh() {
    const bool loading = state_->loading();
    // Loading goes before an error. An export sets loading too, so the table gives way to the
    // spinner while the file is written.
    views_->setCurrentIndex(loading ? 0 : state_->hasError() ? 1 : 2);
    errorLabel_->setText(state_->errorText());
    // A new load forgets the search; the field says so too.
    if (state_->searchText().isEmpty() && !search_->text().isEmpty()) {
        // Without the blocker, clear() would call onSearchChanged, which filters again and emits
        // changed, and so would enter refresh a second time from within itself.
        const QSignalBlocker block(search_);
        search_->clear();
    }
    // This looks at the whole list, not at the matches: a search that finds nobody leaves an empty
    // table and not the "No clients found." label.
    const bool none = state_->clients().empty();
    emptyLabel_->setVisible(none);
    table_->setVisible(!none);
    pager_->setVisible(!none);
    const int page = state_->currentPage();
    const int pages = state_->totalPages();
    // Pages count from 0 in the state and from 1 on screen: page 2 of 5 reads "Page 3 / 5", with
    // both buttons enabled.
    pagerLabel_->setText(QStringLiteral("Page %1 / %2").arg(page + 1).arg(pages));
    prev_->setEnabled(page >= 1);
    // Without matches there are 0 pages, and 0 < -1 is false, so Next stays disabled.
    next_->setEnabled(page < pages - 1);
    export_->setVisible(state_->showExportButton());
    // While it writes, "Save as Excel" keeps the focus and takes no keys: disabled, it
    // handed the focus to the back arrow, and the next Return left the screen.
    BusyAction::show(export_, state_->exporting(), !loading, QString());
    fillTable();
}

void ClientTableScreen::fillTable() {
    const std::vector<RawJson> page = state_->pagedFilteredData();
    const QStringList& keys = ClientTableColumns::keys();
    // The number goes on across pages: on page index 2 the count starts at 20 and the first row
    // shows 21. It numbers the matches, so a client's number can change with the search.
    int serial = state_->currentPage() * state_->pageSize();
    QList<QStringList> rows;
    rows.reserve(qsizetype(page.size()));
    for (const RawJson& client : page) {
        QStringList cells{QString::number(++serial)};
        // The serial number and the 20 keys fill the 21 titled columns in order; both lists come
        // from ClientTableColumns.
        for (const QString& key : keys) cells << client.value(key).text();
        rows.append(std::move(cells));
    }
    table_->setRows(std::move(rows));
}

}  // namespace app
