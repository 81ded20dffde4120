/*
 * Builds a page under the given parent and lays out on it one endless progress bar of fixed width.
 */
#include "ui/busy_view.h"

#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

namespace app {

QWidget* busyView(QWidget* parent, int barWidth, const QString& barName) {
    auto* page = new QWidget(parent);
    auto* col = new QVBoxLayout(page);
    auto* bar = new QProgressBar(page);
    if (!barName.isEmpty()) bar->setObjectName(barName);
    bar->setRange(0, 0);  // busy: it runs until hidden
    bar->setTextVisible(false);
    bar->setFixedWidth(barWidth);
    // Equal stretches above and below hold the bar at mid height.
    col->addStretch();
    col->addWidget(bar, 0, Qt::AlignCenter);
    col->addStretch();
    return page;
}

}  // namespace app
