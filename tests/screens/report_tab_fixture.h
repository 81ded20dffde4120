// A report tab of the hub against a scripted server whose shop details
// are refused (the PDFs carry no shop name), with the tab's screen typed.
#pragma once
#include "report_hub_fixture.h"

namespace reporttest {

class ReportTab : public testsupport::ReportTabTest {
protected:
    void SetUp() override {
        ReportTabTest::SetUp();
        server.on(app::reportkit::kShopDetailsPath, testsupport::Answer::json(R"({"status":"error"})"));
    }
    // Opens the hub on tab `index` and waits for "Show".
    template <class Screen>
    Screen* open(int index) {
        return qobject_cast<Screen*>(ReportTabTest::open(index));
    }
    void close() {
        frame.reset();
        testsupport::resetAppState();
    }
    // Picks `value` on the sheet that `opener` opens.
    void pick(app::ReportFrame* s, QWidget* opener, const QString& key, const QString& value) {
        testsupport::mouseClick(opener, Qt::LeftButton);
        QPointer<app::SelectorSheet> sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        testsupport::mouseClick(sheet->findChild<QPushButton*>(value), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->choice(key) == value && (!sheet || !sheet->isVisible()); }));
        // The offscreen platform does not always give the window back its activation.
        ASSERT_TRUE(testsupport::showActive(frame.get()));
    }
};

}  // namespace reporttest
