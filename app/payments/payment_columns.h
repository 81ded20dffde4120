#pragma once
// The body every payment screen and tab stands on: its cards in columns inside
// a frameless scroll area, one above the other until the screen is wide.

class QBoxLayout;
class QScrollArea;
class QWidget;

namespace app::paymentcolumns {

struct Columns {
    QScrollArea* scroll = nullptr;
    QWidget* body = nullptr;  // the scroll area's widget, once the screen calls scroll->setWidget(body)
    QBoxLayout* columns = nullptr;
};

// A resizable, frameless scroll area (a child of `scrollParent`, or none) and
// its body with top-to-bottom columns, 16 px from the edges and apart.
Columns scrolled(QWidget* scrollParent);

// Lays the columns side by side when `width` is 980 px or more, else one above
// the other; gives whether they stand side by side.
bool arrange(QBoxLayout* columns, int width);

}  // namespace app::paymentcolumns
