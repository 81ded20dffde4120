// The dashboard at every window size a user can leave it at: its tile area
// comes to rest (its scroll bar shown or hidden for good) and every tile shows
// whole or can be scrolled to, for the owner's six tiles and a staff member's few.
#include "dashboard_fixture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QScrollBar>
#include <QTimer>

namespace TEST_FILE_SCOPE {

using namespace dashtest;

namespace {

// Counts what a layout that has not come to rest keeps doing inside a window:
// layout requests, resizes and widgets shown or hidden (a scroll bar's flips).
// A layout that flips for good may never hand the loop back: each flip posts the
// next, delivered in the same pass. Past `runaway` such events in one turn the
// count stops them from reaching the window's widgets for the rest of that turn,
// so the pass ends and the test can name the size.
class Stirring : public QObject {
public:
    explicit Stirring(QWidget* window, int runaway = 5000) : window_(window), runaway_(runaway) {
        qApp->installEventFilter(this);
    }
    ~Stirring() override { qApp->removeEventFilter(this); }
    // What the turn just ended stirred; the stop, if any, is lifted.
    int take() {
        stopped_ = false;
        return std::exchange(count_, 0);
    }
    bool ranAway() const { return ranAway_; }
    void clear() { ranAway_ = false; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
            case QEvent::LayoutRequest:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                if (!o->isWidgetType() || !window_->isAncestorOf(static_cast<QWidget*>(o))) return false;
                if (++count_ > runaway_) stopped_ = ranAway_ = true;
                return stopped_;
            default:
                return false;
        }
    }

private:
    QWidget* window_;
    int runaway_;
    int count_ = 0;
    bool stopped_ = false;
    bool ranAway_ = false;
};

// One turn of the running event loop: what was posted before it is delivered.
void oneTurn() {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// Turns the loop until `quiet` turns in a row stir nothing inside the window;
// false when that does not come within `most` turns, or a turn ran away.
bool comesToRest(Stirring& stirring, int most = 300, int quiet = 3) {
    stirring.clear();
    int still = 0;
    for (int turn = 0; turn < most; ++turn) {
        oneTurn();
        still = stirring.take() == 0 ? still + 1 : 0;
        if (stirring.ranAway()) return false;
        if (still == quiet) return true;
    }
    return false;
}

QString sizeText(QSize s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }

// The sizes users left the window at when the tile area never came to rest,
// with their neighbours.
QList<QSize> seenSizes() {
    QList<QSize> out;
    for (QSize seen : {QSize(1226, 596), QSize(920, 494), QSize(920, 495), QSize(920, 496), QSize(921, 495)})
        for (int dw = -3; dw <= 3; ++dw)
            for (int dh = -3; dh <= 3; ++dh) out << seen + QSize(dw, dh);
    return out;
}

// Every width from 900 to 1300 at one height.
QList<QSize> widthsAt(int height) {
    QList<QSize> out;
    for (int w = 900; w <= 1300; ++w) out << QSize(w, height);
    return out;
}

// A row: whose dashboard (the owner's six tiles or a staff member's three) and
// the window sizes it is left at, one after another.
struct Row {
    const char* name;
    bool staff;
    int height;  // of the sweep of widths; 0 for the sizes users met
};

class DashboardSizes : public DashboardFixture, public ::testing::WithParamInterface<Row> {
protected:
    // Resizes the window to each size in turn; returns the sizes at which the
    // tile area did not come to rest or left a tile out of reach.
    QStringList faults(app::MenusScreen* s, const QList<QSize>& sizes) {
        auto* area = s->findChild<app::dashboard::TileArea*>();
        if (!area) return {QStringLiteral("no tile area")};
        Stirring stirring(frame.get());
        QStringList out;
        for (QSize size : sizes) {
            frame->resize(size);
            if (!comesToRest(stirring)) {
                out << sizeText(size) + QStringLiteral(": never came to rest (tile area ") + sizeText(area->size()) +
                           QStringLiteral(")");
                continue;
            }
            const QWidget* view = area->viewport();
            const bool bar = area->verticalScrollBar()->isVisible();
            for (QAbstractButton* t : s->tiles()) {
                const QRect r = t->geometry();
                // Never under the bar or past the view's right edge; below the
                // view's bottom only where the bar scrolls to it.
                if (r.left() < 0 || r.right() >= view->width() || (!bar && r.bottom() >= view->height())) {
                    out << sizeText(size) + QStringLiteral(": ") + t->text() + QStringLiteral(" cut, at ") +
                               QStringLiteral("%1,%2 %3 in a view of ").arg(r.x()).arg(r.y()).arg(sizeText(r.size())) +
                               sizeText(view->size()) + (bar ? QStringLiteral(" with the bar") : QString());
                    break;
                }
            }
            if (out.size() >= 12) break;  // enough to name the fault
        }
        return out;
    }
};

}  // namespace

TEST_P(DashboardSizes, TheTileAreaComesToRestAndEveryTileCanBeReached) {
    const Row& row = GetParam();
    if (row.staff)
        server.queue(kPerms, Answer::json(R"({"status":"success","permission_row_found":"1","permissions":)"
                                          R"({"can_billing":1,"can_search":1,"can_payments":1}})"));
    auto* s = open(row.staff ? employee() : Ctx{});
    ASSERT_TRUE(settled(s));
    ASSERT_EQ(s->tiles().size(), row.staff ? 3 : 6);
    const QStringList found = faults(s, row.height ? widthsAt(row.height) : seenSizes());
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

// Offscreen, before the bar was decided from the area's own size, the owner's
// two rows of tiles flipped at 1194-1213x495 and a staff member's one row at
// 1200-1213x300; under X the owner's did at the sizes users met.
INSTANTIATE_TEST_SUITE_P(Windows, DashboardSizes,
                         ::testing::Values(Row{"OwnerSeen", false, 0}, Row{"Owner360", false, 360},
                                           Row{"Owner495", false, 495}, Row{"Owner596", false, 596},
                                           Row{"Owner720", false, 720}, Row{"Owner1080", false, 1080},
                                           Row{"StaffSeen", true, 0}, Row{"Staff300", true, 300},
                                           Row{"Staff330", true, 330}, Row{"Staff720", true, 720}),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace TEST_FILE_SCOPE
