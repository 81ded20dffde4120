#pragma once
#include <QWidget>

#include "billing/bill_kind.h"
#include "shell/user_context.h"

class QToolButton;

namespace app {

// The frame of every bill screen: an app bar with the kind's title, a back
// arrow that leaves billing for a fresh dashboard (alone on the stack), and
// four kind switches that open a fresh entry screen of their kind on top.
class BillScaffold : public QWidget {
    Q_OBJECT
public:
    BillScaffold(QWidget* body, QString title, QString userId, QString branchCode, QString loginType, QString userType,
                 QWidget* parent = nullptr);
    // The frame alone; its body follows with setBody. A body built with the
    // scaffold as its parent is not moved: moving a built tree of widgets
    // makes Qt restyle every one of them.
    BillScaffold(QString title, QString userId, QString branchCode, QString loginType, QString userType,
                 QWidget* parent = nullptr);
    void setBody(QWidget* body);

    QWidget* body() const { return body_; }
    QToolButton* backButton() const { return back_; }
    QToolButton* kindSwitch(BillKind kind) const;

private:
    QWidget* body_ = nullptr;
    UserContext ctx_;
    QToolButton* back_;
    QList<QPair<BillKind, QToolButton*>> switches_;
};

}  // namespace app
