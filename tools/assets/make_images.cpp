// Renders the program's packaged pictures (logo, banner, icons) and the user manual PDF.
//
// Build and run by hand (not part of the CMake build):
//   g++ -std=c++20 -fPIC make_images.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make_images
//   QT_QPA_PLATFORM=offscreen /tmp/make_images /work/main/assets
//
// Everything is drawn with QPainter from simple shapes and the DejaVu fonts, so the
// output is reproducible and carries nobody else's artwork.

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRadialGradient>
#include <QTextDocument>
#include <QAbstractTextDocumentLayout>
#include <QTextStream>

#include <cmath>
#include <functional>

namespace {

// This blue is repeated as plain numbers in the "billing" icon and in the heading colour of the
// manual's style sheet, so a change of shade has to be made there too.
const QColor kHouseBlue(0xFF11518A);
const QColor kHouseTeal(0xFF00BFA6);
const QString kFamily = QStringLiteral("DejaVu Sans");

// Absolute path of the assets folder, without a trailing slash in the usual case. main sets it
// before the first picture is made, and save and makeManual add their relative paths to it.
QString g_root;

// Sizes are whole pixels: 91.6 becomes 92, and anything that rounds below 1 is raised to 1,
// because QFont does not accept a pixel size of zero or less.
QFont font(qreal pixelSize, bool bold = true)
{
    QFont f(kFamily);
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// A new QImage holds undefined pixels, so the fill is what makes the corners around a rounded card
// transparent instead of random.
QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Writes one finished picture below g_root, creating its folder if needed. The caller must have
// ended its painter on the image first. A failed write aborts the whole run through qFatal, so the
// pictures that come later are not produced.
void save(const QImage &img, const QString &relPath)
{
    const QString path = g_root + QLatin1Char('/') + relPath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // PNG is lossless, so the low quality value 9 costs no detail; in Qt it only asks for stronger
    // compression and a smaller file.
    if (!img.save(path, "PNG", 9))
        qFatal("cannot write %s", qPrintable(path));
    QTextStream(stdout) << relPath << '\n';
}

// The gradient runs corner to corner in the painter's coordinates, not relative to the shape being
// filled, so r should be the same rectangle that is then painted with it.
QLinearGradient houseGradient(const QRectF &r)
{
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, kHouseBlue);
    g.setColorAt(1, kHouseTeal);
    return g;
}

QPen roundPen(const QColor &c, qreal w)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A T-shirt outline in the unit square, scaled into box.
QPainterPath shirtPath(const QRectF &box)
{
    // Maps a point of the unit square into box, with y growing downwards. In a box of 100 by 200
    // at the origin, (0.5, 0.16) lands on (50, 32). Width and height scale separately, so a tall
    // box gives a long shirt.
    auto p = [&](qreal x, qreal y) { return QPointF(box.left() + x * box.width(), box.top() + y * box.height()); };
    QPainterPath path;
    path.moveTo(p(0.38, 0.0));
    // The neckline. A quadratic curve reaches only halfway to its control point, so the control at
    // 0.16 gives a neck that dips 0.08 of the box height.
    path.quadTo(p(0.5, 0.16), p(0.62, 0.0));
    path.lineTo(p(0.80, 0.04));
    path.lineTo(p(1.00, 0.26));
    path.lineTo(p(0.87, 0.40));
    path.lineTo(p(0.78, 0.32));
    path.lineTo(p(0.78, 1.00));
    path.lineTo(p(0.22, 1.00));
    path.lineTo(p(0.22, 0.32));
    path.lineTo(p(0.13, 0.40));
    path.lineTo(p(0.00, 0.26));
    path.lineTo(p(0.20, 0.04));
    path.closeSubpath();
    return path;
}

// A coat hanger: a hook above an apex, and a triangle whose base spans width.
void drawHanger(QPainter &p, QPointF apex, qreal width, qreal drop, qreal stroke, const QColor &c)
{
    // Radius of the hook's curl. The stem adds 0.6 r and the full circle 2 r, so the hook rises
    // 2.6 r above the apex: 19.5 units for a hanger 100 wide.
    const qreal r = width * 0.075;
    QPainterPath hook;
    hook.moveTo(apex);
    hook.lineTo(apex.x(), apex.y() - r * 0.6);
    // Qt measures arc angles counter-clockwise from three o'clock, so 270 is the bottom of the
    // circle, exactly where the stem ends, and no extra joining line appears. Sweeping 240 degrees
    // passes the right side and the top and stops at the upper left, which leaves the hook open.
    hook.arcTo(QRectF(apex.x() - r, apex.y() - r * 0.6 - 2 * r, 2 * r, 2 * r), 270, 240);
    QPainterPath tri;
    tri.moveTo(apex);
    tri.lineTo(apex.x() + width / 2, apex.y() + drop);
    tri.lineTo(apex.x() - width / 2, apex.y() + drop);
    tri.closeSubpath();
    p.save();
    // drawPath also fills open paths, so without this the caller's current brush would fill both
    // the hook and the triangle.
    p.setBrush(Qt::NoBrush);
    p.setPen(roundPen(c, stroke));
    p.drawPath(hook);
    p.drawPath(tri);
    p.restore();
}

// Hanger with a shirt on it: the combined motif of the logo, banner and program icon.
void drawHangerShirt(QPainter &p, const QRectF &area, const QColor &ink, const QColor &detail)
{
    // Nearly every measure is a share of the width; the area's height only decides how far down
    // the shirt reaches. For the logo's area of 240 by 310 starting at y = 52, the apex is at
    // 90.4, the shirt begins at 112.84, and its hem sits on the area's bottom edge at 362.
    const qreal w = area.width();
    // The hook's centre line rises 2.6 x 0.075 x 0.78 w, about 0.152 w, above the apex, so 0.16 w
    // leaves just enough room for it below the top of the area.
    const QPointF apex(area.center().x(), area.top() + w * 0.16);
    const qreal hangerW = w * 0.78;
    const qreal drop = w * 0.17;
    // The shirt starts 55% of the way down the hanger's slope, so the hanger's bar falls inside
    // the shirt while the hook and the upper slopes stay visible above it.
    const QRectF shirtBox(area.left() + w * 0.02, apex.y() + drop * 0.55, w * 0.96, area.bottom() - apex.y() - drop * 0.55);
    const QPainterPath shirt = shirtPath(shirtBox);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(shirt);
    // Placket and buttons so it reads as a shirt, not a plain T.
    p.setPen(roundPen(detail, w * 0.018));
    const qreal cx = shirtBox.center().x();
    p.drawLine(QPointF(cx, shirtBox.top() + shirtBox.height() * 0.16), QPointF(cx, shirtBox.bottom() - shirtBox.height() * 0.06));
    p.setPen(Qt::NoPen);
    p.setBrush(detail);
    for (int i = 0; i < 3; ++i) {
        // The buttons sit at 0.32, 0.54 and 0.76 of the shirt's height, slightly to the right of
        // the placket line.
        const qreal y = shirtBox.top() + shirtBox.height() * (0.32 + 0.22 * i);
        p.drawEllipse(QPointF(cx + w * 0.035, y), w * 0.017, w * 0.017);
    }
    p.restore();
    // drawHanger comes after the restore and sets its own pen and brush, so it does not depend on
    // the state used for the buttons.
    drawHanger(p, apex, hangerW, drop, w * 0.045, ink);
}

// Draws one line of text at the largest size, up to maxPx, whose width fits the box. Only the
// width is tested, so the caller must choose maxPx to suit the box height. The search stops at
// about 6 pixels, and text that is still too wide then is drawn at that size anyway.
void drawFittedText(QPainter &p, const QRectF &box, const QString &text, qreal maxPx, bool bold, const QColor &c,
                    Qt::Alignment align = Qt::AlignCenter)
{
    qreal px = maxPx;
    while (px > 6 && QFontMetricsF(font(px, bold)).horizontalAdvance(text) > box.width())
        px -= 1;
    p.save();
    // This must be built with the same size and weight as the font measured in the loop, or the
    // fitted width would not hold for the text that is drawn.
    p.setFont(font(px, bold));
    p.setPen(c);
    p.drawText(box, align, text);
    p.restore();
}

// ---------- logo, program icon, banner ----------

void makeLogo()
{
    QImage img = blank(512, 512);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(16, 16, 480, 480);
    // Soft shadow under the card.
    p.setPen(Qt::NoPen);
    // Black at 40 of 255 opacity. The card painted next covers everything except the strip of 6
    // pixels by which the shadow is shifted down.
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(card.translated(0, 6), 110, 110);
    p.setBrush(houseGradient(card));
    p.drawRoundedRect(card, 110, 110);
    // Gloss on the upper half.
    QLinearGradient gloss(card.topLeft(), QPointF(card.left(), card.center().y()));
    // The white fades from 50 of 255 at the top edge to nothing at the card's middle. Beyond its
    // last stop a gradient keeps that stop's colour, so the lower half stays clear and the full
    // card shape can be drawn again, keeping its rounded corners.
    gloss.setColorAt(0, QColor(255, 255, 255, 50));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(gloss);
    p.drawRoundedRect(card, 110, 110);
    drawHangerShirt(p, QRectF(136, 52, 240, 310), Qt::white, kHouseBlue.lighter(115));
    drawFittedText(p, QRectF(40, 370, 432, 96), QStringLiteral("Quenby's"), 92, true, Qt::white);
    // The painter is ended explicitly so that it has let go of the image before save writes it.
    p.end();
    save(img, QStringLiteral("images/Kelvo_Logo.png"));
}

// A plainer relative of the logo: the same card gradient and motif, but no shadow, gloss or
// lettering. The motif's area is centred on the card at x = 128.
void makeAppIcon()
{
    QImage img = blank(256, 256);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(8, 8, 240, 240);
    p.setPen(Qt::NoPen);
    p.setBrush(houseGradient(card));
    p.drawRoundedRect(card, 56, 56);
    drawHangerShirt(p, QRectF(58, 30, 140, 196), Qt::white, kHouseBlue.lighter(115));
    p.end();
    save(img, QStringLiteral("icons/app_icon.png"));
}

void makeBanner()
{
    // Unlike the other pictures this one does not start from blank, because the opaque gradient
    // below covers every pixel before anything is blended on top.
    QImage img(1200, 400, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 1200, 400);
    g.setColorAt(0, kHouseBlue);
    g.setColorAt(1, kHouseTeal);
    p.fillRect(img.rect(), g);
    // Soap bubbles: fixed positions so every run gives the same picture.
    struct Bubble { qreal x, y, r; };
    const Bubble bubbles[] = {{60, 320, 38},  {40, 60, 22},  {330, 340, 16}, {420, 50, 30},  {560, 360, 24},
                              {700, 30, 14},  {860, 350, 34}, {980, 70, 46},  {1120, 300, 28}, {1150, 110, 16},
                              {760, 330, 10}, {660, 90, 10}, {1170, 200, 10}, {520, 120, 8}};
    for (const Bubble &b : bubbles) {
        // The highlight is centred up and to the left of the bubble. For the first one, at (60,
        // 320) with radius 38, that is (46.7, 306.7) with a gradient radius of 49.4. The far lower
        // right edge lies beyond that radius and simply takes the faint last stop.
        QRadialGradient rg(QPointF(b.x - b.r * 0.35, b.y - b.r * 0.35), b.r * 1.3);
        rg.setColorAt(0, QColor(255, 255, 255, 90));
        rg.setColorAt(1, QColor(255, 255, 255, 18));
        p.setBrush(rg);
        p.setPen(QPen(QColor(255, 255, 255, 120), 2));
        p.drawEllipse(QPointF(b.x, b.y), b.r, b.r);
    }
    // Motif on the left inside a light disc.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 38));
    p.drawEllipse(QPointF(215, 200), 150, 150);
    drawHangerShirt(p, QRectF(130, 65, 170, 260), Qt::white, kHouseBlue);
    // Title and subtitle.
    drawFittedText(p, QRectF(400, 110, 760, 110), QStringLiteral("Quenby's Sorvel Mirado"), 72, true, Qt::white,
                   Qt::AlignLeft | Qt::AlignVCenter);
    p.setPen(roundPen(QColor(255, 255, 255, 170), 4));
    p.drawLine(QPointF(404, 232), QPointF(640, 232));
    drawFittedText(p, QRectF(400, 246, 760, 60), QStringLiteral("Lumo Edition"), 40, false, QColor(255, 255, 255, 235),
                   Qt::AlignLeft | Qt::AlignVCenter);
    p.end();
    // Blending onto an opaque background leaves it opaque, so the alpha channel carries nothing
    // here and is dropped before saving.
    save(img.convertToFormat(QImage::Format_RGB32), QStringLiteral("images/banner.png"));
}

// ---------- icons ----------

// Draws one 128x128 icon: a rounded square in colour, and the glyph painted in white
// on a 128-unit canvas.
void makeIcon(const QString &name, const QColor &base, const std::function<void(QPainter &)> &glyph)
{
    // The name becomes the file name under icons, so using one twice would overwrite the earlier
    // picture. The glyph callback runs before makeIcon returns, so callbacks may capture the
    // caller's locals by reference.
    QImage img = blank(128, 128);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(4, 4, 120, 120);
    QLinearGradient g(card.topLeft(), card.bottomLeft());
    g.setColorAt(0, base.lighter(118));
    g.setColorAt(1, base.darker(108));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(card, 26, 26);
    p.save();
    // The glyph starts with no pen and with the card's gradient as the brush, so it has to set
    // each pen or brush it relies on. The save and restore around the call keep its changes from
    // leaking out.
    glyph(p);
    p.restore();
    p.end();
    save(img, QStringLiteral("icons/") + name + QStringLiteral(".png"));
}

// Centres the letter by the font's line box within the card, not by its visible ink. drawText
// takes its colour from the pen, so no brush is needed.
void letterGlyph(QPainter &p, const QString &letter, qreal px = 78)
{
    p.setPen(Qt::white);
    p.setFont(font(px));
    p.drawText(QRectF(4, 4, 120, 120), Qt::AlignCenter, letter);
}

// Text turned into a path so it can be thickened with an outline stroke.
void boldSymbol(QPainter &p, const QString &text, qreal px, const QPointF &centre, qreal extra)
{
    QPainterPath path;
    // The text is laid out with its baseline starting at the origin and then moved so that the
    // centre of its visible outline lands on centre. This gives optical centring, which drawText
    // does not, because it works from font metrics.
    path.addText(0, 0, font(px, false), text);
    const QRectF b = path.boundingRect();
    path.translate(centre - b.center());
    // The stroke straddles the outline, so a width of 3.5 thickens the symbol by 1.75 on each
    // side.
    p.setPen(roundPen(Qt::white, extra));
    p.setBrush(Qt::white);
    p.drawPath(path);
}

// Draws a head and shoulders; head is the centre of the head circle, and the other sizes are
// multiples of scale. At scale 1 with the head at (52, 48), the head ends at y = 62 and the body
// spans y 68 to 98 and x 24 to 80.
void person(QPainter &p, QPointF head, qreal scale, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(head, 14 * scale, 14 * scale);
    QPainterPath body;
    const QRectF torso(head.x() - 28 * scale, head.y() + 20 * scale, 56 * scale, 52 * scale);
    body.moveTo(torso.left(), torso.bottom() - 22 * scale);
    // Starts at nine o'clock and sweeps clockwise over the top to three o'clock, forming the
    // shoulders. The path's start lies 8 x scale below the arc's left end, and arcTo joins the two
    // with a straight side.
    body.arcTo(QRectF(torso.left(), torso.top(), torso.width(), 44 * scale), 180, -180);
    body.lineTo(torso.right(), torso.top() + 30 * scale);
    body.lineTo(torso.left(), torso.top() + 30 * scale);
    body.closeSubpath();
    p.drawPath(body);
}

// Each makeIcon call below stands alone and writes one file. Many glyphs paint details in the
// card's own colour so that they look cut out of the white shape; that colour is written again
// inside the glyph and has to be changed together with the one passed as base.
void makeIcons()
{
    const QColor white = Qt::white;

    makeIcon(QStringLiteral("days"), QColor(0xE5, 0x73, 0x3B), [&](QPainter &p) {
        // Calendar page with binder rings and a grid of days.
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        p.drawRoundedRect(QRectF(26, 32, 76, 70), 10, 10);
        p.setBrush(QColor(0xE5, 0x73, 0x3B).darker(110));
        p.drawRect(QRectF(26, 50, 76, 4));
        p.setPen(roundPen(white, 7));
        p.drawLine(QPointF(46, 24), QPointF(46, 38));
        p.drawLine(QPointF(82, 24), QPointF(82, 38));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE5, 0x73, 0x3B));
        // Three rows of four days. The columns start at x = 35, 51, 67 and 83 and the last cell
        // ends at 93, the last row at y = 95, both inside the page that ends at 102.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col)
                p.drawRoundedRect(QRectF(35 + col * 16, 61 + row * 13, 10, 8), 2, 2);
    });

    makeIcon(QStringLiteral("time"), QColor(0x3F, 0x6F, 0xD8), [&](QPainter &p) {
        // Clock face with hour marks and two hands.
        p.setPen(roundPen(white, 7));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(64, 64), 38, 38);
        p.setPen(roundPen(white, 4));
        // Stepping by 3 draws marks only at twelve, three, six and nine o'clock. Each hour is 30
        // degrees, and using sine for x and minus cosine for y puts hour 0 at the top and runs
        // clockwise: i = 3 gives the mark from (92, 64) to (96, 64).
        for (int i = 0; i < 12; i += 3) {
            const qreal a = i * M_PI / 6;
            p.drawLine(QPointF(64 + 28 * std::sin(a), 64 - 28 * std::cos(a)), QPointF(64 + 32 * std::sin(a), 64 - 32 * std::cos(a)));
        }
        p.setPen(roundPen(white, 7));
        p.drawLine(QPointF(64, 64), QPointF(64, 38));
        p.setPen(roundPen(white, 5));
        p.drawLine(QPointF(64, 64), QPointF(84, 74));
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        // The hub is drawn last so that it covers the place where the two hands meet.
        p.drawEllipse(QPointF(64, 64), 5, 5);
    });

    makeIcon(QStringLiteral("pass"), QColor(0x8E, 0x44, 0xAD), [&](QPainter &p) {
        // Key: ring bow, shaft and two teeth.
        p.setPen(roundPen(white, 10));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(44, 64), 17, 17);
        // The shaft starts at x = 61, the right edge of the bow (44 + 17), so the two strokes join
        // without a gap.
        p.drawLine(QPointF(61, 64), QPointF(104, 64));
        p.setPen(roundPen(white, 8));
        p.drawLine(QPointF(92, 64), QPointF(92, 82));
        p.drawLine(QPointF(78, 64), QPointF(78, 78));
    });

    makeIcon(QStringLiteral("prices"), QColor(0x1E, 0x9E, 0x5A), [&](QPainter &p) {
        boldSymbol(p, QString(QChar(0x20B9)), 84, QPointF(64, 64), 3.5);
    });

    makeIcon(QStringLiteral("profile"), QColor(0x2A, 0x8C, 0xC8), [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        p.drawEllipse(QPointF(64, 46), 18, 18);
        QPainterPath body;
        body.moveTo(28, 102);
        // With both control points at y = 70 the curve peaks at 0.25 x 102 + 0.75 x 70 = 78, which
        // leaves a gap below the head, whose lower edge is at 64.
        body.cubicTo(28, 70, 100, 70, 100, 102);
        body.closeSubpath();
        p.drawPath(body);
    });

    makeIcon(QStringLiteral("suggestionbook"), QColor(0xC0, 0x39, 0x2B), [&](QPainter &p) {
        // Closed book seen from the front, with a bookmark ribbon and title lines.
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        p.drawRoundedRect(QRectF(34, 24, 60, 80), 6, 6);
        p.setBrush(QColor(0xC0, 0x39, 0x2B).darker(115));
        p.drawRect(QRectF(40, 24, 5, 80));
        p.setPen(roundPen(QColor(0xC0, 0x39, 0x2B), 4));
        p.drawLine(QPointF(54, 42), QPointF(84, 42));
        p.drawLine(QPointF(54, 52), QPointF(76, 52));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF1, 0xC4, 0x0F));
        // The ribbon is painted after the title lines and covers their right ends from x = 74. The
        // point at (80, 56) cuts the notch into its tail.
        QPainterPath ribbon;
        ribbon.moveTo(74, 24);
        ribbon.lineTo(86, 24);
        ribbon.lineTo(86, 62);
        ribbon.lineTo(80, 56);
        ribbon.lineTo(74, 62);
        ribbon.closeSubpath();
        p.drawPath(ribbon);
    });

    makeIcon(QStringLiteral("gst"), QColor(0x16, 0xA0, 0x85), [&](QPainter &p) {
        p.setPen(Qt::white);
        p.setFont(font(40));
        p.drawText(QRectF(4, 28, 120, 50), Qt::AlignCenter, QStringLiteral("GST"));
        p.setFont(font(30));
        p.drawText(QRectF(4, 70, 120, 36), Qt::AlignCenter, QStringLiteral("%"));
    });

    makeIcon(QStringLiteral("facebook"), QColor(0x3B, 0x5E, 0xA8), [&](QPainter &p) { letterGlyph(p, QStringLiteral("f"), 86); });
    makeIcon(QStringLiteral("instagram"), QColor(0xC1, 0x35, 0x84), [&](QPainter &p) { letterGlyph(p, QStringLiteral("I")); });
    makeIcon(QStringLiteral("twitter"), QColor(0x1D, 0x9B, 0xE0), [&](QPainter &p) { letterGlyph(p, QStringLiteral("T")); });
    makeIcon(QStringLiteral("youtube"), QColor(0xD3, 0x2F, 0x2F), [&](QPainter &p) { letterGlyph(p, QStringLiteral("Y")); });

    // Dashboard tiles: house blue family.
    makeIcon(QStringLiteral("billing"), QColor(0x11, 0x51, 0x8A), [&](QPainter &p) {
        // Receipt with a torn lower edge and printed lines.
        QPainterPath paper;
        paper.moveTo(36, 22);
        paper.lineTo(92, 22);
        paper.lineTo(92, 104);
        // Fourteen steps of 4 units cover the paper's width of 56, from x = 92 back to 36. Odd
        // steps rise to 98 and even ones return to 104, so the count must stay even for the tear
        // to end on the lower left corner.
        for (int i = 1; i <= 14; ++i)
            paper.lineTo(92 - 4 * i, i % 2 ? 98 : 104);
        paper.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        p.drawPath(paper);
        p.setPen(roundPen(QColor(0x11, 0x51, 0x8A), 5));
        p.drawLine(QPointF(46, 40), QPointF(82, 40));
        p.drawLine(QPointF(46, 54), QPointF(82, 54));
        p.drawLine(QPointF(46, 68), QPointF(68, 68));
        p.drawLine(QPointF(74, 84), QPointF(82, 84));
    });

    makeIcon(QStringLiteral("clients"), QColor(0x00, 0x89, 0x7B), [&](QPainter &p) {
        // The person behind is drawn first, smaller and translucent, so that the solid one in
        // front overlaps it.
        person(p, QPointF(82, 42), 0.8, QColor(255, 255, 255, 170));
        person(p, QPointF(52, 48), 1.0, white);
    });

    makeIcon(QStringLiteral("search"), QColor(0x5C, 0x6B, 0xC0), [&](QPainter &p) {
        p.setPen(roundPen(white, 10));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(56, 56), 24, 24);
        p.setPen(roundPen(white, 14));
        p.drawLine(QPointF(75, 75), QPointF(98, 98));
    });

    makeIcon(QStringLiteral("payments"), QColor(0x2E, 0x7D, 0x32), [&](QPainter &p) {
        // Banknote with a rupee sign in the middle.
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        p.drawRoundedRect(QRectF(20, 38, 88, 54), 8, 8);
        p.setBrush(QColor(0x2E, 0x7D, 0x32));
        p.drawEllipse(QPointF(64, 65), 17, 17);
        p.drawEllipse(QPointF(33, 50), 4, 4);
        p.drawEllipse(QPointF(95, 80), 4, 4);
        QPainterPath rupee;
        rupee.addText(0, 0, font(26, false), QString(QChar(0x20B9)));
        // Centres the sign on its outline as boldSymbol does, but without a thickening stroke, so
        // that it stays fine enough for the small disc.
        rupee.translate(QPointF(64, 65) - rupee.boundingRect().center());
        p.setBrush(white);
        p.drawPath(rupee);
    });

    makeIcon(QStringLiteral("reports"), QColor(0xEF, 0x6C, 0x00), [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        // The three bars grow to the right but share one foot: 70 + 32, 48 + 54 and 30 + 72 all
        // give 102, just above the base line at 106.
        p.drawRoundedRect(QRectF(30, 70, 16, 32), 3, 3);
        p.drawRoundedRect(QRectF(56, 48, 16, 54), 3, 3);
        p.drawRoundedRect(QRectF(82, 30, 16, 72), 3, 3);
        p.setPen(roundPen(white, 4));
        p.drawLine(QPointF(24, 106), QPointF(104, 106));
    });

    makeIcon(QStringLiteral("settings"), QColor(0x54, 0x6E, 0x7A), [&](QPainter &p) {
        // Gear: eight teeth around a ring.
        QPainterPath gear;
        const int teeth = 8;
        for (int i = 0; i < teeth * 4; ++i) {
            // Each tooth takes four of the 32 points, 11.25 degrees apart. The half step back puts
            // the first two points at -5.625 and +5.625 degrees, so that the first tooth is
            // centred on three o'clock.
            const qreal a = (i - 0.5) * 2 * M_PI / (teeth * 4);
            // Points 0 and 1 of each group of four lie on the tooth's tip at radius 40, points 2
            // and 3 in the gap at radius 31.
            const qreal r = (i % 4 < 2) ? 40 : 31;
            const QPointF pt(64 + r * std::cos(a), 64 + r * std::sin(a));
            i == 0 ? gear.moveTo(pt) : gear.lineTo(pt);
        }
        gear.closeSubpath();
        QPainterPath hole;
        hole.addEllipse(QPointF(64, 64), 13, 13);
        p.setPen(roundPen(white, 3));
        p.setBrush(white);
        // Subtracting the circle makes a real hole through which the card's gradient shows,
        // instead of a disc in one flat colour. The 3-unit pen rounds the corners and narrows the
        // hole's radius from 13 to 11.5.
        p.drawPath(gear.subtracted(hole));
    });

    makeIcon(QStringLiteral("booking"), QColor(0x6A, 0x1B, 0x9A), [&](QPainter &p) {
        // Clipboard with a tick.
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        p.drawRoundedRect(QRectF(30, 26, 68, 80), 8, 8);
        p.setBrush(QColor(0x6A, 0x1B, 0x9A).darker(120));
        p.drawRoundedRect(QRectF(48, 18, 32, 16), 5, 5);
        p.setPen(roundPen(QColor(0x6A, 0x1B, 0x9A), 9));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(46, 68), QPointF(59, 81), QPointF(83, 53)}));
    });

    // Bill kinds.
    makeIcon(QStringLiteral("dryclean"), QColor(0x00, 0x83, 0x8F), [&](QPainter &p) {
        drawHangerShirt(p, QRectF(34, 18, 60, 90), white, QColor(0x00, 0x83, 0x8F));
    });

    makeIcon(QStringLiteral("press"), QColor(0xD8, 0x43, 0x15), [&](QPainter &p) {
        // Clothes iron with a handle and steam holes.
        QPainterPath iron;
        iron.moveTo(22, 92);
        iron.lineTo(104, 92);
        iron.lineTo(104, 72);
        iron.cubicTo(104, 56, 90, 50, 72, 50);
        iron.lineTo(50, 50);
        iron.cubicTo(34, 50, 24, 70, 22, 92);
        iron.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        p.drawPath(iron);
        p.setPen(roundPen(white, 8));
        // The handle is an open path, so the white brush left from the body would fill the space
        // under it.
        p.setBrush(Qt::NoBrush);
        QPainterPath handle;
        handle.moveTo(54, 50);
        handle.lineTo(58, 34);
        handle.lineTo(96, 34);
        handle.lineTo(96, 52);
        p.drawPath(handle);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xD8, 0x43, 0x15));
        for (int i = 0; i < 4; ++i)
            p.drawEllipse(QPointF(48 + i * 14, 84), 3, 3);
    });

    makeIcon(QStringLiteral("washing"), QColor(0x15, 0x65, 0xC0), [&](QPainter &p) {
        // Front-loading washing machine.
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        p.drawRoundedRect(QRectF(28, 20, 72, 88), 10, 10);
        p.setBrush(QColor(0x15, 0x65, 0xC0));
        p.drawRect(QRectF(28, 38, 72, 3));
        p.drawEllipse(QPointF(42, 29), 4, 4);
        p.drawRoundedRect(QRectF(70, 26, 22, 6), 3, 3);
        p.setBrush(QColor(0x15, 0x65, 0xC0).lighter(150));
        p.setPen(roundPen(QColor(0x15, 0x65, 0xC0), 5));
        p.drawEllipse(QPointF(64, 72), 24, 24);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 150));
        QPainterPath wave;
        wave.moveTo(42, 76);
        wave.cubicTo(52, 68, 60, 84, 70, 76);
        wave.cubicTo(78, 70, 84, 78, 86, 76);
        // Follows the same circle as the door, centre (64, 72) and radius 24, clockwise from the
        // right side through the bottom to the left. With the wavy line as its upper edge, the
        // path fills only the lower part of the drum with water.
        wave.arcTo(QRectF(40, 48, 48, 48), 0, -180);
        wave.closeSubpath();
        p.drawPath(wave);
    });

    makeIcon(QStringLiteral("other"), QColor(0x75, 0x75, 0x75), [&](QPainter &p) {
        // Four rounded squares: "everything else".
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        p.drawRoundedRect(QRectF(30, 30, 28, 28), 7, 7);
        p.drawRoundedRect(QRectF(70, 30, 28, 28), 7, 7);
        p.drawRoundedRect(QRectF(30, 70, 28, 28), 7, 7);
        p.setBrush(QColor(255, 255, 255, 150));
        p.drawRoundedRect(QRectF(70, 70, 28, 28), 7, 7);
    });
}

