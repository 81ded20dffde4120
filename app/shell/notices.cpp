#include "shell/notices.h"

#include "shell/write_check.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include "shell/theme.h"

namespace app {

namespace {
int gDisplayMs = 4000;
QPointer<NoticeHost> gRoot;

// Room kept between a card and the frame's bottom edge, its top edge, and a control.
constexpr int kBottomMargin = 24;
constexpr int kTopMargin = 12;
constexpr int kControlGap = 10;

// Something the user presses or types into: a button, or a widget Tab
// reaches. A table, list or scrolled page holds content, not one control
// (its own buttons and fields count for themselves).
bool isControl(const QWidget* w) {
    if (w->isWindow() || !w->isEnabled()) return false;
    if (qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QScrollArea*>(w)) return false;
    return qobject_cast<const QAbstractButton*>(w) || (w->focusPolicy() & Qt::TabFocus);
}

// The part of `w` the user sees, in `frame`'s coordinates: its rectangle cut
// by each of its ancestors' up to the frame (a field scrolled out of its
// page shows nothing).
QRect shownRect(const QWidget* w, const QWidget* frame) {
    QRect r = w->rect();
    for (const QWidget* p = w; p != frame; p = p->parentWidget()) {
        if (!p->parentWidget() || p->isWindow()) return {};
        r = r.translated(p->pos()) & p->parentWidget()->rect();
        if (r.isEmpty()) return {};
    }
    return r;
}

// The top for a card of `size` at `x`: the lowest at or above `from` (and not
// above `highest`) where it covers none of `controls`; when none is free, the
// one of those tried that covers the least of them.
int freeTop(const QList<QRect>& controls, int x, QSize size, int from, int highest) {
    const auto covered = [&](int y) {
        const QRect card(QPoint(x, y), size);
        qint64 area = 0;
        for (const QRect& c : controls) {
            const QRect both = c & card;
            area += qint64(both.width()) * both.height();
        }
        return area;
    };
    int best = from;
    qint64 bestArea = -1;
    for (int y = from;;) {
        const qint64 area = covered(y);
        if (area == 0) return y;
        if (bestArea < 0 || area < bestArea) {
            best = y;
            bestArea = area;
        }
        if (y <= highest) return best;
        // Every top between here and just above the highest control it
        // covers still covers that control.
        int next = y;
        const QRect card(QPoint(x, y), size);
        for (const QRect& c : controls)
            if (c.intersects(card)) next = std::min(next, c.top() - size.height());
        y = std::max(highest, next);
    }
}

QString iconFor(NoticeKind kind) {
    switch (kind) {
        case NoticeKind::success: return QStringLiteral("✔");
        case NoticeKind::warning: return QStringLiteral("!");
        case NoticeKind::help: return QStringLiteral("?");
        case NoticeKind::failure: return QStringLiteral("✖");
    }
    return {};
}

// A plain notice: the message in white on a dark strip.
class PlainNoticeCard : public QLabel {
public:
    PlainNoticeCard(const Notice& n, QWidget* parent) : QLabel(parent), text_(n.message) {
        setObjectName(QStringLiteral("PlainNotice"));
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setContentsMargins(16, 14, 16, 14);
    }
    void fitTo(int width) {
        setText(elideToLines(text_, font(), std::max(40, width - 32), 4));
        setFixedWidth(width);
        adjustSize();
    }

private:
    QString text_;
};

// The card: rounded, in the kind's colour, icon bubble, title, room for the
// close mark, message. The close mark itself stands beside the card (see
// NoticeHost::place), as the card lets every click through.
class NoticeCard : public QWidget {
public:
    NoticeCard(const Notice& n, QWidget* parent) : QWidget(parent), colour_(noticeStyle(n.kind).colour) {
        setObjectName(QStringLiteral("NoticeCard"));
        setAttribute(Qt::WA_TranslucentBackground);
        auto* outer = new QHBoxLayout(this);
        outer->setContentsMargins(14, 12, 14, 12);
        outer->setSpacing(12);
        auto* bubble = new QLabel(iconFor(n.kind), this);
        bubble->setFixedSize(34, 34);
        bubble->setAlignment(Qt::AlignCenter);
        bubble->setStyleSheet(QStringLiteral("background:%1;color:white;border-radius:17px;font-weight:bold;")
                                  .arg(colour_.darker(140).name()));
        outer->addWidget(bubble, 0, Qt::AlignTop);
        auto* col = new QVBoxLayout;
        col->setSpacing(4);
        auto* top = new QHBoxLayout;
        auto* title = new QLabel(n.title, this);
        title->setObjectName(QStringLiteral("NoticeTitle"));
        title->setTextFormat(Qt::PlainText);
        top->addWidget(title, 1);
        closeRoom_ = new QWidget(this);
        closeRoom_->setFixedSize(kCloseSize, kCloseSize);
        top->addWidget(closeRoom_, 0);
        col->addLayout(top);
        message_ = new QLabel(this);
        message_->setObjectName(QStringLiteral("NoticeMessage"));
        message_->setTextFormat(Qt::PlainText);
        message_->setWordWrap(true);
        text_ = n.message;
        col->addWidget(message_);
        outer->addLayout(col, 1);
    }
    static constexpr int kCloseSize = 24;
    // Where the close mark goes, in the card's coordinates.
    QRect closeRect() const { return QRect(closeRoom_->mapTo(this, QPoint(0, 0)), closeRoom_->size()); }
    void fitTo(int width, int windowWidth) {
        const int lines = windowWidth > 768 ? 6 : 4;
        const int textWidth = std::max(40, width - 14 * 2 - 34 - 12);
        message_->setText(elideToLines(text_, message_->font(), textWidth, lines));
        setFixedWidth(width);
        adjustSize();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour_);
        p.drawRoundedRect(rect(), 20, 20);
    }

private:
    QColor colour_;
    QLabel* message_ = nullptr;
    QWidget* closeRoom_ = nullptr;
    QString text_;
};
}  // namespace

