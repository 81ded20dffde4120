#pragma once
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/api_client.h"
#include "shell/json_text.h"
#include "shell/user_context.h"

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace app {

class NotificationsScreen;

// The shop's unread notifications: loading, marking read, and what a tap opens.
class NotificationsScreenState : public QObject {
    Q_OBJECT
public:
    static inline const QString kListPath =
        QStringLiteral("/applications/bookingapi/notification/fetch_unread_notifications.php");
    static inline const QString kMarkReadPath =
        QStringLiteral("/applications/bookingapi/notification/mark_notification_read.php");

    NotificationsScreenState(UserContext context, NotificationsScreen* screen);

    bool loading() const { return loading_; }
    const QList<RawJson>& notifications() const { return notifications_; }
    // Why the last load could not read the list ("" after a list was read).
    const QString& error() const { return error_; }
    // The cards shown at most; the list says how many more are unread.
    static constexpr int kShownCards = 200;
    bool isMarking(const QString& id) const { return marking_.contains(id); }

    QCoro::Task<> fetchNotifications();
    // A tap on a row: marks it read (when it has an id), then opens its booking.
    QCoro::Task<> openNotification(RawJson notification);

    // A record's values as the list reads them.
    static QString textOf(const RawJson& n, QStringView key);
    // `noti_type`, else `type`; nothing when both are absent.
    static std::optional<QString> kindOf(const RawJson& n);

    static QString _formatTimestamp(const RawJson& createdAt);
    static QString _formatTimestamp(const RawJson& createdAt, const QDateTime& now);
    // The kind's icon name and colour (compared after lower-casing).
    static QString _typeIcon(const std::optional<QString>& kind);
    static QColor _typeColor(const std::optional<QString>& kind);
    // The kind chip: upper-cased, "_" as a space.
    static QString kindChip(const QString& kind);

    static void setLimitsForTesting(std::chrono::milliseconds list, std::chrono::milliseconds markRead);

    // An answer's list read off the UI thread: the rows, or why there are none to show.
    struct ListRead {
        QList<RawJson> rows;
        QString failure;  // for the log
        bool read = false;
    };
    static ListRead readAnswer(const QByteArray& body);

signals:
    void changed();
    // A notification of a booking was opened (and marked read): its screen
    // shows the booking.
    void bookingOpened(QString bookingNo);

private:
    static FormFields listFields(const QString& branchCode);
    // After a lost mark-read: the unread list, read again, no longer holds the notification
    // (none when it could not be read). Holds nothing of the screen.
    static QCoro::Task<std::optional<bool>> markedRead(FormFields listFields, QString notifId);

    UserContext ctx_;
    QPointer<NotificationsScreen> screen_;
    bool loading_ = true;
    QList<RawJson> notifications_;
    QString error_;
    QSet<QString> marking_;
    int generation_ = 0;
};

// The notification list, opened by the dashboard's bell and by the router.
class NotificationsScreen : public QWidget {
    Q_OBJECT
public:
    NotificationsScreen(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent = nullptr);

    const UserContext& context() const { return ctx_; }
    NotificationsScreenState* state() const { return state_; }
    // The rows shown, in order (tests tap them).
    QList<QWidget*> rows() const { return rows_; }

    // The cards made in the list's first turn; the rest come a few a turn as the list nears its
    // end in view (scrolled, or tabbed to its last card), up to kShownCards.
    static constexpr int kFirstCards = 12, kCardsPerTurn = 6;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void render();
    QWidget* buildRow(const RawJson& n);
    // Shows each card's busy mark while its notification is being marked read.
    void showMarking(QWidget* row);
    // Makes the next cards when fewer than a page of them lies below the view (one turn from now).
    void fillSoon();
    void fill();

    UserContext ctx_;
    NotificationsScreenState* state_;
    QStackedWidget* pages_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* listHolder_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    QLabel* errorText_ = nullptr;
    QPointer<QLabel> more_;  // "Showing 200 of ..." under the cards
    QList<QWidget*> rows_;
    QList<RawJson> rowRecords_;  // what each card of rows_ shows
    int wanted_ = 0;             // the cards the list shows when scrolled to its end
    bool fillQueued_ = false;
};

}  // namespace app