// ---------- user manual ----------

const char *const kManualTitle = "Quenby's Sorvel Mirado \u2014 Lumo Edition \u2014 User Manual";

// makeManual decodes this as UTF-8 and lays it out with Qt's rich text engine, which supports only
// a subset of HTML and CSS. The page-break styles start a new page at the larger chapters. Text
// can grow or shrink freely, since the page count is taken from the finished layout.
const char *const kManualBody = R"HTML(
<h1>Logging in</h1>
<p>Start the program. After the version check the login screen opens with the Quenby's logo and three
fields: <b>User Id</b>, <b>Login Name</b> and <b>Password</b>. Fill in all three and press <b>Login</b>.</p>
<ul>
<li>When the details are right you see <i>Login successful!</i>, hear a short welcome chime and the
dashboard opens.</li>
<li>When they are refused a low double tone plays and the server's message is shown. Check the
details and try again.</li>
<li><b>Forget Password</b> helps you set a new password; <b>Click here to Register</b> opens the
registration form for a new shop owner or employee.</li>
</ul>
<p>The program remembers your sign-in. The next time it starts it checks your session with the server and
goes straight to the dashboard.</p>

<h1>The dashboard</h1>
<p>The dashboard (<b>Main Menu</b>) is your home screen. At the top are the notification bell, the
<b>User Manual</b> (this document) and <b>Share App Link</b>, and your profile picture. Below them a
carousel shows your shop's broadcast messages.</p>
<p>Each area of the program has its own tile: <b>Billing</b>, <b>Manage Clients</b>, <b>Payments</b>,
<b>Search</b>, <b>Settings</b> and <b>Reports</b>. Employees see only the tiles the owner has allowed.</p>
<p>The menu on the left shows your and your shop's details, and holds <b>Contact Us</b>, <b>Rate Us</b>
and <b>Logout</b>. Logout ends your session on the server and returns you to the login screen.</p>

