#pragma once
#include <QDialog>
#include <QString>

#include <qcoro/qcorotask.h>

namespace app {

// A small modal message: a title (with a warning mark when asked), a plain
// text and one "OK" button.
class MessageDialog : public QDialog {
    Q_OBJECT
public:
    MessageDialog(const QString& title, const QString& text, bool warning, QWidget* parent = nullptr);
    static QCoro::Task<> show(QWidget* parent, QString title, QString text, bool warning);
};

}  // namespace app
