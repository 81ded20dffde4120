/*
 * Shows four day counts as text fields on top of SettingsFormFrame, reading them from a fetched
 * record and handing them back as form fields for saving. One index ties each field to its key,
 * label and service look, so those lists must keep the same order. The overrides supply only what
 * is particular to this form: parsing, the completeness check, the fields to send and the notices.
 */
#include "settings/delivery_days_screen.h"

#include <QLineEdit>

#include "settings/settings_kit.h"
#include "shell/json_as_text.h"

namespace app {

DeliveryDaysScreen::DeliveryDaysScreen(QString branchCode, QString loginType, QWidget* parent)
    : SettingsFormFrame(std::move(branchCode), std::move(loginType), parent) {
    setObjectName(QStringLiteral("DeliveryDaysScreen"));
    Slots s{
        settings_api::kGetDeliveryDays,
        settings_api::kUpdateDeliveryDays,
        QStringLiteral("🚚"),
        QStringLiteral("Set delivery days for each service. These values will be used for delivery date calculation."),
        QStringLiteral("Delivery Days"),
        QStringLiteral("📅"),
        {QStringLiteral("Enter only numbers (example: 2, 3, 5)"), QStringLiteral("Fill all fields to enable Save"),
         QStringLiteral("Use 0 if a service is not available"),
         QStringLiteral("Values update your app settings immediately after Save")}};
    s.record = QStringLiteral("deliverydays");
    build(s);
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    for (int i = 0; i < 4; ++i)
        days_[i] = addTextField(kLabels[i], serviceLook(i).symbol, serviceLook(i).colour, digit);
    // Comes after the loop because fill() writes through days_ without a null check.
    start();
}

bool DeliveryDaysScreen::fill(const SettingsAnswer& answer) {
    if (!answer.succeeded(settings_api::kGetDeliveryDays)) return false;
    const QJsonValue data = answer.object->value(QStringLiteral("data"));
    // Both early returns happen before any field is written, so a failed answer leaves the present
    // text in place.
    if (!data.isObject()) return false;
    const QJsonObject record = data.toObject();
    for (int i = 0; i < 4; ++i) days_[i]->setText(jsonAsText(record.value(kKeys[i])));
    return true;
}

bool DeliveryDaysScreen::requiredOk() const {
    // A null entry counts as unfilled, so this is false until the constructor has created all four
    // fields. Only emptiness is tested, so "0" passes while blanks alone do not.
    for (QLineEdit* f : days_)
        if (!f || f->text().trimmed().isEmpty()) return false;
    return true;
}

FormFields DeliveryDaysScreen::saveFields() const {
    FormFields out;
    out.append({QStringLiteral("branch_code"), branchCode()});
    // Trims as requiredOk() does, so " 3 " is sent as "3"; the value stays text throughout.
    for (int i = 0; i < 4; ++i) out.append({kKeys[i], days_[i]->text().trimmed()});
    return out;
}

Notice DeliveryDaysScreen::successNotice(const SettingsAnswer& answer) const {
    // The fallback wording applies only when the answer carries no message.
    return {QString(), SafeNet::sanitizeServerMessage(answer.message().value_or(QStringLiteral("Saved successfully"))),
            NoticeKind::success};
}

Notice DeliveryDaysScreen::refusalNotice(const SettingsAnswer& answer) const {
    return {QString(),
            SafeNet::sanitizeServerMessage(answer.message().value_or(QStringLiteral("Unable to save changes."))),
            NoticeKind::warning};
}

QString DeliveryDaysScreen::missingFieldsText() const { return QStringLiteral("Please fill all delivery days."); }

}  // namespace app
