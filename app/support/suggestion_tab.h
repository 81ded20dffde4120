#pragma once
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace app {

class OfflineBanner;
class SuggestionTabState;

// The "Suggestion" tab of the contact page: the greeting by the server's
// name for the user, and the form (subject, priority, suggestion) whose SEND
// posts it. The keyboard goes subject, priority, suggestion, SEND.
class SuggestionTab : public QWidget {
    Q_OBJECT
public:
    SuggestionTab(QString userId, QString branchCode, QWidget* parent = nullptr);

    SuggestionTabState* state() const { return state_; }
    QLabel* greeting() const { return greeting_; }
    QLineEdit* subjectField() const { return subject_; }
    QComboBox* priorityField() const { return priority_; }
    QPlainTextEdit* suggestionField() const { return suggestion_; }
    QPushButton* sendButton() const { return send_; }
    QToolButton* subjectClear() const { return subjectClear_; }
    QToolButton* suggestionClear() const { return suggestionClear_; }
    OfflineBanner* offlineBanner() const { return banner_; }

private:
    void _refresh();
    void _resetFields();

    SuggestionTabState* state_;
    OfflineBanner* banner_ = nullptr;
    QLabel* greeting_ = nullptr;
    QLineEdit* subject_ = nullptr;
    QToolButton* subjectClear_ = nullptr;
    QComboBox* priority_ = nullptr;
    QPlainTextEdit* suggestion_ = nullptr;
    QToolButton* suggestionClear_ = nullptr;
    QPushButton* send_ = nullptr;
};

}  // namespace app
