#pragma once
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QTimer;
class QLabel;
class QToolButton;

namespace app {

enum class NoticeKind { success, warning, help, failure };

struct NoticeStyle {
    QString word;
    QString title;
    QColor colour;
};
NoticeStyle noticeStyle(NoticeKind kind);

struct Notice {
    QString title;
    QString message;
    NoticeKind kind = NoticeKind::failure;
    // A plain notice: the message alone on a dark strip, no title or colour of a kind.
    bool plain = false;
    // The widget that posted it, where known: a notice still queued when that
    // widget has gone or is hidden (its screen left or covered) is dropped,
    // so it never shows over the next screen.
    QPointer<const QWidget> from;
    bool owned = false;
};

// The notice area of an application frame: shows one floating notice card
// at a time, each for its display time, and queues the rest. It outlives the
// screens that post to it. A card stands at the bottom, in the middle, unless
// it would cover a control of what it floats over (a button, a field); then
// it stands in the lowest free room above, and follows the screen's changes
// while it shows.
class NoticeHost : public QWidget {
    Q_OBJECT
public:
    explicit NoticeHost(QWidget* frame);

    void post(const Notice& notice);
    // Hides the visible notice at once and shows the next one.
    void dismissCurrent();
    // Drops the visible and queued notices (the label sheet replaces the current notice).
    void clear();

    const Notice* current() const { return current_ ? &*current_ : nullptr; }
    int queued() const { return queue_.size(); }
    // Every notice posted so far, in order (diagnostics and tests).
    const QList<Notice>& history() const { return history_; }

    static int displayMs();
    static void setDisplayMsForTesting(int ms);

    // The host of the application frame that holds `w`, else the root one.
    static NoticeHost* forWidget(const QWidget* w);
    static void setRoot(NoticeHost* host);

signals:
    void noticeShown(const QString& title, const QString& message, app::NoticeKind kind);
    // Emitted at once by post(), before the notice is queued for showing.
    void posted(const QString& message);

protected:
    bool event(QEvent* ev) override;
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void showNext();
    void place();
    // Places the card again on a later turn (once), after the screen changed.
    void placeSoon();
    // Where the controls the card must not cover stand, in the frame.
    QList<QRect> controlsInView() const;

    QList<Notice> queue_;
    std::optional<Notice> current_;
    QList<Notice> history_;
    QWidget* card_ = nullptr;
    QTimer* timer_ = nullptr;
    QToolButton* close_ = nullptr;
    bool placePending_ = false;
};

// Shows a notice on the application frame of `context`; returns at once.
void showCustomSnackBar(const QWidget* context, const QString& message, NoticeKind type = NoticeKind::failure);

// Shows a plain notice (the message alone on a dark strip) on the application
// frame of `context` for the host's display time (4 s); returns at once.
void showPlainNotice(const QWidget* context, const QString& message);

// Cuts plain text to at most `maxLines` lines of `width` pixels, ending with "…".
QString elideToLines(const QString& text, const QFont& font, int width, int maxLines);

}  // namespace app
