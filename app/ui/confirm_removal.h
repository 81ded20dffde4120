#pragma once
#include <QString>

#include "ui/modal_overlay.h"

class QPushButton;

namespace app {

// What a removal asks: the overlay's and its buttons' names (tests and the
// road find them by these), its title and question, and the buttons' looks.
struct RemovalQuestion {
    QString name;
    QString title;
    QString text;
    QString cancelName;
    QString confirmName;
    bool flatCancel = false;   // Cancel as flat bold text in the primary colour
    bool binOnRemove = false;  // a white bin before "Remove"
};

// The question that names what goes: "Remove Shirt × 2, ₹120.00?" (a
// quantity above 1 is shown), "Remove Detergent, ₹65.00?". `amount` is read
// by the one number rule; text that is no number is shown as written.
QString removalText(const QString& name, const QString& amount, const QString& quantity = QString());

// "Remove ...?": Cancel answers false, the red
// "Remove" true; any other way out answers nothing. Cancel has the focus when
// it opens.
class ConfirmRemovalOverlay : public ModalOverlay {
public:
    ConfirmRemovalOverlay(QWidget* anchor, const RemovalQuestion& question);

protected:
    QWidget* initialFocus() const override;

private:
    QPushButton* cancel_;
};

}  // namespace app