NoticeStyle noticeStyle(NoticeKind kind) {
    switch (kind) {
        case NoticeKind::success: return {QStringLiteral("success"), QStringLiteral("Success"), theme::kNoticeSuccess};
        case NoticeKind::warning: return {QStringLiteral("warning"), QStringLiteral("Warning"), theme::kNoticeWarning};
        case NoticeKind::help: return {QStringLiteral("help"), QStringLiteral("Help"), theme::kNoticeHelp};
        case NoticeKind::failure: break;
    }
    return {QStringLiteral("failure"), QStringLiteral("Error"), theme::kCrimson};
}

NoticeHost::NoticeHost(QWidget* frame) : QWidget(frame) {
    setObjectName(QStringLiteral("NoticeHost"));
    // A notice never takes the clicks of what it floats over: they pass
    // through the card to the button below. Only the close mark, a button of
    // the frame laid over the card's corner, takes its own click.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setAttribute(Qt::WA_NoSystemBackground);
    close_ = new QToolButton(frame);
    close_->setObjectName(QStringLiteral("NoticeClose"));
    close_->setText(QStringLiteral("✕"));
    close_->setAutoRaise(true);
    close_->setFocusPolicy(Qt::NoFocus);
    close_->hide();
    connect(close_, &QToolButton::clicked, this, [this] { dismissCurrent(); });
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &NoticeHost::dismissCurrent);
    frame->installEventFilter(this);
    hide();
}

int NoticeHost::displayMs() { return gDisplayMs; }
void NoticeHost::setDisplayMsForTesting(int ms) { gDisplayMs = ms; }

void NoticeHost::setRoot(NoticeHost* host) { gRoot = host; }

NoticeHost* NoticeHost::forWidget(const QWidget* w) {
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (auto* host = p->findChild<NoticeHost*>(QString(), Qt::FindDirectChildrenOnly)) return host;
    }
    return gRoot.data();
}

void NoticeHost::post(const Notice& notice) {
    history_.append(notice);
    // A check's passing notice ("Checking…") says only that an outcome is on
    // its way: the next notice takes its place at once, queued or shown.
    queue_.removeIf([](const Notice& n) { return WriteCheck::passing(n.message); });
    queue_.append(notice);
    emit posted(notice.message);
    if (!current_)
        showNext();
    else if (WriteCheck::passing(current_->message))
        dismissCurrent();
}

void NoticeHost::showNext() {
    if (card_) {
        card_->deleteLater();
        card_ = nullptr;
    }
    current_.reset();
    close_->hide();
    // A notice of a screen the user has left stays with it.
    while (!queue_.isEmpty() && queue_.first().owned && !(queue_.first().from && queue_.first().from->isVisible()))
        queue_.removeFirst();
    if (queue_.isEmpty()) {
        qApp->removeEventFilter(this);
        hide();
        return;
    }
    current_ = queue_.takeFirst();
    theme::ensureStyleSheet();
    if (current_->plain)
        card_ = new PlainNoticeCard(*current_, this);
    else
        card_ = new NoticeCard(*current_, this);
    place();
    show();
    raise();
    card_->show();
    // While it shows, a control that appears, moves or grows under the card
    // moves it (the next screen, a button shown after a load, a page scrolled).
    qApp->installEventFilter(this);
    close_->setVisible(!current_->plain);
    close_->raise();
    timer_->start(gDisplayMs);
    emit noticeShown(current_->title, current_->message, current_->kind);
}

void NoticeHost::dismissCurrent() {
    timer_->stop();
    showNext();
}

void NoticeHost::clear() {
    queue_.clear();
    dismissCurrent();
}

