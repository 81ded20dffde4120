/*
 * Builds the form for the GST details of a branch on top of SettingsFormFrame. The constructor
 * describes the request pair and texts to the frame, adds the fields, then calls start(). From
 * there the overrides carry values both ways: fill() writes a fetched record into the widgets,
 * requiredOk() judges them and saveFields() reads them out for sending. The record is read under
 * other keys than it is sent under, and holdsSaved() pairs the two when a save is checked against
 * a new fetch.
 */
#include "settings/gst_screen.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "settings/settings_kit.h"
#include "shell/assets.h"
#include "shell/json_as_text.h"
#include "shell/theme.h"

namespace app {

namespace {
const QColor kBlue = QColor::fromRgba(settings_look::kBrandBlue);
}

GSTScreen::GSTScreen(QString branchCode, QString loginType, QWidget* parent)
    : SettingsFormFrame(std::move(branchCode), std::move(loginType), parent) {
    setObjectName(QStringLiteral("GSTScreen"));
    Slots s{settings_api::kGetGst,
            settings_api::kUpdateGst,
            QStringLiteral("🧾"),
            QStringLiteral("Manage GST settings for billing. Set status and rates carefully."),
            QStringLiteral("GST Details"),
            QStringLiteral("🧾"),
            {QStringLiteral("If GST is Not Applicable, rates can be left empty"),
             QStringLiteral("Rates can be numbers like 2.5, 5, 9"),
             QStringLiteral("Enter correct GST Number to avoid invoice issues"),
             QStringLiteral("After Save, changes apply to billing settings")}};
    s.record = QStringLiteral("gst");
    // A static function, so the check works on its two arguments and needs no widget of this
    // screen.
    s.holdsSaved = &GSTScreen::holdsSaved;
    build(s);
    company_ = addTextField(QStringLiteral("Company Name"), QStringLiteral("🏪"), kBlue);

    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* caption = new QLabel(QStringLiteral("GST Status"), box);
    caption->setStyleSheet(theme::css("color:@subtext;font-size:11px;"));
    col->addWidget(caption);
    status_ = new QComboBox(box);
    status_->setObjectName(QStringLiteral("GST Status"));
    status_->setAccessibleName(QStringLiteral("GST Status"));
    // These are the same constants readStatus() returns, so setCurrentText() in fill() finds a
    // matching item.
    status_->addItems({kApplicable, kNotApplicable});
    // The shell draws the frame; the arrow is a picture of its own (the native
    // arrow button, drawn without its frame, was clipped).
    status_->setStyleSheet(theme::css("QComboBox{border:none;background:white;padding:4px 2px;}"
                                      "QComboBox::drop-down{border:none;width:24px;}"
                                      "QComboBox::down-arrow{image:url(%1);width:16px;height:16px;}"
                                      "QComboBox QAbstractItemView{background:@formBack;}")
                               .arg(Assets::path(QStringLiteral("assets/icons/drop_down.png"))));
    col->addWidget(status_);
    addShell(fieldShell(box, this));
    // Connected after addItems(), which itself moves the index from -1 to 0, so filling the list
    // does not call refresh().
    connect(status_, &QComboBox::currentIndexChanged, this, &GSTScreen::refresh);

    static const QRegularExpression rate(QStringLiteral("[0-9.]"));
    gstNo_ = addTextField(QStringLiteral("GST Number"), QStringLiteral("🪪"), kBlue);
    sgst_ = addTextField(QStringLiteral("SGST Rate"), QStringLiteral("%"), kBlue, rate);
    // Made last on purpose: requiredOk() takes a non-null cgst_ as the sign that the other fields
    // exist too.
    cgst_ = addTextField(QStringLiteral("CGST Rate"), QStringLiteral("%"), kBlue, rate);
    // Comes after the last field because fill() writes to the widgets without null checks.
    start();
}

// For example " NOT APPLICABLE " gives "Not Applicable", while an empty status gives "Applicable",
// for which requiredOk() then asks for the number and both rates.
QString GSTScreen::readStatus(const QString& stored) {
    const QString s = stored.trimmed().toLower();
    return s == QLatin1String("not applicable") ? kNotApplicable : kApplicable;
}

QString GSTScreen::status() const { return status_->currentText(); }

bool GSTScreen::fill(const SettingsAnswer& answer) {
    if (!answer.succeeded(settings_api::kGetGst)) return false;
    const QJsonValue data = answer.object->value(QStringLiteral("user_data"));
    // Checked before the first widget is written, so a false return leaves the form as it was.
    if (data.isUndefined() || data.isNull()) return false;
    const QJsonObject record = data.toObject();
    company_->setText(jsonAsText(record.value(QStringLiteral("user_shopNm"))));
    gstNo_->setText(jsonAsText(record.value(QStringLiteral("user_gst_no"))));
    sgst_->setText(jsonAsText(record.value(QStringLiteral("user_s_gst_rate"))));
    cgst_->setText(jsonAsText(record.value(QStringLiteral("user_c_gst_rate"))));
    // Set after the texts, so a refresh() caused by a changed index sees them already filled.
    status_->setCurrentText(readStatus(jsonAsText(record.value(QStringLiteral("user_gst_status")))));
    return true;
}

bool GSTScreen::requiredOk() const {
    if (!cgst_) return false;  // not built yet
    if (company_->text().trimmed().isEmpty()) return false;
    // With "Not Applicable" the company name alone is enough; the number and rates may stay empty.
    if (status() == kNotApplicable) return true;
    return !gstNo_->text().trimmed().isEmpty() && !sgst_->text().trimmed().isEmpty() &&
           !cgst_->text().trimmed().isEmpty();
}

// The number and rates are sent whatever the status is, so under "Not Applicable" they go out as
// they stand, empty or not. Trimming matches requiredOk(): what counted as filled there is not
// empty here.
FormFields GSTScreen::saveFields() const {
    FormFields out;
    out.append({QStringLiteral("branch_code"), branchCode()});
    out.append({QStringLiteral("shopName"), company_->text().trimmed()});
    out.append({QStringLiteral("userGstNo"), gstNo_->text().trimmed()});
    out.append({QStringLiteral("userSGstRate"), sgst_->text().trimmed()});
    out.append({QStringLiteral("userCGstRate"), cgst_->text().trimmed()});
    out.append({QStringLiteral("userGstStatus"), status()});
    return out;
}

Notice GSTScreen::successNotice(const SettingsAnswer&) const {
    return {QString(), QStringLiteral("GST details updated successfully!"), NoticeKind::success};
}

Notice GSTScreen::refusalNotice(const SettingsAnswer& answer) const {
    // The text comes from the server, so it is sanitized before it is shown; a missing message is
    // passed on as an empty string.
    return {QString(), SafeNet::sanitizeServerMessage(answer.message().value_or(QString())), NoticeKind::failure};
}

QString GSTScreen::missingFieldsText() const { return QStringLiteral("Please fill required fields."); }

std::optional<bool> GSTScreen::holdsSaved(const SettingsAnswer& fetched, const FormFields& sent) {
    // No value means "cannot tell", which is kept apart from false, "the record holds something
    // else".
    if (!fetched.object) return std::nullopt;
    const QJsonValue data = fetched.object->value(QStringLiteral("user_data"));
    if (!data.isObject()) return std::nullopt;
    // Pairs the sent name with the one fill() reads, for example shopName with user_shopNm. A
    // renamed key has to change here as well as in saveFields() or fill(). The sent branch_code
    // has no pair.
    static const QHash<QString, QString> keys{{QStringLiteral("shopName"), QStringLiteral("user_shopNm")},
                                              {QStringLiteral("userGstNo"), QStringLiteral("user_gst_no")},
                                              {QStringLiteral("userSGstRate"), QStringLiteral("user_s_gst_rate")},
                                              {QStringLiteral("userCGstRate"), QStringLiteral("user_c_gst_rate")},
                                              {QStringLiteral("userGstStatus"), QStringLiteral("user_gst_status")}};
    return recordHolds(data.toObject(), sent, keys);
}

}  // namespace app
