#include "shell/notices.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include "shell/theme.h"

namespace app {

namespace {
int gDisplayMs = 4000;
QPointer<NoticeHost> gRoot;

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
    queue_.append(notice);
    emit posted(notice.message);
    if (!current_) showNext();
}

void NoticeHost::showNext() {
    if (card_) {
        card_->deleteLater();
        card_ = nullptr;
    }
    current_.reset();
    close_->hide();
    if (queue_.isEmpty()) {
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
    QWidget* frame = parentWidget();
    if (!frame || !card_) return;
    const int fw = frame->width();
    const int width = std::min(560, std::max(200, fw - 32));
    if (current_ && current_->plain)
        static_cast<PlainNoticeCard*>(card_)->fitTo(width);
    else
        static_cast<NoticeCard*>(card_)->fitTo(width, fw);
    const int h = card_->height();
    setGeometry((fw - width) / 2, std::max(0, frame->height() - h - 24), width, h);
    card_->move(0, 0);
    if (current_ && !current_->plain)
        close_->setGeometry(static_cast<NoticeCard*>(card_)->closeRect().translated(pos()));
}

bool NoticeHost::event(QEvent* ev) {
    // Raised over an overlay: the close mark goes on top with the card.
    if (ev->type() == QEvent::ZOrderChange && close_) close_->raise();
    return QWidget::event(ev);
}

bool NoticeHost::eventFilter(QObject* obj, QEvent* ev) {
    if (obj == parentWidget() && ev->type() == QEvent::Resize) place();
    return QWidget::eventFilter(obj, ev);
}

void showCustomSnackBar(const QWidget* context, const QString& message, NoticeKind type) {
    NoticeHost* host = NoticeHost::forWidget(context);
    if (!host) return;
    host->post(Notice{noticeStyle(type).title, message, type});
}

void showPlainNotice(const QWidget* context, const QString& message) {
    NoticeHost* host = NoticeHost::forWidget(context);
    if (!host) return;
    Notice notice;
    notice.message = message;
    notice.plain = true;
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
