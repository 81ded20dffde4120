/*
 * Drives the PDF viewer through its channel as the program would: a small generated PDF goes into
 * the fixture's temporary folder, and open, search and renderPage are called on its path. Page
 * counts, hit boxes, image sizes and error codes are compared with what is known of the generated
 * pages. Pages count from 0 throughout.
 */
#include <QImage>

#include "engine/plugin_channels.h"
#include "plugin_test_support.h"

using PdfViewerPlugin = PluginTest;

TEST_F(PdfViewerPlugin, OpensRendersAndFindsAWordOnItsPage) {
    const QString path = tempFile("manual.pdf");
    ASSERT_TRUE(writeFile(path, makeTestPdf({{"Alpha intro", {72, 100}, {}},
                                             {"Find the zephyr here", {100, 200}, {}},
                                             {"Omega", {72, 100}, {}}})));
    const engine::ChannelResult opened = call(engine::channels::kPdfViewer, "open", QVariantMap{{"path", path}});
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(opened.value.toMap().value("pageCount"), QVariant(3));

    // The page has "zephyr" in small letters, so the single hit also shows that the search ignores
    // case.
    const engine::ChannelResult found =
        call(engine::channels::kPdfViewer, "search", QVariantMap{{"path", path}, {"text", "Zephyr"}});
    ASSERT_TRUE(found.ok());
    const QVariantList hits = found.value.toList();
    ASSERT_EQ(hits.size(), 1);
    const QVariantMap hit = hits[0].toMap();
    EXPECT_EQ(hit.value("page"), QVariant(1));
    // "Find the " is about 65 points wide at 14 points; the baseline is at 200.
    EXPECT_NEAR(hit.value("x").toDouble(), 165, 20);
    // Accepts a top edge from 180 to 200, just above the baseline and measured from the top of the
    // page; measured from the bottom, the baseline would be at 842 - 200 = 642.
    EXPECT_NEAR(hit.value("y").toDouble(), 190, 10);
    EXPECT_NEAR(hit.value("width").toDouble(), 50, 20);
    EXPECT_GT(hit.value("height").toDouble(), 5);

    const engine::ChannelResult none =
        call(engine::channels::kPdfViewer, "search", QVariantMap{{"path", path}, {"text", "absent"}});
    // A word that is not found is a success with an empty list, not an error.
    EXPECT_TRUE(none.ok() && none.value.toList().isEmpty());

    const engine::ChannelResult page =
        call(engine::channels::kPdfViewer, "renderPage", QVariantMap{{"path", path}, {"page", 2}, {"width", 300}});
    ASSERT_TRUE(page.ok());
    const QImage image = page.value.value<QImage>();
    // Only the width is given and the height follows the A4 shape: 300 * 842 / 595 is about 424.5,
    // which comes out as 425.
    EXPECT_EQ(image.size(), QSize(300, 425));
    // Three pages have the indexes 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(call(engine::channels::kPdfViewer, "renderPage", QVariantMap{{"path", path}, {"page", 3}}).errorCode,
              "invalid_page");
}

TEST_F(PdfViewerPlugin, MissingOrBrokenFilesAreErrors) {
    ASSERT_TRUE(writeFile(tempFile("broken.pdf"), "not a pdf"));
    EXPECT_EQ(call(engine::channels::kPdfViewer, "open", QVariantMap{{"path", tempFile("none.pdf")}}).errorCode,
              "not_found");
    EXPECT_EQ(call(engine::channels::kPdfViewer, "open", QVariantMap{{"path", tempFile("broken.pdf")}}).errorCode,
              "invalid_pdf");
}
