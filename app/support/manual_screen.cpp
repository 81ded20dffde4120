/*
 * Shows the manual as a column of page pictures and marks the search matches on them.
 * ManualScreenState holds the document, the matches and the search mode; this code passes user
 * input to it and redraws on its signals. changed runs refresh() for the bars and the spinner,
 * loaded starts showDocument(), and currentMatchChanged runs showCurrentMatch(), which shares the
 * matches out to the pages and scrolls. pages_ is indexed by page number from 0, the number a
 * PdfHit carries too, so its order must stay that of the document.
 */
#include "support/manual_screen.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/detached_task.h"
#include "shell/notices.h"
#include "support/manual_screen_state.h"
#include "ui/busy_view.h"
#include "ui/drawn_symbols.h"
#include "shell/theme.h"

namespace app {

namespace {
constexpr int kPageWidth = 820;  // pixels a page is drawn wide
constexpr double kPointsWide = 595.0;  // an A4 page in points, for the scale before a page is known
}  // namespace

ManualPageView::ManualPageView(const QImage& image, double scale, QWidget* parent)
    : QWidget(parent), image_(image), scale_(scale) {
    setObjectName(QStringLiteral("ManualPage"));
    // Widget and picture have the same size, so paintEvent() draws from 0, 0 without scaling and
    // toPixels() fits both.
    setFixedSize(image.size());
}

// Replaces the earlier marks as a whole; an empty list with -1 wipes the page.
void ManualPageView::setMarks(const QList<QRectF>& boxes, int current) {
    marks_ = boxes;
    current_ = current;
    update();
}

// Scales from page points and rounds outwards to whole pixels, so no part of the match is cut off.
// At a scale of 820 / 595 the box 100, 200, 50 x 12 becomes 137, 275, 70 x 18.
QRect ManualPageView::toPixels(const QRectF& box) const {
    return QRectF(box.x() * scale_, box.y() * scale_, box.width() * scale_, box.height() * scale_).toAlignedRect();
}

void ManualPageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, image_);
    p.setPen(Qt::NoPen);
    // The marks come after the picture, which would cover them otherwise. With current_ at -1 no
    // index is equal to it and the page has no current mark.
    for (int i = 0; i < marks_.size(); ++i) {
        p.setBrush(i == current_ ? theme::kMatchCurrent : theme::kMatchOther);
        // One more pixel on each side keeps the mark clear of the letters: 70 x 18 is drawn as 72
        // x 20.
        p.drawRect(toPixels(marks_[i]).adjusted(-1, -1, 1, 1));
    }
}

ManualScreen::ManualScreen(QWidget* parent)
    : AreaFrame(UserContext{}, QStringLiteral("User Manual"), parent), state_(new ManualScreenState(this)) {
    setObjectName(QStringLiteral("ManualScreen"));
    setBackAction(Back::Pop);
    setAdvert(Advert::Always);
    _buildSearchField();

    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("ManualViewer"));
    auto* col = new QVBoxLayout(holder);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    body_ = new QStackedWidget(holder);
    viewer_ = new QScrollArea(body_);
    viewer_->setObjectName(QStringLiteral("ManualPages"));
    viewer_->setWidgetResizable(true);
    viewer_->setFrameShape(QFrame::NoFrame);
    pageColumn_ = new QWidget;
    pageColumn_->setObjectName(QStringLiteral("ManualPageColumn"));
    auto* pc = new QVBoxLayout(pageColumn_);
    pc->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    pc->setSpacing(12);
    // The column had no parent until now; the scroll area takes ownership of it, and with it of
    // the pages added later.
    viewer_->setWidget(pageColumn_);
    body_->addWidget(viewer_);
    spinner_ = busyView(body_, 160, QStringLiteral("ManualSpinner"));
    body_->addWidget(spinner_);
    col->addWidget(body_, 1);

    matchBar_ = new QFrame(holder);
    matchBar_->setObjectName(QStringLiteral("ManualMatchBar"));
    auto* ml = new QHBoxLayout(matchBar_);
    counter_ = new QLabel(matchBar_);
    counter_->setObjectName(QStringLiteral("ManualCounter"));
    counter_->setTextFormat(Qt::PlainText);
    ml->addWidget(counter_, 1);
    previous_ = new QToolButton(matchBar_);
    previous_->setObjectName(QStringLiteral("ManualPrevious"));
    previous_->setText(QStringLiteral("▲"));
    previous_->setToolTip(QStringLiteral("Previous"));
    previous_->setAccessibleName(QStringLiteral("Previous"));
    next_ = new QToolButton(matchBar_);
    next_->setObjectName(QStringLiteral("ManualNext"));
    next_->setText(QStringLiteral("▼"));
    next_->setToolTip(QStringLiteral("Next"));
    next_->setAccessibleName(QStringLiteral("Next"));
    ml->addWidget(previous_);
    ml->addWidget(next_);
    col->addWidget(matchBar_);
    setBody(holder);

    // The buttons change only the state. Its signals bring the new counter, marks and scroll
    // position back here.
    connect(previous_, &QToolButton::clicked, state_, &ManualScreenState::previousMatch);
    connect(next_, &QToolButton::clicked, state_, &ManualScreenState::nextMatch);
    connect(state_, &ManualScreenState::changed, this, &ManualScreen::refresh);
    connect(state_, &ManualScreenState::currentMatchChanged, this, &ManualScreen::showCurrentMatch);
    // showDocument() only appends to pages_, so it counts on running once, with the list still
    // empty.
    connect(state_, &ManualScreenState::loaded, this, [this] { startDetached(showDocument()); });
    connect(state_, &ManualScreenState::loadFailed, this,
            [this] { showPlainNotice(this, ManualScreenState::kFailedText); });
    // The state starts out as loading, so this first refresh() shows the spinner. The load starts
    // after all the connections are made, so none of its signals can be missed.
    refresh();
    startDetached(state_->load());
}

