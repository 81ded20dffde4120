#include "menus/menus_widgets.h"

#include <QEasingCurve>
#include <QHash>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QCoreApplication>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QTimeLine>

#include <qcoro/qcorotimer.h>

#include "menus/menus_screen_state.h"
#include "shell/assets.h"
#include "shell/detached_task.h"
#include "shell/theme.h"
#include "ui/focus_mark.h"
#include "ui/drawn_symbols.h"
#include "ui/remote_image.h"

namespace app::dashboard {

namespace {

// The broadcast pages' bell, a colour emoji drawn once per font and pixel ratio: as the text
// of a label it was shaped again, its fallback font looked up and its glyph's PNG decoded
// each time a page was painted (after every carousel turn).
QPixmap bellPicture(const QFont& font, qreal dpr) {
    static QHash<QString, QPixmap> drawn;
    const QString key = font.key() + QLatin1Char('@') + QString::number(dpr);
    const auto found = drawn.constFind(key);
    if (found != drawn.cend()) return *found;
    const QString bell = QStringLiteral("🔔");
    const QSize size = QFontMetrics(font).size(Qt::TextSingleLine, bell);
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(QPoint(), size), Qt::AlignCenter, bell);
    p.end();
    drawn.insert(key, pm);
    return pm;
}
constexpr int kSpacing = 14;
}  // namespace

GridShape gridShapeFor(int width, int height) {
    const bool wide = width >= 600;
    const bool landscape = width > height;
    if (wide) return landscape ? GridShape{4, 1.5} : GridShape{3, 0.9};
    return landscape ? GridShape{3, 1.4} : GridShape{2, 0.8};
}

// ---------------------------------------------------------------------------

