#pragma once
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "settings/settings_form_frame.h"
#include "shell/state_cities.h"

class QLineEdit;
class QPushButton;

namespace app {

class PictureUploadBlock;

// The "Business" tab: the shop's name, contacts, state and city (chosen
// from the packaged list), address and logo. The packaged list loads first,
// then the profile; "UPDATE BUSINESS" sends every field at once. A list that
// cannot be read still lets the profile load, with both location buttons
// grey. A stored city the list lacks is kept and sent back until the owner
// picks another state or city.
class BusinessProfileScreen : public SettingsFormFrame {
    Q_OBJECT
public:
    BusinessProfileScreen(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr);

    // The profile's keys in the order the update sends them, after `userid` and `branch_code`.
    static const QStringList& fieldKeys();

    std::optional<QString> chosenState() const { return state_; }
    std::optional<QString> chosenCity() const { return city_; }
    bool stateButtonActive() const;
    bool cityButtonActive() const;
    QPushButton* stateButton() const { return stateButton_; }
    QPushButton* cityButton() const { return cityButton_; }
    QLineEdit* field(const QString& key) const;
    PictureUploadBlock* logoBlock() const { return logo_; }
    // The stored logo's address with its "?t=" suffix, empty for none.
    QString logoAddress() const { return logoAddress_; }

    // Where the packaged list comes from (tests give an unreadable or empty one).
    static void setStateCitiesSourceForTesting(std::function<std::optional<StateCities>()> source);

signals:
    void logoAddressChanged(const QString& address);

protected:
    FormFields fetchFields() const override;
    bool fill(const SettingsAnswer& answer) override;
    QString fetchFallback() const override { return QStringLiteral("Unable to fetch profile"); }
    bool requiredOk() const override;
    FormFields saveFields() const override;
    Notice successNotice(const SettingsAnswer& answer) const override;
    Notice refusalNotice(const SettingsAnswer& answer) const override;
    QString missingFieldsText() const override { return QString(); }

private:
    QCoro::Task<> pickState();
    QCoro::Task<> pickCity();
    void showLocation();
    QLineEdit* addField(QWidget* card, const QString& key, const QString& label, bool titleCase);

    QString userId_;
    StateCities lists_;
    std::optional<QString> state_;
    std::optional<QString> city_;
    QList<QPair<QString, QLineEdit*>> fields_;
    QPushButton* stateButton_ = nullptr;
    QPushButton* cityButton_ = nullptr;
    PictureUploadBlock* logo_ = nullptr;
    QString logoAddress_;
};

}  // namespace app
