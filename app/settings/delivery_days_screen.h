#pragma once
#include "settings/settings_form_frame.h"

class QLineEdit;

namespace app {

// The delivery-days tab: the days from a bill's date to its proposed
// delivery, per service. Bill entry reads the same record.
class DeliveryDaysScreen : public SettingsFormFrame {
    Q_OBJECT
public:
    DeliveryDaysScreen(QString branchCode, QString loginType, QWidget* parent = nullptr);

    // The record's keys and the fields' labels, in the form's order.
    static inline const QStringList kKeys = {QStringLiteral("washing"), QStringLiteral("dryclean"),
                                             QStringLiteral("press"), QStringLiteral("other")};
    static inline const QStringList kLabels = {QStringLiteral("Washing Days"), QStringLiteral("Dryclean Days"),
                                               QStringLiteral("Press Days"), QStringLiteral("Other Days")};

    QLineEdit* field(int index) const { return days_[index]; }

protected:
    bool fill(const SettingsAnswer& answer) override;
    bool requiredOk() const override;
    FormFields saveFields() const override;
    Notice successNotice(const SettingsAnswer& answer) const override;
    Notice refusalNotice(const SettingsAnswer& answer) const override;
    QString missingFieldsText() const override;

private:
    QLineEdit* days_[4] = {};
};

}  // namespace app
