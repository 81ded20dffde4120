#include "ui/fill_columns.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>

#include <numeric>

namespace app {

QList<int> columnsFilling(const QList<int>& widths, int available) {
    const qint64 least = std::accumulate(widths.begin(), widths.end(), qint64(0));
    if (widths.isEmpty() || least <= 0 || available <= least) return widths;
    // In proportion to the widths, by running sums, so that the parts add up to the room.
    const qint64 room = available - least;
    QList<int> out;
    out.reserve(widths.size());
    qint64 before = 0;
    for (int w : widths) {
        const qint64 after = before + w;
        out << w + int(room * after / least - room * before / least);
        before = after;
    }
    return out;
}

namespace {

class ColumnFiller : public QObject {
public:
    ColumnFiller(QTableView* table, QList<int> widths)
        : QObject(table), table_(table), viewport_(table->viewport()), widths_(std::move(widths)) {
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        viewport_->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        // A viewport resized while hidden gets no resize event: its size is read
        // again when shown. Its last events come while the table is being
        // destroyed, when the table must not be called: only these two act.
        if ((e->type() == QEvent::Resize || e->type() == QEvent::Show) && watched == viewport_) apply();
        return false;
    }

private:
    void apply() {
        const QList<int> w = columnsFilling(widths_, viewport_->width());
        for (int c = 0; c < w.size() && c < table_->horizontalHeader()->count(); ++c)
            if (table_->columnWidth(c) != w[c]) table_->setColumnWidth(c, w[c]);
    }

    QTableView* table_;
    QWidget* viewport_;
    QList<int> widths_;
};

}  // namespace

void fillColumns(QTableView* table, QList<int> widths) { new ColumnFiller(table, std::move(widths)); }

}  // namespace app
