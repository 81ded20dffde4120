#pragma once
#include <QDialog>
#include <QList>

#include <qcoro/qcorotask.h>

#include "ui/dialog_wait.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace app {


// "Do you really want to exit?": accepted for "Yes"; "No", Escape or
// closing the window count as no.
class ExitQuestionDialog : public QDialog {
    Q_OBJECT
public:
    explicit ExitQuestionDialog(QWidget* parent);
    static inline const QString kTitle = QStringLiteral("Quenby's Sorvel Mirado Lumo Exit Point");
};

// Five stars (the choice starts at 5), "Not now" and "Submit".
class StarRatingDialog : public QDialog {
    Q_OBJECT
public:
    StarRatingDialog(const QString& title, const QString& message, QWidget* parent);
    int stars() const { return stars_; }
    void choose(int stars);
    QList<QToolButton*> starButtons() const { return starButtons_; }
    QPushButton* submitButton() const { return submit_; }
    QPushButton* notNowButton() const { return notNow_; }
    QString choiceText() const;

private:
    int stars_ = 5;
    QList<QToolButton*> starButtons_;
    QLabel* choice_ = nullptr;
    QPushButton* submit_ = nullptr;
    QPushButton* notNow_ = nullptr;
};

// One broadcast message in full, with "Close".
class BroadcastDialog : public QDialog {
    Q_OBJECT
public:
    BroadcastDialog(const QString& title, const QString& message, QWidget* parent);
};

// The share sheet of the dashboard: the two invitations. Its result is the
// chosen entry (1 this program, 2 the booking app) or 0.
class ShareAppSheet : public QDialog {
    Q_OBJECT
public:
    explicit ShareAppSheet(QWidget* parent);
    enum Entry { None = 0, ProgramEntry = 1, BookingAppEntry = 2 };
};

// "Permissions Required": "Retry" (accepted) or "Open Settings" (result 2).
class PermissionDeniedDialog : public QDialog {
    Q_OBJECT
public:
    explicit PermissionDeniedDialog(QWidget* parent);
};

}  // namespace app
