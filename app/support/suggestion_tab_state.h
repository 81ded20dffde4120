#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "shell/notices.h"
#include "shell/safe_net.h"

class QWidget;

namespace app {

// The suggestion book's state: the greeting's user name, the form's values,
// the send request and the offline state. Notices go to the tab that owns it.
class SuggestionTabState : public QObject {
    Q_OBJECT
public:
    static inline const QString kLoading = QStringLiteral("Loading...");
    static inline const QString kDefaultSubject = QStringLiteral("Suggestion");
    static inline const QStringList kPriorities = {QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High")};
    static constexpr int kMaxSubject = 150;
    static constexpr int kMaxSuggestion = 500;

    SuggestionTabState(QString userId, QString branchCode, QWidget* tab);

    // The filter of server messages: the common words but "stack trace".
    static const FailureProfile& profile();

    QCoro::Task<> fetchUserDetails();
    QCoro::Task<> sendSuggestion();

    QString userName() const { return userName_; }
    // A name the server gave; the labels of a failed or pending load are none.
    bool nameLoaded() const { return nameLoaded_; }
    // "Hello <name>\nYour suggestions are valuable for us."
    QString greeting() const;

    QString subject() const { return subject_; }
    void setSubject(const QString& text);
    QString priority() const { return priority_; }
    void setPriority(const QString& priority);
    QString suggestion() const { return suggestion_; }
    void setSuggestion(const QString& text);
    // SEND is active: a suggestion that is not blank, and no send running.
    bool canSend() const { return !suggestion_.trimmed().isEmpty() && !sending_; }
    bool sending() const { return sending_; }
    bool offline() const { return spell_.isOffline; }

signals:
    void changed();
    // The form went back to its defaults after a sent suggestion.
    void formReset();

private:
    void _handleNetworkError(const ApiResult& failure);
    void _setOffline(bool offline);
    void notice(const QString& text, NoticeKind kind);

    QString userId_;
    QString branchCode_;
    QPointer<QWidget> tab_;
    QString userName_ = kLoading;
    bool nameLoaded_ = false;
    QString subject_ = kDefaultSubject;
    QString priority_ = QStringLiteral("Medium");
    QString suggestion_;
    bool sending_ = false;
    OfflineSpell spell_;
};

}  // namespace app
