/*
 * Builds the scrolling card body for payment screens and turns its layout direction as the width
 * crosses the wide limit.
 */
#include "payments/payment_columns.h"

#include <QBoxLayout>
#include <QScrollArea>

namespace app::paymentcolumns {

Columns scrolled(QWidget* scrollParent) {
    Columns c;
    c.scroll = new QScrollArea(scrollParent);
    c.scroll->setWidgetResizable(true);
    c.scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent, so it leaks unless the caller hands it to the scroll area.
    c.body = new QWidget;
    c.columns = new QBoxLayout(QBoxLayout::TopToBottom, c.body);
    c.columns->setContentsMargins(16, 16, 16, 16);
    c.columns->setSpacing(16);
    return c;
}

bool arrange(QBoxLayout* columns, int width) {
    const bool wide = width >= 980;
    columns->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    return wide;
}

}  // namespace app::paymentcolumns
