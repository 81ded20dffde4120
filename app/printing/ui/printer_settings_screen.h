#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "printing/core/models/printer_config.h"
#include "printing/services/printer_config_repository.h"

class QLabel;
class QListWidget;
class QStackedWidget;
class QToolButton;

namespace app {

class PrinterSettingsScreen;
class PrinterEditDialog;

// The printer list and its changes; every change is written through the
// repository and the list is then read back from the store.
class PrinterSettingsScreenState : public QObject {
    Q_OBJECT
public:
    explicit PrinterSettingsScreenState(PrinterSettingsScreen* screen);

    const QList<PrinterConfig>& printers() const { return printers_; }
    bool loading() const { return loading_; }
    // Set when the stored list could not be read.
    const QString& loadError() const { return loadError_; }
    bool busy() const { return busy_; }

    QCoro::Task<> _loadPrinters();
    // Opens the dialog (for a new printer when `existing` is none) and stores
    // what it closes with.
    QCoro::Task<> _openEditDialog(std::optional<PrinterConfig> existing = std::nullopt);
    QCoro::Task<> _deletePrinter(PrinterConfig printer);

signals:
    void changed();

private:
    QPointer<PrinterSettingsScreen> screen_;
    PrinterConfigRepository repo_;
    QList<PrinterConfig> printers_;
    bool loading_ = true;
    bool busy_ = false;
    QString loadError_;
};

// "Printer Settings": the stored printers with edit and delete buttons and
// an add button. Keyboard: Ctrl+N or Insert adds, Enter edits and Delete
// deletes the selected printer.
class PrinterSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit PrinterSettingsScreen(QWidget* parent = nullptr);

    PrinterSettingsScreenState* state() const { return state_; }
    QListWidget* list() const { return list_; }
    QToolButton* addButton() const { return add_; }
    QToolButton* backButton() const { return back_; }
    // The row buttons of the printer at `row`.
    QToolButton* editButton(int row) const;
    QToolButton* deleteButton(int row) const;
    // The dialog while it is open.
    PrinterEditDialog* dialog() const { return dialog_; }

    // Shows the dialog and waits for it: the record to store, or nothing.
    QCoro::Task<std::optional<PrinterConfig>> askForPrinter(std::optional<PrinterConfig> existing);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void placeAddButton();
    void editRow(int row);
    void deleteRow(int row);

    PrinterSettingsScreenState* state_;
    QToolButton* back_;
    QStackedWidget* body_;
    QListWidget* list_;
    QLabel* error_;
    QToolButton* add_;
    QPointer<PrinterEditDialog> dialog_;
    QList<QToolButton*> editButtons_, deleteButtons_;
    bool loaded_ = false;
};

}  // namespace app
