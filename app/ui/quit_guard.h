#pragma once
#include <QDialog>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;

namespace app {

// The question closing the program asks while changes are under way (being
// sent, checked, or waiting for an earlier write): "Wait" (the default, on
// Return) keeps it open, shows what it waits for and ends it by itself once
// nothing is under way; "Quit anyway" ends it at once. Escape keeps the
// program open.
class QuitQuestion : public QDialog {
    Q_OBJECT
public:
    enum Answer { Stay = QDialog::Rejected, Waited = 2, QuitAnyway = 3 };
    static inline const QString kText = QStringLiteral("A change is still being sent.");
    static inline const QString kWaitText = QStringLiteral("Wait");
    static inline const QString kQuitText = QStringLiteral("Quit anyway");

    explicit QuitQuestion(QWidget* parent);
    QPushButton* waitButton() const { return wait_; }
    QPushButton* quitButton() const { return quit_; }
    // The changes it names, as shown.
    QString listText() const;
    bool waiting() const { return waiting_; }

private:
    void refresh();
    QLabel* list_ = nullptr;
    QPushButton* wait_ = nullptr;
    QPushButton* quit_ = nullptr;
    bool waiting_ = false;
};

// Watches the program's main window: its close, while changes are under way,
// asks first (QuitQuestion); the window closes (and the program ends) once the
// user chose to quit anyway, told which changes were not sent, or once every
// change waited for has settled.
class QuitGuard : public QObject {
    Q_OBJECT
public:
    static inline const QString kNotSentTitle = QStringLiteral("Changes not sent");
    // Installs the guard on `window`; it lives as long as the window.
    static QuitGuard* watch(QWidget* window);
    // What "Quit anyway" says, from the changes under way.
    static QString notSentText(const QStringList& waiting, const QStringList& sending);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit QuitGuard(QWidget* window);
    QCoro::Task<> ask();
    void letGo();

    QPointer<QWidget> window_;
    QPointer<QuitQuestion> question_;
    bool letGo_ = false;
};

}  // namespace app
