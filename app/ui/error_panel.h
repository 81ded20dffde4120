#pragma once
#include <QString>
#include <functional>

class QLabel;
class QPushButton;
class QWidget;

namespace app {

// What differs between the failure panels of the screens: the names tests and
// the style sheet find the text and the button by, the button's text, the mark
// and how the panel is laid out.
struct ErrorPanelLook {
    QString textName = QStringLiteral("ErrorText");
    QString retryName = QStringLiteral("RetryButton");
    QString retryText = QStringLiteral("↻ Retry");
    QString mark = QStringLiteral("⚠");
    // Centred: the mark drawn large in the danger colour and everything
    // centred in the free room (a page of its own). Card: the mark as a line
    // of text and the text across the panel's width (a panel inside a card).
    enum class Layout { Centred, Card } layout = Layout::Centred;
    // Centred: the drawn mark's size, and whether the text spans the panel's
    // width (else it is as wide as it needs, in the middle).
    int markSize = 40;
    bool textAcross = false;
    // Card: whether the parts stand in the middle of the panel's height.
    bool middle = false;
};

struct ErrorPanelParts {
    QLabel* text = nullptr;  // plain text, wrapped and centred
    QPushButton* retry = nullptr;
};

// Lays the failure panel into `panel` (which has no layout yet): the mark, the
// text and the retry button, which calls `retry`.
ErrorPanelParts fillErrorPanel(QWidget* panel, const ErrorPanelLook& look, std::function<void()> retry);

}  // namespace app
