#pragma once
#include "settings/settings_form_frame.h"

class QComboBox;
class QLineEdit;

namespace app {

// The GST tab: company name, GST status, GST number and the SGST and CGST
// rates, which the server applies to bill totals.
class GSTScreen : public SettingsFormFrame {
    Q_OBJECT
public:
    GSTScreen(QString branchCode, QString loginType, QWidget* parent = nullptr);

    static inline const QString kApplicable = QStringLiteral("Applicable");
    static inline const QString kNotApplicable = QStringLiteral("Not Applicable");

    // A stored status, trimmed and in any case; anything else is "Applicable".
    static QString readStatus(const QString& stored);
    QString status() const;
    // After a lost answer: whether the GST record fetched again holds what was sent (under its own keys).
    static std::optional<bool> holdsSaved(const SettingsAnswer& fetched, const FormFields& sent);

protected:
    bool fill(const SettingsAnswer& answer) override;
    QString fetchFallback() const override { return QStringLiteral("Unable to fetch GST details."); }
    bool requiredOk() const override;
    FormFields saveFields() const override;
    Notice successNotice(const SettingsAnswer& answer) const override;
    Notice refusalNotice(const SettingsAnswer& answer) const override;
    QString missingFieldsText() const override;

private:
    QLineEdit* company_ = nullptr;
    QComboBox* status_ = nullptr;
    QLineEdit* gstNo_ = nullptr;
    QLineEdit* sgst_ = nullptr;
    QLineEdit* cgst_ = nullptr;
};

}  // namespace app
