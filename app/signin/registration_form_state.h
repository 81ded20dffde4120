#pragma once
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/api_client.h"
#include "shell/json_text.h"
#include "shell/notices.h"
#include "shell/state_cities.h"


namespace app {

// The self-registration form's state: its values, the branch-code check,
// the registration request and the offline state. No widget code; what it
// shows goes through the form (notices, the branch error dialog).
class UserRegistrationFormState : public QObject {
    Q_OBJECT
public:
    // The form's inputs (the first nine are text fields).
    enum class Input { FullName, LoginName, LaundryName, Phone, EmailId, AreaName, PinCode, ReferenceUserId, BranchCode, UserType, Gender };
    static constexpr int kTextFields = 9;
    // The text fields' captions.
    static constexpr const char* kFieldLabels[kTextFields] = {"Full Name *", "Login Name *", "Laundry Name *", "Phone *", "Email Id *", "Area Name *", "PIN Code *", "Reference User ID *", "Branch Code *"};

    static inline const QString kCheckPath = QStringLiteral("/applications/varorivova/users/check_branch_code.php");
    static inline const QString kRegisterPath = QStringLiteral("/applications/varorivova/users/signintemp_vadoz.php");
    static inline const QString kSelectType = QStringLiteral("Select Type");

    explicit UserRegistrationFormState(QWidget* form);

    // Values.
    QString text(Input field) const;
    QString userType() const { return userType_; }
    QString gender() const { return gender_; }
    std::optional<QString> state() const { return state_; }
    std::optional<QString> city() const { return city_; }
    bool termsAccepted() const { return terms_; }
    bool ready() const { return ready_; }
    bool submitting() const { return submitting_; }
    bool checking() const { return checking_; }
    // A submission is under way (from its branch check to its answer).
    bool busy() const { return submissionRunning_; }
    bool offline() const { return offline_; }
    bool offlineNoticeShown() const { return offlineNoticeShown_; }
    QString lastQueriedCode() const { return lastQueriedCode_; }
    std::optional<QString> branchError() const { return branchError_; }
    const StateCities& stateCities() const { return stateCities_; }
    bool isEmployee() const { return userType_ == QLatin1String("Employee"); }

    // Input.
    void setText(Input field, const QString& value);   // a text field changed
    void editBranchCode(const QString& value);          // the user typed in Branch Code
    void chooseUserType(const QString& value);
    void chooseGender(const QString& value);
    void chooseState(const QString& value);              // forgets the city
    void chooseCity(const QString& value);
    void setTermsAccepted(bool accepted);
    void setStateCities(StateCities lists);
    void setReady();

    // Rules.
    bool _requiredOkQuick() const;
    bool submitEnabled() const;
    bool requiredHintShown() const;
    static QString _requiredMissingHint();
    // The validation text of an input ("" when it passes).
    QString validationError(Input field) const;
    // True once a submission has validated the form: the inputs then show
    // their validation texts.
    bool errorsShown() const { return errorsShown_; }

    // Actions.
    QCoro::Task<bool> _checkBranchCodeIfNeeded(bool force = false);
    QCoro::Task<> _submitForm();
    void _launchURL(QString url);
    void resetFields();
    void _setOffline(bool value);
    void _handleNetworkError(const ApiResult& failure);

    // Helpers.
    static std::optional<RawJson> _tryDecodeMap(const QByteArray& body);
    QCoro::Task<QHash<QString, QString>> _getDeviceInfo();
    // The registration request's fields, in the order the server reads them.
    FormFields registrationFields(const QHash<QString, QString>& deviceFacts, qint64 microsSinceEpoch) const;
    // "yyyy-MM-dd HH:mm:ss.mmm", then three digits of microseconds when not zero (local time).
    static QString formatRequestTime(qint64 microsSinceEpoch);

    // The login name of a registration's fields with its branch; whether a refusal says that name is taken.
    static QString registeredName(const FormFields& fields);
    static bool saysNameTaken(const QString& message);
    static inline const QString kRegisteredText =
        QStringLiteral("Congratulations! You have completed step one. Check your WhatsApp for further process");
    // The name refused as taken after an earlier send of it whose answer was lost: that send may have
    // taken it, or another registration (another copy of the program) may have; nothing tells which.
    static inline const QString kTakenUnclearText = QStringLiteral(
        "This login name is taken now. It may be your earlier registration or another one: try logging in with "
        "it before registering again.");

    // Time limit of both requests (tests shorten it).
    std::chrono::milliseconds requestLimit{15000};
    // Shows the branch error and finishes when it has been closed (set by the form).
    std::function<QCoro::Task<>(QString)> showBranchError;

signals:
    void changed();

private:
    void notify(const QString& message, NoticeKind kind);
    QCoro::Task<> branchErrorShown();
    void setLaundryName(const QString& value);

    QPointer<QWidget> form_;
    QString texts_[kTextFields];
    QString userType_ = kSelectType;
    QString gender_ = QStringLiteral("Male");
    std::optional<QString> state_;
    std::optional<QString> city_;
    StateCities stateCities_;
    bool terms_ = false;
    bool ready_ = false;
    bool submitting_ = false;
    bool submissionRunning_ = false;  // from the branch check to the answer: one submission at a time
    bool checking_ = false;
    QString lastQueriedCode_;
    std::optional<QString> branchError_;
    bool offline_ = false;
    bool offlineNoticeShown_ = false;
    bool errorsShown_ = false;
    // The name (registeredName) of a registration whose answer was lost: a later "already taken" for
    // the same name may be that send's doing or another registration's, and is said so.
    std::optional<QString> unsettledName_;
};

}  // namespace app
