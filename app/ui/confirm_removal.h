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

// "Are you sure you want to remove ...?": Cancel answers false, the red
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
