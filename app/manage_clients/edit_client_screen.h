/*
 * Declares the widget half of the client editor: the state object holds the values and talks to
 * the server, while this class shows them through refresh() and passes input back.
 */
#pragma once
#include <qcoro/qcorotask.h>
#include <QWidget>

#include "manage_clients/edit_client_state.h"

class QLineEdit;

namespace app {


// Finds a client by WhatsApp number and edits its details.
class EditClientScreen : public QWidget {
    Q_OBJECT
public:
    EditClientScreen(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr);
    ~EditClientScreen() override;

    EditClientScreenState* createState();
    EditClientScreenState* state() const { return state_; }

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;
    void mousePressEvent(QMouseEvent* ev) override;

private:
    void build(const QString& loginType);
    void refresh();
    QCoro::Task<> openDatePicker(EditClientScreenState::Field f);
    void pickState();
    void pickCity();

    QString userId_;
    QString branchCode_;
    // A Qt child of this widget, which deletes it.
    EditClientScreenState* state_ = nullptr;
    struct Parts;
    // Owned here and deleted in the destructor.
    Parts* parts_ = nullptr;
};

}  // namespace app
