#pragma once
#include <QWidget>

namespace app {

// The app bar's ground: the house gradient from blue (top left) to teal
// (bottom right).
class GradientBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace app
