#pragma once
#include <QDate>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/api_client.h"
#include "shell/json_text.h"
#include "shell/notices.h"
#include "shell/safe_net.h"
#include "shell/write_check.h"
#include "ui/client_form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QAction;

namespace app {

class OfflineBanner;

// The client form's inputs that hold text: the fourteen text fields and the
// two date fields, in screen order.
enum class ClientField {
    Name, CountryCode, WhatsApp, Mobile2, Email, House, Apt, Building, Nearby, Street, Landmark, Area, Pin, Gst,
    Dob, Anniversary
};
inline constexpr int kClientFieldCount = 16;

// The new client form's state: its values, the location data, the WhatsApp
// duplicate check, the save request and the offline state. No widget code.
class NewClientScreenState : public QObject {
    Q_OBJECT
public:
    static inline const QString kCheckPath =
        QStringLiteral("/applications/revudavedaraz/manage_clients/check_client_mobile_no.php");
    static inline const QString kSavePath =
        QStringLiteral("/applications/revudavedaraz/manage_clients/save_client_vadoz.php");
    // The shop's client of a number (read after a save whose answer was lost).
    static inline const QString kFetchPath =
        QStringLiteral("/applications/revudavedaraz/manage_clients/fetch_client.php");
    static inline const QString kLocationError = QStringLiteral("Unable to load location data. Please try again.");
    // A check after a lost save found a new client of the number whose details are not the ones sent.
    static inline const QString kOtherClientText = QStringLiteral(
        "A client with this number is on the server now with other details. Look at it before sending yours again.");

    NewClientScreenState(QString userId, QString branchCode, QWidget* form);

    // Values.
    QString text(ClientField f) const { return texts_[int(f)]; }
    QString gender() const { return gender_; }
    QString country() const { return country_; }
    std::optional<QString> state() const { return state_; }
    std::optional<QString> city() const { return city_; }
    const QStringList& states() const { return states_; }
    QStringList citiesOf(const QString& state) const { return cities_.value(state); }
    bool hasCities(const QString& state) const { return cities_.contains(state); }
    bool loadingLocations() const { return loadingLocations_; }
    std::optional<QString> error() const { return error_; }
    bool saving() const { return saving_; }
    bool checkingMobile() const { return checkingMobile_; }
    QString lastCheckedMobile() const { return lastCheckedMobile_; }
    bool offline() const { return spell_.isOffline; }
    bool hintReady() const { return hintReady_; }

    // Rules.
    bool _requiredOk() const;
    bool _hasError() const;
    bool saveEnabled() const;
    bool hintShown() const;
    // The save request's 22 fields, in the order the server reads them.
    FormFields clientRecord() const;

    // Input.
    void setText(ClientField f, const QString& value);
    void setGender(const QString& value);
    void chooseState(const QString& value);  // forgets the city, also for the same state
    void chooseCity(const QString& value);
    // The name field lost the focus: its text becomes title-cased.
    void nameLeft();

    // Actions.
    void initState();
    void loadStateCities();
    // The WhatsApp field lost the focus.
    QCoro::Task<> whatsAppLeft();
    QCoro::Task<> checkMobileNo();
    QCoro::Task<> saveClient();
    void _setOffline(bool value);
    void _handleNetworkError(const ApiResult& failure);

    // Time limit of both requests (tests shorten it).
    std::chrono::milliseconds requestLimit{25000};
    static void setHintDelayForTesting(int ms);
    // Replaces the packaged location file (none: the file cannot be read).
    static void setLocationJsonForTesting(std::optional<QByteArray> json);
    static void clearLocationJsonForTesting();

signals:
    void changed();
    // The check's remark for the "Notice" dialog.
    void mobileNotice(const QString& message);
    // A save succeeded and the form was emptied.
    void resetDone();

private:
    // The shop's client of a number as the server has it now (an empty code: none); none
    // without a usable answer. Quiet, and holds nothing of the screen.
    struct ClientSeen {
        QString code;
        RawJson record;
    };
    static QCoro::Task<std::optional<ClientSeen>> clientOfNumber(QString whatsApp, QString branch,
                                                                 std::chrono::milliseconds limit);
    // After a lost answer: the shop's client of the number read again. Stored by this save when it
    // is new since the send (its code is not `codeBefore`, empty for none) and holds every value
    // sent; a new client of the number with other details may be another copy's of the program.
    static QCoro::Task<WriteCheck::Seen> clientSeen(FormFields sent, QString branch, QString codeBefore,
                                                    std::chrono::milliseconds limit);

    void notify(const QString& message, NoticeKind kind);
    void reset();

    QPointer<QWidget> form_;
    QString userId_;
    QString branchCode_;
    QString texts_[kClientFieldCount];
    QString gender_ = QStringLiteral("Male");
    QString country_ = QStringLiteral("Bharat");
    std::optional<QString> state_;
    std::optional<QString> city_;
    QStringList states_;
    QHash<QString, QStringList> cities_;
    bool loadingLocations_ = true;
    std::optional<QString> error_;
    bool saving_ = false;
    bool checkingMobile_ = false;
    QString lastCheckedMobile_;
    OfflineSpell spell_;
    bool hintReady_ = false;
};

// The "New Client" tab: the form that records one new client.
class NewClientScreen : public QWidget {
    Q_OBJECT
public:
    NewClientScreen(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr);

    NewClientScreenState* state() const { return state_; }
    QLineEdit* field(ClientField f) const { return fields_[int(f)].edit; }
    QPushButton* saveButton() const { return save_; }

    // The dialogs (the tests drive them).
    QCoro::Task<> _selectDate(ClientField f);
    QCoro::Task<> _showSelectionDialog(QStringList items, std::optional<QString> current,
                                       std::function<void(const QString&)> onSelected);

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    QWidget* _buildTextField(const QString& label, ClientField f, QWidget* parent);
    QWidget* _buildDateField(const QString& label, ClientField f, QWidget* parent);
    QWidget* section(const QString& icon, const QString& title, const QList<QWidget*>& content);
    QCoro::Task<> showMobileNotice(QString message);
    void render();

    QPointer<NewClientScreenState> state_;
    clientform::TextField fields_[kClientFieldCount];
    QComboBox* gender_ = nullptr;
    QPushButton* stateButton_ = nullptr;
    QPushButton* cityButton_ = nullptr;
    QPushButton* save_ = nullptr;
    QLabel* hint_ = nullptr;
    OfflineBanner* offlineStrip_ = nullptr;
    QLabel* errorText_ = nullptr;
    QStackedWidget* body_ = nullptr;
};

}  // namespace app