void ManualScreen::_buildSearchField() {
    searchField_ = new QLineEdit(this);
    searchField_->setObjectName(QStringLiteral("ManualSearchField"));
    searchField_->setAccessibleName(QStringLiteral("Search in manual"));
    searchField_->setPlaceholderText(QStringLiteral("Search in manual..."));
    // The filter sees Escape, Up and Down before the line edit handles them itself.
    searchField_->installEventFilter(this);
    searchField_->hide();
    actions()->addWidget(searchField_, 1);
    searchButton_ = new QToolButton(this);
    searchButton_->setObjectName(QStringLiteral("ManualSearchButton"));
    searchButton_->setAutoRaise(true);
    searchButton_->setProperty("look", "barAction");
    // The magnifier is drawn, white on the bar like the back arrow; the close mark is text.
    searchButton_->setIcon(QIcon(symbols::pixmap(symbols::kSearch, Qt::white, 48)));
    searchButton_->setIconSize(QSize(24, 24));
    actions()->addWidget(searchButton_);
    connect(searchField_, &QLineEdit::returnPressed, this, [this] { startDetached(state_->_startSearch(searchField_->text())); });
    // One button serves both ways; the state decides at the click, and refresh() changes its look
    // to match.
    connect(searchButton_, &QToolButton::clicked, this, [this] {
        if (state_->searching())
            _clearSearch();
        else
            openSearch();
    });
}

// When the search is closed, setSearching() emits changed and refresh() shows the field before the
// focus is set. When it is already open, no signal comes and only the focus moves back to the
// field.
void ManualScreen::openSearch() {
    state_->setSearching(true);
    searchField_->setFocus(Qt::ShortcutFocusReason);
}

void ManualScreen::_clearSearch() {
    // Focus is given up while the field is still visible. Hiding a focused widget makes Qt pass
    // the focus on to another one.
    if (QWidget* f = focusWidget(); f && isAncestorOf(f)) f->clearFocus();
    searchField_->clear();
    // This emits changed, so refresh() hides the field and wipes the marks.
    state_->_clearSearch();
}

