#pragma once
#include <QString>

#include "settings/settings_form_frame.h"

class QComboBox;
class QLineEdit;

namespace app {

class PictureUploadBlock;

// The "Personal" tab: the user's photo, full name, gender, country code and
// ZAV link (copied or shared from its field); user id, login name, mobile
// and e-mail are shown only. "UPDATE PERSONAL" sends the four values.
class PersonalProfileScreen : public SettingsFormFrame {
    Q_OBJECT
public:
    PersonalProfileScreen(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr);

    QLineEdit* field(const QString& label) const;
    QComboBox* genderBox() const { return gender_; }
    QString gender() const { return genderValue_; }
    PictureUploadBlock* photoBlock() const { return photo_; }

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
    QLineEdit* addField(QWidget* card, const QString& label, const QString& symbol, bool readOnly);
    void copyZavLink();
    QCoro::Task<> shareZavLink();

    QString userId_;
    QList<QLineEdit*> fields_;
    QComboBox* gender_ = nullptr;
    QString genderValue_ = QStringLiteral("Male");
    PictureUploadBlock* photo_ = nullptr;
};

}  // namespace app
