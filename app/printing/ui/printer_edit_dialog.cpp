/*
 * Shows a form for one printer and builds a record from it. The constructor fills the fields from
 * the given record, or just the default port for a new one, and the chosen connection decides
 * which address rows are visible. The two choices are held as combo box positions, which kUses and
 * kConnections translate back into enum values. config() reads the fields without changing them,
 * so it can be called after the dialog has closed, as long as the object exists.
 */
#include "printing/ui/printer_edit_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUuid>

namespace app {

namespace {
// This is the order of the entries in the box. The constructor selects an entry by the enum's
// number while config() goes back through this array, so the order here must match the numeric
// order of the enum.
const PrinterType kUses[] = {PrinterType::bill, PrinterType::label, PrinterType::both};
// The same order rule applies here. The limits 0 and 3 used when reading this array follow from
// its four entries and must change with them.
const ConnectionType kConnections[] = {ConnectionType::system, ConnectionType::wifi, ConnectionType::bluetooth,
                                       ConnectionType::usb};

// A stored setting as field text; one of the wrong kind shows as written.
template <typename T, typename Show>
QString settingText(const PrinterConfig& c, const QString& key, const Outcome<T>& setting, Show show) {
    if (setting) return show(setting.value());
    // When the setting cannot be read, the raw value under the key is shown; without such a value
    // the field stays empty.
    const std::optional<JsonValue> v = c.config.find(key);
    return v ? v->textForm() : QString();
}

QString textOrEmpty(const std::optional<QString>& text) { return text.value_or(QString()); }
}  // namespace

PrinterEditDialog::PrinterEditDialog(std::optional<PrinterConfig> existing, QWidget* parent) : QDialog(parent) {
    const QString title = existing ? QStringLiteral("Edit Printer") : QStringLiteral("Add Printer");
    setWindowTitle(title);
    setModal(true);
    // The id is settled once, so repeated config() calls describe the same printer, and saving an
    // edited one replaces its old entry instead of adding another.
    id_ = existing ? existing->id : QUuid::createUuid().toString(QUuid::WithoutBraces);

    auto* root = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    QFont hf = heading->font();
    hf.setBold(true);
    hf.setPointSizeF(hf.pointSizeF() * 1.25);
    heading->setFont(hf);
    root->addWidget(heading);

    form_ = new QFormLayout;
    name_ = new QLineEdit(this);
    use_ = new QComboBox(this);
    for (PrinterType t : kUses) use_->addItem(PrinterTypeX::name(t));
    connection_ = new QComboBox(this);
    for (ConnectionType t : kConnections) connection_->addItem(ConnectionTypeX::name(t));
    ip_ = new QLineEdit(this);
    port_ = new QLineEdit(this);
    // This is a hint for on-screen keyboards and does not stop other characters; config() deals
    // with those.
    port_->setInputMethodHints(Qt::ImhDigitsOnly);
    mac_ = new QLineEdit(this);
    form_->addRow(QStringLiteral("Printer Name"), name_);
    form_->addRow(QStringLiteral("Printer Use"), use_);
    form_->addRow(QStringLiteral("Connection Type"), connection_);
    form_->addRow(QStringLiteral("IP Address"), ip_);
    form_->addRow(QStringLiteral("Port"), port_);
    form_->addRow(QStringLiteral("BT MAC Address"), mac_);
    root->addLayout(form_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    save_ = new QPushButton(QStringLiteral("Save"), this);
    // Push buttons in a dialog are auto-default, so a focused Cancel would otherwise take the
    // Enter key away from Save.
    cancel_->setAutoDefault(false);
    save_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    root->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &QDialog::accept);

    if (existing) {
        const PrinterConfig& c = *existing;
        name_->setText(c.name);
        use_->setCurrentIndex(int(c.type));
        connection_->setCurrentIndex(int(c.connectionType));
        ip_->setText(settingText(c, QStringLiteral("ip"), c.ipSetting(), textOrEmpty));
        port_->setText(settingText(c, QStringLiteral("port"), c.portSetting(), [](qint64 p) { return QString::number(p); }));
        mac_->setText(settingText(c, QStringLiteral("macAddress"), c.macAddressSetting(), textOrEmpty));
    } else {
        // The port is filled in even while its row is hidden, and config() therefore stores it for
        // a new system printer too.
        port_->setText(QString::number(PrinterConfig::kDefaultPort));
    }
    connect(connection_, &QComboBox::currentIndexChanged, this, &PrinterEditDialog::showConnectionFields);
    // The signal was connected after the fields were filled, so the first layout needs this direct
    // call.
    showConnectionFields();
    name_->setFocus();
}

void PrinterEditDialog::showConnectionFields() {
    // A box without a selection reports -1, which the clamp turns into 0, the system connection.
    const auto c = kConnections[std::clamp(connection_->currentIndex(), 0, 3)];
    form_->setRowVisible(ip_, c == ConnectionType::wifi);
    form_->setRowVisible(port_, c == ConnectionType::wifi);
    form_->setRowVisible(mac_, c == ConnectionType::bluetooth);
    adjustSize();
}

PrinterConfig PrinterEditDialog::config() const {
    PrinterConfig c;
    c.id = id_;
    c.name = name_->text().trimmed();
    c.type = kUses[std::clamp(use_->currentIndex(), 0, 2)];
    c.connectionType = kConnections[std::clamp(connection_->currentIndex(), 0, 3)];
    // Every address field counts, shown or not: hidden fields keep their text.
    if (!ip_->text().isEmpty()) c.config.insert(QStringLiteral("ip"), JsonValue::string(ip_->text().trimmed()));
    // An empty field stores no port. Text that is not a number, such as "abc" or a few blanks,
    // stores the default port, and " 9101 " stores 9101.
    if (!port_->text().isEmpty()) {
        bool ok = false;
        const qint64 port = port_->text().trimmed().toLongLong(&ok);
        c.config.insert(QStringLiteral("port"), JsonValue::integer(ok ? port : PrinterConfig::kDefaultPort));
    }
    if (!mac_->text().isEmpty()) c.config.insert(QStringLiteral("macAddress"), JsonValue::string(mac_->text().trimmed()));
    return c;
}

}  // namespace app