<h1 style="page-break-before: always;">Making a bill</h1>
<ol>
<li><b>Choose the kind.</b> Open <b>Billing</b> and pick one of the four kinds: <b>Dry Clean</b>,
<b>Press</b>, <b>Washing</b> or <b>Other</b>.</li>
<li><b>WhatsApp number.</b> Type the client's WhatsApp number. The program looks the client up and fills
in the name. A new client can be added on the spot.</li>
<li><b>Delivery date.</b> The program proposes a delivery date from your shop's delivery days; change it
if the client needs the clothes earlier or later. Create the bill.</li>
<li><b>Add clothes.</b> For each cloth choose the item and the work, enter the quantity and check the
rate, then add it. Every line is saved on the server at once, so nothing is lost if the window closes.</li>
<li><b>View bill.</b> Press <b>View Bill</b> to see the bill summary: bill number, dates, client, every
item and the totals with GST. Remove a wrong line here if needed.</li>
<li><b>Print.</b> Press <b>Print</b> to print the receipt on your shop printer, or share the bill as a
PDF with the client.</li>
</ol>

<h1 style="page-break-before: always;">Payments</h1>
<p>The <b>Payments</b> tile has four tabs:</p>
<ul>
<li><b>Bill Payment</b> &ndash; take payment for a bill, fully or in part.</li>
<li><b>Pay Pending</b> &ndash; settle amounts a client still owes on earlier bills.</li>
<li><b>Advance Payment</b> &ndash; record money a client pays in advance; it is used on later bills.</li>
<li><b>Daily Expenses</b> &ndash; note the shop's own spending for the day.</li>
</ul>
<p>Amounts are shown in rupees (&#8377;) with two decimals. Each saved payment is confirmed with a short
sound and a message.</p>

<h1>Reports</h1>
<p>The <b>Reports</b> tile collects the bill and work reports (summaries, details, job types, status,
pending and delivered clothes, bookings, employee history) and the money reports (paid bills, pending
amounts, advances, daily expenses, GST, revenue and net profit).</p>
<p>Choose the date range and filters, then load the report. <b>Save as PDF</b> writes the report to
<i>Downloads/Quenbys_Reports/PDF_Files</i> and opens it; <b>Save as Excel</b> writes a spreadsheet to
<i>Downloads/Quenbys_Reports/Excel_Files</i>. When there is nothing to export the program says
<i>No data available to export.</i></p>
<p>For help, open <b>Contact Us</b> from the dashboard menu: raise a support ticket or write in the
suggestion book.</p>
)HTML";