TileArea::TileArea(QWidget* parent) : QScrollArea(parent), content_(new QWidget) {
    setObjectName(QStringLiteral("TileArea"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(content_);
}

void TileArea::clear() {
    for (QWidget* t : tiles_) t->deleteLater();
    tiles_.clear();
    if (centred_) centred_->deleteLater();
    centred_ = nullptr;
}

void TileArea::setTiles(const QList<QWidget*>& tiles) {
    clear();
    tiles_ = tiles;
    for (QWidget* t : tiles_) {
        t->setParent(content_);
        t->show();
    }
    relayout();
}

void TileArea::setCentred(QWidget* widget) {
    clear();
    centred_ = widget;
    centred_->setParent(content_);
    centred_->show();
    relayout();
}

void TileArea::resizeEvent(QResizeEvent* e) {
    QScrollArea::resizeEvent(e);
    relayout();
}

void TileArea::showBar(bool shown) {
    const Qt::ScrollBarPolicy policy = shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (verticalScrollBarPolicy() != policy) setVerticalScrollBarPolicy(policy);
}

// The tiles grow with the width, so the bar is shown or hidden from the area's
// own size, never from the tiles laid out beside it: a grid too tall for the
// whole width can fit beside the bar, and the bar was shown and hidden in turn
// without end. When the grid is too tall for the whole width but fits beside the
// bar, its tiles are narrowed to the height, centred, and no bar shows.
void TileArea::relayout() {
    if (laying_) return;  // the bar shown or hidden resizes the view: laid out once, after it
    const QScopedValueRollback<bool> laying(laying_, true);
    if (centred_) {
        showBar(false);
        const int w = viewport()->width();
        content_->resize(w, viewport()->height());
        centred_->adjustSize();
        centred_->move((w - centred_->width()) / 2, (viewport()->height() - centred_->height()) / 2);
        return;
    }
    const GridShape s = shape();
    const int rows = (int(tiles_.size()) + s.columns - 1) / s.columns;
    const auto tileWidth = [&](int width) { return double(width - kSpacing * (s.columns + 1)) / s.columns; };
    const auto heightFor = [&](double tileW) { return int(kSpacing + rows * (tileW / s.aspect + kSpacing)); };
    const QRect room = contentsRect();
    const int besideBar = room.width() - verticalScrollBar()->sizeHint().width();
    const bool bar = heightFor(tileWidth(besideBar)) > room.height();
    std::optional<double> fitted;
    if (!bar && rows > 0 && heightFor(tileWidth(room.width())) > room.height())
        fitted = std::max(tileWidth(besideBar), s.aspect * ((room.height() - kSpacing) / double(rows) - kSpacing));
    showBar(bar);
    const int w = viewport()->width();
    const double tileW = fitted.value_or(tileWidth(w));
    const double tileH = tileW / s.aspect;
    const double left = fitted ? (w - s.columns * tileW - kSpacing * (s.columns - 1)) / 2 : kSpacing;
    for (int i = 0; i < tiles_.size(); ++i) {
        const int r = i / s.columns, c = i % s.columns;
        tiles_[i]->setGeometry(int(left + c * (tileW + kSpacing)), int(kSpacing + r * (tileH + kSpacing)), int(tileW),
                               int(tileH));
    }
    content_->resize(w, heightFor(tileW));
}

// ---------------------------------------------------------------------------

BroadcastPanel::BroadcastPanel(QWidget* parent)
    : QFrame(parent), view_(new QScrollArea(this)), row_(new QWidget), move_(new QTimeLine(450, this)) {
    setObjectName(QStringLiteral("BroadcastPanel"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The splash's banner: decoded once for both.
    banner_ = Assets::pixmap(QStringLiteral("assets/images/banner.png"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(8, 6, 8, 6);

    loadingStrip_ = new QWidget(this);
    auto* ls = new QHBoxLayout(loadingStrip_);
    ls->setContentsMargins(4, 4, 4, 4);
    auto* ring = new QProgressBar(loadingStrip_);
    ring->setRange(0, 0);
    ring->setTextVisible(false);
    ring->setFixedSize(18, 6);
    ls->addWidget(ring);
    auto* loadingText = new QLabel(QStringLiteral("Loading messages..."), loadingStrip_);
    loadingText->setObjectName(QStringLiteral("BroadcastLoading"));
    ls->addWidget(loadingText, 1);
    lay->addWidget(loadingStrip_);

    auto* top = new QHBoxLayout;
    view_->setObjectName(QStringLiteral("BroadcastView"));
    view_->setFrameShape(QFrame::NoFrame);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setWidgetResizable(false);
    view_->setFixedHeight(72);
    view_->setStyleSheet(QStringLiteral("background:transparent;"));
    view_->viewport()->setAutoFillBackground(false);
    row_->setAutoFillBackground(false);
    view_->setWidget(row_);
    view_->viewport()->installEventFilter(this);
    view_->installEventFilter(this);  // its focus, for the ring the cover shows in a turn
    top->addWidget(view_, 1);
    auto* dismiss = new QToolButton(this);
    dismiss->setObjectName(QStringLiteral("DismissBroadcasts"));
    dismiss->setText(QStringLiteral("✕"));
    dismiss->setToolTip(QStringLiteral("Dismiss"));
    dismiss->setAutoRaise(true);
    connect(dismiss, &QToolButton::clicked, this, &BroadcastPanel::dismissed);
    dismiss_ = dismiss;
    top->addWidget(dismiss, 0, Qt::AlignTop);
    lay->addLayout(top);

    // 25 frames a second: smooth enough for a slide this short, and each frame is a wake-up
    // of an otherwise idle program (the carousel turns every 6 s all day).
    move_->setUpdateInterval(40);
    move_->setEasingCurve(QEasingCurve::OutCubic);
    // A turn's frames move one picture of the pages across a cover laid over the
    // view (drawn in eventFilter): the pages' labels are drawn into it once, not
    // once per frame or per turn, and the pages themselves stay where they are
    // until the turn ends. The cover stays up between turns until the pages
    // change; taken down, it has no size: showing or hiding a child of a laid-out
    // widget would ask the whole screen's layout again.
    cover_ = new QWidget(this);
    cover_->setObjectName(QStringLiteral("BroadcastTurnCover"));
    cover_->setAttribute(Qt::WA_OpaquePaintEvent);
    cover_->setAttribute(Qt::WA_TransparentForMouseEvents);
    cover_->setGeometry(QRect());
    cover_->installEventFilter(this);
    connect(move_, &QTimeLine::valueChanged, this, [this](qreal v) {
        stripX_ = turnFrom_ + qRound((turnTo_ - turnFrom_) * v);
        cover_->update();
    });
    connect(move_, &QTimeLine::finished, this, [this] { endTurn(); });
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int x) {
        // The view scrolled by keys or the wheel between turns: the picture follows.
        if (coverUp_ && !turning() && x != stripX_) {
            stripX_ = x;
            cover_->update();
        }
    });
    setLoading(false);
}

void BroadcastPanel::paintEvent(QPaintEvent* e) {
    // The panel paints every pixel of itself (its rounded corners in the
    // background behind it), so a page turn repaints the panel alone and not
    // the dashboard around it. Its look is drawn once per size: a turn's
    // frames only copy it.
    const QColor behind = parentWidget() ? parentWidget()->palette().color(QPalette::Window) : theme::kFieldFill;
    const qreal dpr = devicePixelRatioF();
    if (back_.size() != size() * dpr || backBehind_ != behind) {
        back_ = QPixmap(size() * dpr);
        back_.setDevicePixelRatio(dpr);
        back_.fill(behind);
        backBehind_ = behind;
        QPainter b(&back_);
        b.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 16, 16);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, theme::kPrimary);
        g.setColorAt(1, theme::kAccent);
        b.fillPath(path, g);
        if (!banner_.isNull()) {
            b.setClipPath(path);
            b.setOpacity(0.06);
            b.drawPixmap(rect(), banner_);
        }
    }
    QPainter p(this);
    p.drawPixmap(e->rect(), back_, QRectF(QPointF(e->rect().topLeft()) * dpr, QSizeF(e->rect().size()) * dpr));
}

void BroadcastPanel::setLoading(bool loading) {
    dropCover();  // the view moves or goes: the picture over it would be out of place
    loadingStrip_->setVisible(loading);
    view_->setVisible(!loading);
    dismiss_->setVisible(!loading);
}

QStringList BroadcastPanel::pageTitles() const {
    QStringList out;
    for (QWidget* p : pages_) out << p->property("title").toString();
    return out;
}

void BroadcastPanel::setMessages(const QList<BroadcastMessage>& messages, int index) {
    for (QWidget* p : pages_) p->deleteLater();
    pages_.clear();
    for (int i = 0; i < messages.size(); ++i) {
        const QString title = messages[i].title.trimmed().isEmpty() ? QStringLiteral("Announcement") : messages[i].title.trimmed();
        auto* page = new QWidget(row_);
        page->setObjectName(QStringLiteral("BroadcastPage"));
        page->setProperty("title", title);
        page->setCursor(Qt::PointingHandCursor);
        auto* h = new QHBoxLayout(page);
        h->setContentsMargins(6, 4, 6, 4);
        auto* bell = new QLabel(page);
        bell->setObjectName(QStringLiteral("BroadcastBell"));
        bell->ensurePolished();  // the style sheet's font for the bell
        bell->setPixmap(bellPicture(bell->font(), devicePixelRatioF()));
        h->addWidget(bell);
        auto* col = new QVBoxLayout;
        col->setSpacing(2);
        auto* t = new QLabel(page);
        t->setTextFormat(Qt::PlainText);
        t->setObjectName(QStringLiteral("BroadcastTitle"));
        t->setProperty("full", title);
        auto* m = new QLabel(page);
        m->setTextFormat(Qt::PlainText);
        m->setWordWrap(true);
        m->setObjectName(QStringLiteral("BroadcastText"));
        m->setProperty("full", messages[i].message.trimmed());
        col->addWidget(t);
        col->addWidget(m);
        h->addLayout(col, 1);
        auto* chevron = new QLabel(QStringLiteral("›"), page);
        chevron->setObjectName(QStringLiteral("BroadcastChevron"));
        h->addWidget(chevron);
        page->installEventFilter(this);
        for (QWidget* child : page->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
        pages_ << page;
        page->show();
    }
    index_ = std::clamp(index, 0, std::max(0, int(pages_.size()) - 1));
    placePages();
}

void BroadcastPanel::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    placePages();
}

void BroadcastPanel::placePages() {
    // A page is 0.94 of the view's width, in the middle of a slot as wide as
    // the view: the page in view shows whole and nothing of its neighbours
    // peeks in at the edges.
    const int vw = std::max(1, view_->viewport()->width());
    const int pw = int(vw * 0.94);
    for (int i = 0; i < pages_.size(); ++i) {
        QWidget* p = pages_[i];
        p->setGeometry(i * vw + (vw - pw) / 2, 0, pw, 72);
        // The title on one line and the text on at most two, cut with an ellipsis.
        if (auto* t = p->findChild<QLabel*>(QStringLiteral("BroadcastTitle")))
            t->setText(t->fontMetrics().elidedText(t->property("full").toString(), Qt::ElideRight, pw - 60));
        if (auto* m = p->findChild<QLabel*>(QStringLiteral("BroadcastText")))
            m->setText(elideText(m->property("full").toString(), m->font(), pw - 60));
    }
    row_->resize(std::max(vw, int(pages_.size()) * vw), 72);
    move_->stop();
    dropCover();
    strip_ = QPixmap();  // the pages changed: their picture is made again at the next turn
    view_->horizontalScrollBar()->setValue(index_ * vw);
}

QString BroadcastPanel::elideText(const QString& text, const QFont& font, int width) {
    QFontMetrics fm(font);
    QStringList lines;
    QString rest = text.simplified();
    for (int line = 0; line < 2 && !rest.isEmpty(); ++line) {
        if (line == 1 || fm.horizontalAdvance(rest) <= width) {
            lines << fm.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        int cut = rest.size();
        while (cut > 1 && fm.horizontalAdvance(rest.left(cut)) > width) --cut;
        const int space = rest.lastIndexOf(QLatin1Char(' '), cut);
        if (space > 0) cut = space;
        lines << rest.left(cut);
        rest = rest.mid(cut).trimmed();
    }
    return lines.join(QLatin1Char('\n'));
}

void BroadcastPanel::animateTo(int index) {
    if (index < 0 || index >= pages_.size()) return;
    index_ = index;
    const int step = std::max(1, view_->viewport()->width());  // a page's slot
    const int from = turning() ? stripX_ : view_->horizontalScrollBar()->value();
    move_->stop();
    if (!isVisible() || from == index * step) {
        // Nothing to see moving: the page is simply there.
        dropCover();
        view_->horizontalScrollBar()->setValue(index * step);
        return;
    }
    if (!coverUp_) {
        // The pages' picture is kept from turn to turn: drawing the pages' texts
        // (the bell is a colour emoji, decoded again for every layout) is most of
        // a turn's cost.
        const qreal dpr = devicePixelRatioF();
        if (strip_.isNull() || strip_.size() != row_->size() * dpr) {
            strip_ = QPixmap(row_->size() * dpr);
            strip_.setDevicePixelRatio(dpr);
            strip_.fill(Qt::transparent);
            row_->render(&strip_, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        cover_->setGeometry(QRect(view_->viewport()->mapTo(this, QPoint()), view_->viewport()->size()));
        cover_->raise();
        // The real pages beneath are not drawn while the cover hides them: moving
        // them to the turn's end would otherwise repaint the screen under the cover.
        view_->viewport()->setUpdatesEnabled(false);
        coverUp_ = true;
    }
    stripX_ = turnFrom_ = from;
    turnTo_ = index * step;
    move_->start();
}

void BroadcastPanel::endTurn() {
    if (!coverUp_) return;
    // The cover stays over the view with the pages' picture where the turn left
    // them, so the pages' texts are not drawn again after every turn; the real
    // pages move there unseen (they take the taps and swipes).
    if (stripX_ != turnTo_) {
        stripX_ = turnTo_;
        cover_->update();
    }
    view_->horizontalScrollBar()->setValue(turnTo_);
    // The last frame is drawn as part of the turn: nothing is left for the quiet after it.
    QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
}

void BroadcastPanel::dropCover() {
    if (!coverUp_) return;
    coverUp_ = false;
    cover_->setGeometry(QRect());
    view_->viewport()->setUpdatesEnabled(true);  // the real pages are drawn again
}

bool BroadcastPanel::turning() const { return move_->state() == QTimeLine::Running; }

bool BroadcastPanel::eventFilter(QObject* obj, QEvent* ev) {
    if (ev->type() == QEvent::Paint && obj == cover_) {
        // The panel's own look under the cover, then the pages where the turn has them.
        QPainter p(cover_);
        const qreal dpr = back_.devicePixelRatio();
        if (back_.isNull())
            p.fillRect(cover_->rect(), theme::kPrimary);
        else
            p.drawPixmap(QRectF(cover_->rect()), back_,
                         QRectF(QPointF(cover_->mapTo(this, QPoint())) * dpr, QSizeF(cover_->size()) * dpr));
        if (!strip_.isNull()) p.drawPixmap(-stripX_, 0, strip_);
        // The view's focus ring lies beneath the cover: the cover shows it.
        if (view_->hasFocus() && isActiveWindow())
            focusmark::paintRing(p, QRectF(QRect(view_->pos() - cover_->pos(), view_->size())));  // both the panel's children
        return true;
    }
    if (obj == view_) {
        if ((ev->type() == QEvent::FocusIn || ev->type() == QEvent::FocusOut) && coverUp_) cover_->update();
        return QFrame::eventFilter(obj, ev);
    }
    if (ev->type() == QEvent::MouseButtonPress) {
        pressX_ = int(static_cast<QMouseEvent*>(ev)->globalPosition().x());
    } else if (ev->type() == QEvent::MouseButtonRelease && pressX_ >= 0) {
        const int dx = int(static_cast<QMouseEvent*>(ev)->globalPosition().x()) - pressX_;
        pressX_ = -1;
        if (std::abs(dx) > 30) {  // a swipe
            const int next = std::clamp(index_ + (dx < 0 ? 1 : -1), 0, int(pages_.size()) - 1);
            if (next != index_) {
                animateTo(next);
                emit pageSwiped(next);
            }
            return true;
        }
        const int i = int(pages_.indexOf(qobject_cast<QWidget*>(obj)));
        if (i >= 0) emit pageTapped(i);
        return true;
    }
    return QFrame::eventFilter(obj, ev);
}

// ---------------------------------------------------------------------------

RoundPicture::RoundPicture(QWidget* parent, Ground ground) : QLabel(parent), ground_(ground) {
    setObjectName(QStringLiteral("UserAvatar"));
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setDiameter(34);
}

void RoundPicture::setDiameter(int d) {
    diameter_ = d;
    setFixedSize(d, d);
}

void RoundPicture::paintInitial(const QString& initial) {
    showingPicture_ = false;
    setPixmap(QPixmap());
    setText(initial);
    if (ground_ == Ground::Light)
        setStyleSheet(theme::css("background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 @primary,stop:1 @accent);"
                                 "color:white;font-weight:900;border-radius:%1px;font-size:%2px;")
                          .arg(diameter_ / 2)
                          .arg(diameter_ * 2 / 5));
    else
        setStyleSheet(QStringLiteral("background:rgba(255,255,255,0.25);color:white;font-weight:900;border-radius:%1px;"
                                     "border:1px solid white;")
                          .arg(diameter_ / 2));
}

void RoundPicture::showInitial(const QString& initial) {
    ++generation_;
    url_.clear();
    failed_ = false;
    paintInitial(initial);
}

void RoundPicture::showPicture(const QString& url, const QString& initial) {
    if (url == url_) {  // loading, shown, or failed already
        if (failed_) paintInitial(initial);
        return;
    }
    url_ = url;
    failed_ = false;
    const int generation = ++generation_;
    setPixmap(QPixmap());
    setText(QStringLiteral("◌"));  // a small ring while it loads
    startDetached(load(url, initial, generation));
}

QCoro::Task<> RoundPicture::load(QString url, QString initial, int generation) {
    QPointer<RoundPicture> self(this);
    const auto image = co_await RemoteImage::fetch(url, RemoteImage::kPictureMaxBytes, RemoteImage::Keep::Fresh);
    if (!self || generation != generation_) co_return;
    if (!image) {
        failed_ = true;
        paintInitial(initial);
        co_return;
    }
    const int d = diameter_;
    QPixmap round(d, d);
    round.fill(Qt::transparent);
    QPainter p(&round);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(0, 0, d, d);
    p.setClipPath(clip);
    const QImage scaled = image->scaled(d, d, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);  // cropped to fill
    p.drawImage(QPoint((d - scaled.width()) / 2, (d - scaled.height()) / 2), scaled);
    p.end();
    setStyleSheet(QString());
    setText(QString());
    setPixmap(round);
    showingPicture_ = true;
}

// ---------------------------------------------------------------------------

ShopLogo::ShopLogo(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("ShopLogo"));
    setAlignment(Qt::AlignCenter);
    showPlaceholder(false);
}

void ShopLogo::setSide(int side) {
    if (side == side_) return;
    side_ = std::max(16, side);
    if (!image_.isNull()) setPixmap(QPixmap::fromImage(image_.scaled(side_, side_, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    else showPlaceholder(url_.has_value() && !url_->isEmpty());
}

void ShopLogo::showPlaceholder(bool broken) {
    image_ = QImage();
    setPixmap(QPixmap());
    if (broken) {
        setText(QString());
        setStyleSheet(QString());
        setPixmap(symbols::pixmap(symbols::kBrokenPicture, theme::kMuted, side_ / 2));
    } else {
        setText(QStringLiteral("🖼"));
        setStyleSheet(theme::css("background:@grey300;color:@grey600;font-size:%1px;").arg(side_ / 3));
    }
    setFixedSize(side_, side_);
}

void ShopLogo::setAddress(const std::optional<QString>& url) {
    if (url == url_) return;
    url_ = url;
    const int generation = ++generation_;
    if (!url || url->isEmpty()) {
        showPlaceholder(false);
        return;
    }
    startDetached(load(*url, generation));
}

QCoro::Task<> ShopLogo::load(QString url, int generation) {
    QPointer<ShopLogo> self(this);
    const auto image = co_await RemoteImage::fetch(url, RemoteImage::kPictureMaxBytes, RemoteImage::Keep::Fresh);
    if (!self || generation != generation_) co_return;
    if (!image) {
        showPlaceholder(true);
        co_return;
    }
    image_ = *image;
    setStyleSheet(QString());
    setText(QString());
    setFixedSize(side_, side_);
    setPixmap(QPixmap::fromImage(image_.scaled(side_, side_, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

}  // namespace app::dashboard
