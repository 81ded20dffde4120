#pragma once
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTime>
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/api_client.h"
#include "shell/notices.h"
#include "shell/safe_net.h"
#include "shell/write_check.h"
#include "ui/modal_overlay.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace app {

class OfflineBanner;
class SettingsErrorPanel;

// The broadcast messages the customers' booking app shows: the list, and
// the form that creates one or, while editing, updates one (`id` sent).
class BroadcastMessageSettingsScreenState : public QObject {
    Q_OBJECT
public:
    BroadcastMessageSettingsScreenState(QString userId, QString branchCode, QObject* parent = nullptr);

    // "yyyy-MM-dd HH:mm:ss", as sent.
    static QString fmtDtApi(const QDateTime& t);
    // "dd-MM-yyyy hh:mm AM"; the text as received when it does not parse.
    static QString fmtServerDtUi(const QString& text);
    static QString fmtDateUi(const std::optional<QDateTime>& t);  // "Select date" when unset
    static QString fmtTimeUi(const std::optional<QDateTime>& t);  // "Select time" when unset
    // A server date-time ("yyyy-MM-dd HH:mm:ss" or ISO), local unless it names a zone.
    static std::optional<QDateTime> parseServerDateTime(const QString& text);
    // The first failed check's text, or none when the form may be sent.
    static std::optional<QString> validate(const QString& message, const std::optional<QDateTime>& start,
                                           const std::optional<QDateTime>& end);

    // The form.
    QString title;
    QString message;
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    bool active = true;
    bool expanded = true;
    QString editingId;
    bool isEditing() const { return !editingId.trimmed().isEmpty(); }

    const QList<QJsonObject>& items() const { return items_; }
    bool listLoading() const { return listLoading_; }
    bool saving() const { return saving_; }
    bool deleting(const QString& id) const { return deleting_.contains(id); }
    bool isOffline() const { return spell_.isOffline; }
    QString listError() const { return listError_; }
    bool hasListError() const { return !listError_.trimmed().isEmpty(); }

    QCoro::Task<> fetchBroadcasts();
    QCoro::Task<> saveOrUpdateBroadcast();
    QCoro::Task<> deleteBroadcast(QString id);
    // Loads the entry into the form; false (with a warning) when its dates do not parse.
    bool startEditing(int index);
    void clearEditingAndResetForm();

signals:
    void changed();
    // The form's values were replaced (the screen shows them).
    void formReset();
    void noticeWanted(const app::Notice& notice);

private:
    void notify(const QString& text, NoticeKind kind) { emit noticeWanted({QString(), text, kind}); }
    // How many of `items` hold what `sent` holds (the one it edits, when it has an id).
    static int matchingBroadcasts(const QList<QJsonObject>& items, const FormFields& sent);
    // The checks of a lost answer hold their own data and touch no state: they may run after the
    // screen has closed, and their failed reads stay quiet.
    // The broadcasts as the server lists them now; none without a usable answer.
    static QCoro::Task<std::optional<QList<QJsonObject>>> readBroadcasts(QString branchCode);
    // After a lost answer: the list read again shows the save (none when it could not be read).
    static QCoro::Task<std::optional<bool>> broadcastStored(QString branchCode, FormFields sent, int before);
    // After a lost answer to a delete: the list read again no longer holds `id`.
    static QCoro::Task<std::optional<bool>> broadcastGone(QString branchCode, QString id);

    QString userId_;
    QString branchCode_;
    QList<QJsonObject> items_;
    // The list shown came from a read that succeeded (a new broadcast's check compares with it).
    bool listRead_ = false;
    bool listLoading_ = false;
    bool saving_ = false;
    QSet<QString> deleting_;  // entries whose delete is under way or being checked
    QString listError_;
    OfflineSpell spell_;
};

// The "Broadcast" tab.
class BroadcastMessageSettingsScreen : public QWidget {
    Q_OBJECT
public:
    BroadcastMessageSettingsScreen(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr);

    BroadcastMessageSettingsScreenState* state() const { return state_; }
    QLineEdit* titleField() const { return title_; }
    QPlainTextEdit* messageField() const { return message_; }
    QPushButton* startButton() const { return startButton_; }
    QPushButton* endButton() const { return endButton_; }
    QCheckBox* activeSwitch() const { return active_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The list entry of a broadcast id (nullptr when not listed).
    QWidget* entry(const QString& id) const;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QCoro::Task<> pickDateTime(bool isStart);
    QCoro::Task<> askDelete(QString id);
    void showForm();
    void rebuildList();
    void refresh();

    BroadcastMessageSettingsScreenState* state_;
    OfflineBanner* banner_ = nullptr;
    QPushButton* header_ = nullptr;
    QLabel* editingBadge_ = nullptr;
    QWidget* content_ = nullptr;
    QLineEdit* title_ = nullptr;
    QPlainTextEdit* message_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* endButton_ = nullptr;
    QCheckBox* active_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QStackedWidget* listArea_ = nullptr;
    QLabel* statusText_ = nullptr;
    QToolButton* listRefresh_ = nullptr;
    QWidget* progress_ = nullptr;
    QWidget* emptyHint_ = nullptr;
    QVBoxLayout* entries_ = nullptr;
    QList<QPointer<QWidget>> entryWidgets_;
    bool picking_ = false;
};

}  // namespace app