// Builds the PDF in one pass with a single painter: first the title page, then the HTML body cut
// into slices of one column height. Positions are in device units, converted from millimetres.
void makeManual()
{
    const QString path = g_root + QStringLiteral("/manuals/quenbys_user_manual_lumo.pdf");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QPdfWriter writer(path);
    writer.setTitle(QString::fromUtf8(kManualTitle));
    writer.setCreator(QStringLiteral("Quenby's Sorvel Mirado"));
    // Resolution and page layout are set before the painter starts, because page, mm and pt below
    // are all derived from them.
    writer.setResolution(300);
    // With zero margins the drawing area is the whole sheet, so the gradient band can reach the
    // paper's edges; the body text gets its margins from column instead.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));

    QPainter p(&writer);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF page(0, 0, writer.width(), writer.height());
    // At 300 dots per inch one millimetre is about 11.8 units and one point about 4.17.
    const qreal mm = writer.resolution() / 25.4;
    const qreal pt = writer.resolution() / 72.0;
    // Uses point sizes, which the PDF device scales by its own resolution, whereas font works in
    // pixels and suits the images.
    auto pdfFont = [&](qreal points, bool bold) {
        QFont f(kFamily);
        f.setPointSizeF(points);
        f.setBold(bold);
        // A hair of letter spacing turns off ligatures, so copied or searched text reads
        // "fi" rather than the single ligature glyph.
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.05);
        return f;
    };

    // Title page: gradient band with the motif, then the title lines.
    const QRectF band(0, 0, page.width(), page.height() * 0.55);
    QLinearGradient g(band.topLeft(), band.bottomRight());
    g.setColorAt(0, kHouseBlue);
    g.setColorAt(1, kHouseTeal);
    p.fillRect(band, g);
    // The motif is 60 mm wide and 78 mm high, so it ends 113 mm down the page. On A4 the band ends
    // at about 163 mm and the title's box begins 45 mm above that, at about 118 mm, just clear of
    // the motif.
    const qreal motifW = 60 * mm;
    drawHangerShirt(p, QRectF(page.center().x() - motifW / 2, 35 * mm, motifW, motifW * 1.3), Qt::white, kHouseBlue);
    p.setPen(Qt::white);
    p.setFont(pdfFont(30, true));
    p.drawText(QRectF(0, band.bottom() - 45 * mm, page.width(), 20 * mm), Qt::AlignCenter, QStringLiteral("Quenby's Sorvel Mirado"));
    p.setFont(pdfFont(18, false));
    p.drawText(QRectF(0, band.bottom() - 26 * mm, page.width(), 12 * mm), Qt::AlignCenter, QStringLiteral("Lumo Edition"));
    p.setPen(kHouseBlue);
    p.setFont(pdfFont(26, true));
    p.drawText(QRectF(0, band.bottom() + 20 * mm, page.width(), 16 * mm), Qt::AlignCenter, QStringLiteral("User Manual"));
    p.setPen(QColor(0x44, 0x44, 0x44));
    p.setFont(pdfFont(12, false));
    p.drawText(QRectF(20 * mm, band.bottom() + 40 * mm, page.width() - 40 * mm, 12 * mm), Qt::AlignCenter,
               QString::fromUtf8(kManualTitle));
    p.drawText(QRectF(20 * mm, band.bottom() + 52 * mm, page.width() - 40 * mm, 30 * mm), Qt::AlignHCenter | Qt::TextWordWrap,
               QStringLiteral("A short guide to signing in, making bills, taking payments and reading reports."));

    // Body pages: the HTML laid out in a column and cut into pages by hand so each page
    // gets the running header and a page number.
    const QRectF column(22 * mm, 28 * mm, page.width() - 44 * mm, page.height() - 52 * mm);
    QTextDocument doc;
    // Makes the layout measure fonts at the PDF's resolution. With the screen's resolution the
    // text would not match a column given in PDF units.
    doc.documentLayout()->setPaintDevice(&writer);
    doc.setDefaultFont(pdfFont(11, false));
    // Has to be set before setHtml, because the default style sheet is applied while the HTML is
    // being read.
    doc.setDefaultStyleSheet(QStringLiteral("h1 { color: #11518A; font-size: 16pt; margin-top: 60px; margin-bottom: 16px; }"
                                            "p, li { line-height: 125%; margin-bottom: 5pt; }"));
    doc.setDocumentMargin(0);
    doc.setHtml(QString::fromUtf8(kManualBody));
    // Giving the document a page the size of the column is what splits it into pages; pageCount
    // below is then the number of column-high slices.
    doc.setPageSize(column.size());
    const int pages = doc.pageCount();
    for (int i = 0; i < pages; ++i) {
        // The title page is already open when painting begins, so a new page is started before
        // each slice and none after the last, which avoids an empty final page.
        writer.newPage();
        p.setPen(QPen(kHouseTeal, 1.2 * pt));
        p.drawLine(QPointF(column.left(), 20 * mm), QPointF(column.right(), 20 * mm));
        p.setFont(pdfFont(9, false));
        p.setPen(QColor(0x55, 0x55, 0x55));
        p.drawText(QRectF(column.left(), 12 * mm, column.width(), 7 * mm), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromUtf8(kManualTitle));
        p.drawText(QRectF(column.left(), page.height() - 18 * mm, column.width(), 7 * mm), Qt::AlignHCenter | Qt::AlignVCenter,
                   QStringLiteral("Page %1").arg(i + 2));
        p.save();
        // The document is one tall strip in which slice i starts at i x the column height. For i =
        // 1 the strip is moved up by one column height, so its second slice lands at the top of
        // the column; the rectangle passed to drawContents limits drawing to that slice.
        p.translate(column.left(), column.top() - i * column.height());
        doc.drawContents(&p, QRectF(0, i * column.height(), column.width(), column.height()));
        p.restore();
    }
    // Ending the painter completes the PDF, so the message below is printed only after that.
    p.end();
    QTextStream(stdout) << "manuals/quenbys_user_manual_lumo.pdf (" << pages + 1 << " pages)\n";
}

} // namespace

// Takes the assets folder as its only used argument. The five make functions do not depend on each
// other's output, but they do need the application object and g_root to be set up first.
int main(int argc, char **argv)
{
    // Qt's font handling needs a QGuiApplication, so it must exist before any text is measured or
    // drawn.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: make_images <assets folder>\n";
        // Without a folder the program ends with status 2 before writing anything.
        return 2;
    }
    // A relative argument is resolved against the current directory here. The folder need not
    // exist yet, since mkpath creates missing parents when a file is written.
    g_root = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    makeLogo();
    makeAppIcon();
    makeBanner();
    makeIcons();
    makeManual();
    return 0;
}