// Brings the bars, the spinner and the counter in line with the state; it can run any number of
// times.
void ManualScreen::refresh() {
    const bool searching = state_->searching();
    setTitle(searching ? QString() : QStringLiteral("User Manual"));
    searchField_->setVisible(searching);
    searchButton_->setText(searching ? QStringLiteral("✕") : symbols::kSearch);
    searchButton_->setToolButtonStyle(searching ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    searchButton_->setToolTip(searching ? QStringLiteral("Close search") : QStringLiteral("Search"));
    searchButton_->setAccessibleName(searchButton_->toolTip());
    // Loading also ends when the download fails, and then the page column is shown empty.
    body_->setCurrentWidget(state_->loading() ? spinner_ : static_cast<QWidget*>(viewer_));
    matchBar_->setVisible(state_->hasMatches());
    counter_->setText(state_->counterText());
    // Clearing a search emits no currentMatchChanged, so the old marks are wiped here. Setting
    // marks is left to showCurrentMatch().
    if (!state_->hasMatches())
        for (ManualPageView* page : pages_) page->setMarks({}, -1);
}

QCoro::Task<> ManualScreen::showDocument() {
    // The screen can be closed while a page is being drawn. The guard is checked after each
    // co_await, before any member is used again.
    QPointer<ManualScreen> self(this);
    const QString file = state_->document();
    for (int i = 0; i < state_->pageCount(); ++i) {
        // Drawn at its own size first, the page tells its width in points,
        // which places the matches on the larger picture.
        const Outcome<QImage> natural = co_await PdfViewer::renderPage(file, i, 0);
        if (!self) co_return;
        const double points = natural && natural.value().width() > 0 ? natural.value().width() : kPointsWide;
        const Outcome<QImage> image = co_await PdfViewer::renderPage(file, i, kPageWidth);
        if (!self) co_return;
        QImage shown = image ? image.value() : QImage();
        // A page that can't be drawn still gets a white sheet of 820 x 1159 pixels. Leaving it out
        // would shift the later pages, and their matches would be marked on the wrong ones.
        if (shown.isNull()) {
            shown = QImage(kPageWidth, int(kPageWidth * 1.414), QImage::Format_RGB32);
            shown.fill(Qt::white);
        }
        auto* page = new ManualPageView(shown, double(kPageWidth) / points, pageColumn_);
        page->setObjectName(QStringLiteral("ManualPage%1").arg(i + 1));
        pageColumn_->layout()->addWidget(page);
        pages_ << page;
    }
    // A search can finish while pages are still being drawn; this call marks its matches on the
    // pages added since.
    showCurrentMatch();
}

void ManualScreen::showCurrentMatch() {
    const QList<PdfHit>& hits = state_->matches();
    // position() counts from 1 and is 0 without matches, so current is -1 then and equals no index
    // below.
    const int current = state_->position() - 1;
    for (int p = 0; p < pages_.size(); ++p) {
        QList<QRectF> boxes;
        int currentHere = -1;
        for (int i = 0; i < hits.size(); ++i) {
            if (hits[i].page != p) continue;
            // The index in the whole list becomes one in this page's list. With hits on pages 0, 0
            // and 2 and current at 1, page 0 gets two boxes and currentHere 1, and page 2 gets one
            // box and -1.
            if (i == current) currentHere = int(boxes.size());
            boxes << hits[i].box;
        }
        pages_[p]->setMarks(boxes, currentHere);
    }
    // The page of the current match may not have been added yet; then nothing scrolls.
    if (current >= 0 && current < hits.size() && hits[current].page < pages_.size()) {
        ManualPageView* page = pages_[hits[current].page];
        const QRect box = page->toPixels(hits[current].box);
        // The box is relative to its page and the scroll area wants column coordinates, so the
        // page's position is added. The margin of a third of the height keeps text around the
        // match in view.
        viewer_->ensureVisible(page->x() + box.center().x(), page->y() + box.center().y(), 40, viewer_->height() / 3);
    }
}

void ManualScreen::keyPressEvent(QKeyEvent* e) {
    if (e->matches(QKeySequence::Find)) {
        openSearch();
        return;
    }
    AreaFrame::keyPressEvent(e);
}

bool ManualScreen::eventFilter(QObject* obj, QEvent* ev) {
    if (obj == searchField_ && ev->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(ev);
        if (k->key() == Qt::Key_Escape) {
            _clearSearch();
            // Returning true keeps the key from the field and ends its handling here.
            return true;
        }
        // Down and Up step through the matches without leaving the field.
        if (k->key() == Qt::Key_Down || k->key() == Qt::Key_Up) {
            k->key() == Qt::Key_Down ? state_->nextMatch() : state_->previousMatch();
            return true;
        }
    }
    return AreaFrame::eventFilter(obj, ev);
}

}  // namespace app
