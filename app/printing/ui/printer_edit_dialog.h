#pragma once
#include <QDialog>
#include <optional>

#include "printing/core/models/printer_config.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;

namespace app {

// Adds or edits one printer: name, use, connection and the address fields
// of the chosen connection. Save closes it accepted; config() then holds
// the record to store.
class PrinterEditDialog : public QDialog {
    Q_OBJECT
public:
    explicit PrinterEditDialog(std::optional<PrinterConfig> existing, QWidget* parent = nullptr);

    // The record built from the fields: the existing id (a new UUID for a new
    // printer), the trimmed name, the choices, and "ip", "port" and
    // "macAddress" from whichever of their fields hold text.
    PrinterConfig config() const;

    QLineEdit* nameField() const { return name_; }
    QComboBox* useField() const { return use_; }
    QComboBox* connectionField() const { return connection_; }
    QLineEdit* ipField() const { return ip_; }
    QLineEdit* portField() const { return port_; }
    QLineEdit* macField() const { return mac_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void showConnectionFields();

    QString id_;
    QLineEdit* name_;
    QComboBox* use_;
    QComboBox* connection_;
    QLineEdit* ip_;
    QLineEdit* port_;
    QLineEdit* mac_;
    QFormLayout* form_;
    QPushButton* save_;
    QPushButton* cancel_;
};

}  // namespace app
