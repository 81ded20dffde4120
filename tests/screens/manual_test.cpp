// The user manual viewer with the real PDF viewer plugin: the packaged
// manual served by a scripted server, its search counted against poppler's
// reading of the same file, and the load's failures.
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QToolButton>

#include "engine/engine.h"
#include "pdf_viewer/pdf_viewer_plugin.h"
#include "shell/assets.h"
#include "support/manual_screen.h"
#include "support/manual_screen_state.h"
#include "support_fixture.h"

namespace TEST_FILE_SCOPE {

using namespace supporttest;
using testsupport::Answer;

namespace {

const QString kManual = app::ManualScreenState::kManualPath;

// Gives empty bytes when the file cannot be opened; the viewer then never shows its pages and the
// test stops at its first wait.
QByteArray manualBytes() {
    QFile f(QStringLiteral(PELLOMAR_SOURCE_DIR "/assets/manuals/quenbys_user_manual_lumo.pdf"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// How often poppler's text of the manual holds `word`, case ignored.
int popplerCount(const QString& word) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral(PELLOMAR_SOURCE_DIR "/assets/manuals/quenbys_user_manual_lumo.pdf"),
                                          QStringLiteral("-")});
    // Without pdftotext, or after 20 seconds, the count is -1, which the test's lower limit on the
    // expected count rejects.
    if (!p.waitForFinished(20000)) return -1;
    return int(QString::fromUtf8(p.readAllStandardOutput()).count(word, Qt::CaseInsensitive));
}

struct ManualHarness : Harness {
    QPointer<app::ManualScreen> screen;
    // The real plugin, the server's address and the answer must all be ready before the screen is
    // pushed, because the screen starts loading at once.
    explicit ManualHarness(Answer manual) : Harness(QByteArray()) {
        testsupport::useRealPlugin(QStringLiteral("pdf_viewer"), PdfViewerPluginRegister);
        qputenv("PELLOMAR_WEB_URL", server.baseUrl().toUtf8());
        server.on(kManual, manual);
        push(new QWidget);  // the dashboard below
        screen = push(new app::ManualScreen);
    }
    // The variable belongs to the whole process; left set, it would point later tests at a server
    // that is gone.
    ~ManualHarness() { qunsetenv("PELLOMAR_WEB_URL"); }
    app::ManualScreenState* state() const { return screen->state(); }
    // The end of loading is not enough: the page widgets must also have reached the document's
    // page count.
    bool shown() {
        return testsupport::waitUntil([&] { return !state()->loading() && screen->pages().size() == state()->pageCount(); }, 20000ms);
    }
    void search(const QString& text) {
        testsupport::keyClick(screen, Qt::Key_F, Qt::ControlModifier);
        testsupport::inLoop([&] {
            // Selecting everything first makes the typed text replace an earlier search word
            // instead of adding to it.
            screen->searchField()->selectAll();
            QTest::keyClicks(screen->searchField(), text);
        });
        testsupport::keyClick(screen->searchField(), Qt::Key_Return);
    }
};

// Only the content type differs from the other answers; the bytes go out as given.
Answer pdf(const QByteArray& body) {
    Answer a = Answer::json(body);
    a.contentType = "application/pdf";
    return a;
}

}  // namespace

TEST(ManualScreen, LoadsTheManualAndSearchesItByKeyboard) {
    ManualHarness h(pdf(manualBytes()));
    EXPECT_TRUE(h.screen->spinner()->isVisible());
    ASSERT_TRUE(h.shown());
    EXPECT_FALSE(h.screen->spinner()->isVisible());
    EXPECT_GT(h.state()->pageCount(), 1);
    EXPECT_EQ(h.server.requestsTo(kManual).value(0).method, QByteArray("GET"));
    EXPECT_FALSE(h.screen->matchBar()->isVisible());

    const QString word = QStringLiteral("dashboard");
    const int expected = popplerCount(word);
    // The steps below need places one, two and last to be different, so more than two matches are
    // required.
    ASSERT_GT(expected, 2);
    // Blanks around the word and its capital letter must not matter, as the expected count is for
    // the plain lower-case word.
    h.search(QStringLiteral("  Dashboard "));
    EXPECT_TRUE(testsupport::focusedIn(h.screen->searchField()));
    // The search reads every page's text: slow on a loaded machine.
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.screen->matchBar()->isVisible(); }, 20000ms))
        << h.state()->count() << " " << h.screen->searchField()->text().toStdString() << " " << h.state()->searching();
    EXPECT_EQ(h.state()->count(), expected);
    EXPECT_EQ(h.screen->counter()->text(), QStringLiteral("1 of %1").arg(expected));
    // Marks are counted over all pages, so every match must be drawn exactly once, not just the
    // current one.
    int marks = 0;
    for (auto* page : h.screen->pages()) marks += page->markCount();
    EXPECT_EQ(marks, expected);

    // Previous at the first goes to the last; next at the last to the first.
    Harness::click(h.screen->previousButton());
    EXPECT_EQ(h.screen->counter()->text(), QStringLiteral("%1 of %1").arg(expected));
    Harness::click(h.screen->nextButton());
    EXPECT_EQ(h.screen->counter()->text(), QStringLiteral("1 of %1").arg(expected));
    // Down in the search field moves like the next button.
    testsupport::keyClick(h.screen->searchField(), Qt::Key_Down);
    EXPECT_EQ(h.screen->counter()->text(), QStringLiteral("2 of %1").arg(expected));

    // Spaces alone do nothing; the search shown stays.
    testsupport::inLoop([&] { h.screen->searchField()->setText(QStringLiteral("   ")); });
    testsupport::keyClick(h.screen->searchField(), Qt::Key_Return);
    // Gives a search that was started by mistake time to change the count before it is read.
    testsupport::pump(50);
    EXPECT_EQ(h.state()->count(), expected);

    // Escape closes the search: no marks, no bar, the title back, an empty field next time.
    testsupport::keyClick(h.screen->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(h.screen->matchBar()->isVisible());
    EXPECT_FALSE(h.screen->searchField()->isVisible());
    EXPECT_EQ(h.screen->title(), QStringLiteral("User Manual"));
    marks = 0;
    for (auto* page : h.screen->pages()) marks += page->markCount();
    EXPECT_EQ(marks, 0);
    // Opening the search again by its button shows that Escape also emptied the field.
    Harness::click(h.screen->searchButton());
    EXPECT_TRUE(h.screen->searchField()->isVisible());
    EXPECT_TRUE(h.screen->searchField()->text().isEmpty());

    // A word that is not there shows nothing.
    h.search(QStringLiteral("zzqxj"));
    testsupport::pump(100);
    EXPECT_FALSE(h.screen->matchBar()->isVisible());
    EXPECT_TRUE(h.notices().isEmpty());
}

TEST(ManualScreen, AFailedLoadEndsTheSpinnerWithOnePlainNotice) {
    Answer slowHtml = Answer::json("<html>not a manual</html>");
    slowHtml.contentType = "text/html";
    // Four ways to fail: an error status, a connection closed without an answer, a web page
    // instead of a PDF, and a body that starts like a PDF but cannot be read. All must end alike.
    for (const Answer& answer : {Answer::json("missing", 404), Answer::closed(), slowHtml, pdf("%PDF-1.4 broken")}) {
        ManualHarness h(answer);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !h.state()->loading(); }, 20000ms));
        ASSERT_TRUE(h.waitNotices(1));
        // The first notice is already there; the extra time lets a second one appear, so that the
        // count of one means something.
        testsupport::pump(50);
        ASSERT_EQ(h.notices().size(), 1);
        EXPECT_TRUE(h.lastNotice().plain);
        EXPECT_EQ(h.lastNotice().message, QStringLiteral("Failed to load manual. Check internet connection."));
        EXPECT_FALSE(h.screen->spinner()->isVisible());
        EXPECT_TRUE(h.screen->pages().isEmpty());
    }
}

}  // namespace TEST_FILE_SCOPE
