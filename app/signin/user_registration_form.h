/*
 * Declares a widget that works on a separate state object and keeps its line edits, error labels
 * and clear actions in arrays sized by that state's text field count. Choices and checks are
 * coroutine tasks, which can suspend while they wait and leave the event loop running. Plain
 * pointers hold the widgets that must be reached again after they are built.
 */
#pragma once
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "signin/registration_form_state.h"

class QAbstractButton;
class QAction;
class QCheckBox;
class QFrame;
class QJsonObject;
class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QToolButton;

namespace app {

class DecoratedPickerTile;
class OfflineBanner;
// An incomplete type is enough to declare a task taking a QList of it; code that calls the task
// needs the full definition.
struct SelectorItem;

// The self-registration form that the login screen opens: account, laundry,
// contact and location details and the terms; a successful submission
// clears it and leaves it open.
class UserRegistrationForm : public QWidget {
    Q_OBJECT
public:
    explicit UserRegistrationForm(QWidget* parent = nullptr);
    ~UserRegistrationForm() override;

    UserRegistrationFormState* state() const { return state_; }

    // The pickers (also used by the tests to drive them).
    QCoro::Task<std::optional<QString>> _openSelectorSheet(QList<SelectorItem> items, QString title, QString current);
    // The arguments are taken by value, so the coroutine frame owns its copies and they stay valid
    // across a suspension.
    QCoro::Task<> _showSelectionDialog(QStringList list, std::function<void(const QString&)> onChosen, QString title,
                                       std::optional<QString> current);
    QCoro::Task<> _showBranchErrorDialog(QString error);

protected:
    // Returning true stops the event from reaching the watched object.
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    using Input = UserRegistrationFormState::Input;

    QWidget* _buildTextField(const QString& label, Input field, const QString& icon);
    QWidget* _buildBranchCodeField();
    QWidget* _buildUserTypeSelectorField();
    QWidget* _buildGenderSelectorField();
    QWidget* _buildLocationTiles();
    QWidget* _buildTermsRow();
    QWidget* _offlineBanner();
    QWidget* _bottomPrimaryButton();
    QWidget* _tipsBox(const QStringList& lines);
    QWidget* card(const QString& icon, const QString& title, const QList<QWidget*>& content);

    QCoro::Task<> pickUserType();
    QCoro::Task<> pickGender();
    QCoro::Task<> pickState();
    QCoro::Task<> pickCity();
    QCoro::Task<> checkFromBranchField();
    void submit();
    void render();

    // A QPointer turns null when the state object is destroyed, so state() can return null.
    QPointer<UserRegistrationFormState> state_;
    // Each slot here and in the next two arrays starts null.
    QLineEdit* fields_[UserRegistrationFormState::kTextFields] = {};
    QLabel* errors_[UserRegistrationFormState::kTextFields] = {};
    QAction* clear_[UserRegistrationFormState::kTextFields] = {};
    DecoratedPickerTile* userTypeTile_ = nullptr;
    DecoratedPickerTile* genderTile_ = nullptr;
    DecoratedPickerTile* stateTile_ = nullptr;
    DecoratedPickerTile* cityTile_ = nullptr;
    QWidget* branchRow_ = nullptr;
    QToolButton* checkButton_ = nullptr;
    QWidget* checkBusy_ = nullptr;
    QCheckBox* terms_ = nullptr;
    OfflineBanner* banner_ = nullptr;
    QLabel* hint_ = nullptr;
    QAbstractButton* submit_ = nullptr;
};

}  // namespace app