void NoticeHost::place() {
    placePending_ = false;
    QWidget* frame = parentWidget();
    if (!frame || !card_) return;
    const int fw = frame->width();
    const int width = std::min(560, std::max(200, fw - 32));
    if (current_ && current_->plain)
        static_cast<PlainNoticeCard*>(card_)->fitTo(width);
    else
        static_cast<NoticeCard*>(card_)->fitTo(width, fw);
    const int h = card_->height();
    const int x = (fw - width) / 2;
    // At the bottom, in the middle; above the controls it would cover there.
    const int bottom = std::max(0, frame->height() - h - kBottomMargin);
    const int y = freeTop(controlsInView(), x, QSize(width, h), bottom, std::min(bottom, kTopMargin));
    setGeometry(x, y, width, h);
    card_->move(0, 0);
    if (current_ && !current_->plain)
        close_->setGeometry(static_cast<NoticeCard*>(card_)->closeRect().translated(pos()));
}

void NoticeHost::placeSoon() {
    if (placePending_) return;
    placePending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (placePending_) place();
        },
        Qt::QueuedConnection);
}

QList<QRect> NoticeHost::controlsInView() const {
    QWidget* frame = parentWidget();
    QList<QRect> out;
    // The frame's layers from the top down (overlays over the screens), down
    // to the first that covers the whole frame: what lies beneath is hidden.
    const QObjectList& layers = frame->children();
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        auto* layer = qobject_cast<QWidget*>(*it);
        if (!layer || layer == this || layer == close_ || layer->isWindow() || !layer->isVisible()) continue;
        QList<QWidget*> controls;
        QSet<const QWidget*> holders;
        QList<QWidget*> all = layer->findChildren<QWidget*>();
        all.prepend(layer);
        for (QWidget* w : all) {
            if (!w->isVisible() || !isControl(w)) continue;
            controls.append(w);
            // A control that holds controls Tab reaches (a card, a page) is
            // only their holder.
            if (w->focusPolicy() & Qt::TabFocus)
                for (const QWidget* p = w->parentWidget(); p && p != frame; p = p->parentWidget()) holders.insert(p);
        }
        for (QWidget* w : controls) {
            if (holders.contains(w)) continue;
            const QRect r = shownRect(w, frame);
            if (!r.isEmpty()) out.append(r.adjusted(-kControlGap, -kControlGap, kControlGap, kControlGap));
        }
        if (layer->geometry().contains(frame->rect())) break;
    }
    return out;
}

bool NoticeHost::event(QEvent* ev) {
    // Raised over an overlay: the close mark goes on top with the card.
    if (ev->type() == QEvent::ZOrderChange && close_) close_->raise();
    return QWidget::event(ev);
}

bool NoticeHost::eventFilter(QObject* obj, QEvent* ev) {
    if (obj == parentWidget() && ev->type() == QEvent::Resize) {
        place();
    } else if (card_ && obj->isWidgetType()) {
        switch (ev->type()) {
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::EnabledChange: {
                auto* w = static_cast<QWidget*>(obj);
                if (w != this && w != close_ && !isAncestorOf(w) && parentWidget()->isAncestorOf(w)) placeSoon();
                break;
            }
            default: break;
        }
    }
    return QWidget::eventFilter(obj, ev);
}

void showCustomSnackBar(const QWidget* context, const QString& message, NoticeKind type) {
    NoticeHost* host = NoticeHost::forWidget(context);
    if (!host) return;
    Notice notice{noticeStyle(type).title, message, type};
    notice.from = context;
    notice.owned = context != nullptr;
    host->post(notice);
}

void showPlainNotice(const QWidget* context, const QString& message) {
    NoticeHost* host = NoticeHost::forWidget(context);
    if (!host) return;
    Notice notice;
    notice.message = message;
    notice.plain = true;
    notice.from = context;
    notice.owned = context != nullptr;
    host->post(notice);
}

QString elideToLines(const QString& fullText, const QFont& font, int width, int maxLines) {
    // No glyph is narrower than a pixel, so the shown lines hold at most
    // `width` characters each: laying out more (a server's 10 MB refusal)
    // would only freeze the window.
    const qsizetype shown = qsizetype(std::max(1, maxLines)) * (std::max(1, width) + 1);
    const bool cut = fullText.size() > shown;
    const QString text = cut ? fullText.left(shown) : fullText;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QString out;
    int lines = 0;
    const QFontMetrics fm(font);
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        ++lines;
        const QString piece = text.mid(line.textStart(), line.textLength());
        if (lines == maxLines && line.textStart() + line.textLength() < text.size()) {
            out += fm.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        out += piece;
    }
    layout.endLayout();
    if (cut && !out.endsWith(QChar(0x2026))) out += QChar(0x2026);
    return out;
}

}  // namespace app
