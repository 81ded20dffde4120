#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <chrono>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/notices.h"
#include "shell/safe_net.h"
#include "shell/state_cities.h"
#include "shell/write_check.h"

class QWidget;

namespace app {

// The edit-client form's state: the search by WhatsApp number, the loaded
// client's fields, the update request and the offline state. No widget code;
// notices go to the screen that owns it.
class EditClientScreenState : public QObject {
    Q_OBJECT
public:
    // The fifteen text fields, in the order of the screen.
    enum class Field {
        ClientName, Dob, Anniversary, CountryCode, Mobile2, Email, HouseNo, AptName,
        BuildNo, Nearby, Street, Landmark, Area, Pin, Gst,
    };
    static constexpr int kFieldCount = 15;

    static inline const QString kFetchPath =
        QStringLiteral("/applications/revudavedaraz/manage_clients/fetch_client.php");
    static inline const QString kUpdatePath =
        QStringLiteral("/applications/revudavedaraz/manage_clients/update_client_vadoz.php");
    static inline const QString kUpdateSound = QStringLiteral("quenbys_dhwani/Zovo done.wav");
    static inline const QStringList kGenders = {QStringLiteral("Male"), QStringLiteral("Female"), QStringLiteral("Other")};
    static inline const QStringList kCountries = {QStringLiteral("Bharat"), QStringLiteral("Other")};
    // A check after a lost update found the record changed, neither to what was sent nor as loaded.
    static inline const QString kOtherDetailsText = QStringLiteral(
        "This client's details on the server are now neither yours nor the ones you loaded. Look at them before "
        "sending yours again.");

    // `screen` receives the notices; the state lives as its child.
    EditClientScreenState(QString userId, QString branchCode, QWidget* screen);

    // Starts the location load and the short delay before SEARCH and the hints show.
    void initState();
    void loadStateCities();
    QCoro::Task<> fetchClientDetails();
    QCoro::Task<> updateClient();

    static QString formatDate(const QString& text);
    static QString toTitleCase(const QString& text);
    static bool isTitleCased(Field field);

    // Values.
    QString searchText() const { return search_; }
    void setSearchText(const QString& value);
    QString text(Field field) const { return texts_[int(field)]; }
    // Stores the value (title-cased for the fields that are).
    void setText(Field field, const QString& value);
    QString gender() const { return gender_; }
    void setGender(const QString& value);
    QString country() const { return country_; }
    void setCountry(const QString& value);
    std::optional<QString> state() const { return state_; }
    std::optional<QString> city() const { return city_; }
    void chooseState(const QString& value);  // clears the city
    void chooseCity(const QString& value);
    const StateCities& stateCities() const { return stateCities_; }
    QStringList citiesOfState() const;

    // Flags.
    qint64 clientCode() const { return _clientCode; }
    bool hintReady() const { return _hintReady; }
    bool loadingLocations() const { return _loadingLocations; }
    bool searching() const { return _searching; }
    bool saving() const { return _saving; }
    bool offline() const { return spell_.isOffline; }
    QString error() const { return _error.value_or(QString()); }
    bool _hasError() const { return _error && !_error->trimmed().isEmpty(); }
    bool _requiredOk() const;

    // What the screen shows and enables.
    bool ready() const { return !_hasError() && !_loadingLocations && !_searching; }
    bool searchEnabled() const { return ready() && !search_.trimmed().isEmpty(); }
    bool updateEnabled() const { return ready() && !_saving && _requiredOk(); }
    bool showSearchHint() const { return _hintReady && ready() && search_.trimmed().isEmpty(); }
    bool showRequiredHint() const { return _hintReady && ready() && !_saving && !_requiredOk(); }
    bool stateEnabled() const { return !stateCities_.isEmpty(); }
    bool cityEnabled() const { return state_ && stateCities_.cities.contains(*state_); }

    // Test hooks.
    static void setHintDelayForTesting(int ms);
    static void setRequestLimitForTesting(std::chrono::milliseconds limit);
    static void setLocationSourceForTesting(std::function<std::optional<StateCities>()> source);

signals:
    void changed();
    // The form was filled from a found client (focus the client name).
    void clientLoaded();
    // The form was emptied after an update (focus the search field).
    void formReset();

private:
    void notice(const QString& text, NoticeKind kind);
    void _setError(const QString& text);
    void _clearError();
    void _setOffline(bool value);
    void _handleNetworkError(const ApiResult& failure);
    void fill(const RawJson& record);
    // Empties what a look-up loaded (a failed look-up leaves no earlier client shown); the search stays.
    void dropClient();
    void resetForm();

    QPointer<QWidget> screen_;
    QString userId_;
    QString branchCode_;

    QString search_;
    QString loadedNumber_;  // the trimmed number the loaded client was found by
    FormFields loaded_;     // the loaded client's record as the search read it (clientrecord::valuesOf)
    std::array<QString, kFieldCount> texts_;
    QString gender_ = QStringLiteral("Male");
    QString country_ = QStringLiteral("Bharat");
    std::optional<QString> state_;
    std::optional<QString> city_;
    StateCities stateCities_;

    qint64 _clientCode = 0;
    bool _hintReady = false;
    bool _loadingLocations = true;
    bool _searching = false;
    bool _saving = false;
    // After a lost answer to an update: the record read again holds every value sent (true), or
    // still the values the search loaded (false); other values may be another copy's update of the
    // program (unclear). None when it could not be read. Holds nothing of the screen: it may run
    // after the screen has closed.
    static QCoro::Task<WriteCheck::Seen> recordSeen(QString number, QString branch, FormFields sent, FormFields loaded);
    OfflineSpell spell_;
    std::optional<QString> _error;
};

}  // namespace app
