// The symbols no font of a plain desktop has are drawn: each leaves ink of its
// colour, and each differs from the others.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "ui/drawn_symbols.h"

namespace TEST_FILE_SCOPE {

namespace {

// Counts the pixels that are more than half opaque and lie within 30 of the colour in red and in
// blue. Green is not compared, and fainter edge pixels are left out.
int inkOf(const QPixmap& pm, const QColor& colour) {
    const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.alpha() > 128 && qAbs(c.red() - colour.red()) < 30 && qAbs(c.blue() - colour.blue()) < 30) ++n;
        }
    return n;
}

}  // namespace

TEST(DrawnSymbols, EachLeavesInkOfItsOwnShape) {
    const QColor colour(0x1E88E5);
    const QString all[] = {app::symbols::kLocation, app::symbols::kInfo, app::symbols::kBrokenPicture, app::symbols::kBin,
                           app::symbols::kPersonAdd};
    QList<QImage> shapes;
    for (const QString& s : all) {
        SCOPED_TRACE(s.toStdString());
        EXPECT_TRUE(app::symbols::isDrawn(s));
        const QPixmap pm = app::symbols::pixmap(s, colour, 22);
        // Stops the test on a wrong size, since the ink threshold below assumes 484 pixels: more
        // than 25 of them is a little over 5%.
        ASSERT_EQ(pm.size(), QSize(22, 22));
        EXPECT_GT(inkOf(pm, colour), 25);
        const QImage img = pm.toImage();
        // Compares with each symbol drawn before it, so five symbols make ten pairs and two that
        // share one drawing fail here.
        for (const QImage& other : shapes) EXPECT_NE(img, other);
        shapes << img;
    }
    EXPECT_FALSE(app::symbols::isDrawn(QStringLiteral("#")));
    // Left unfilled, because only what paint returns is checked, not the pixels.
    QPixmap none(8, 8);
    QPainter p(&none);
    EXPECT_FALSE(app::symbols::paint(p, QStringLiteral("#"), QRectF(0, 0, 8, 8), colour));
}

}  // namespace TEST_FILE_SCOPE
