// Every character the program writes, and names in the scripts of the shop's
// clients, have a glyph in the fonts the program ends up using: on screen and
// in its PDFs (read back with poppler).
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QFontInfo>
#include <QGlyphRun>
#include <QMap>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextLayout>

#include "printing/labels/label_print_sheet.h"
#include "printing/renderers/bill_pdf_renderer.h"
#include "printing_fixture.h"
#include "shell/text_font.h"

namespace TEST_FILE_SCOPE {

namespace {

// Client names as a shop writes them.
const QList<QPair<const char*, QString>> kScripts{
    {"Devanagari", QStringLiteral("रमेश कुमार शर्मा")},
    {"Tamil", QStringLiteral("முருகன் செல்வம்")},
    {"Bengali", QStringLiteral("সুমন দাস")},
};

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Every character outside ASCII in the string and character literals of the
// program's sources, with the first place it is written. Joiners and
// variation selectors have no glyph of their own and are left out.
QMap<char32_t, QString> programCharacters() {
    QMap<char32_t, QString> out;
    const QRegularExpression literal(QStringLiteral(R"re("(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)+')re"));
    QDirIterator it(QStringLiteral(PELLOMAR_SOURCE_DIR "/app"), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (qsizetype n = 0; n < lines.size(); ++n) {
            QString code = lines[n];
            const qsizetype comment = code.indexOf(QLatin1String("//"));
            // A comment after the code, unless the "//" is inside a literal (a URL).
            if (comment >= 0 && code.left(comment).count(QLatin1Char('"')) % 2 == 0) code.truncate(comment);
            for (auto m = literal.globalMatch(code); m.hasNext();) {
                for (const char32_t c : m.next().captured().toUcs4()) {
                    if (c < 0x80 || QChar::category(c) == QChar::Other_Format || (c >= 0xFE00 && c <= 0xFE0F)) continue;
                    if (!out.contains(c))
                        out.insert(c, QDir(QStringLiteral(PELLOMAR_SOURCE_DIR)).relativeFilePath(path) + ":" +
                                          QString::number(n + 1));
                }
            }
        }
    }
    return out;
}

struct Laid {
    bool whole = true;      // no glyph is the missing glyph
    QStringList families;   // the fonts that drew it
    double ascent = 0;      // the line's, over every font that drew it
    double descent = 0;
};

// `text` laid out in `font` on `device` (the screen when none), as a label or
// a PDF writer lays it out, fallback fonts included.
Laid layOut(const QString& text, const QFont& font, QPaintDevice* device = nullptr) {
    QTextLayout layout(text, font, device);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    Laid laid;
    laid.ascent = line.ascent();
    laid.descent = line.descent();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty()) laid.whole = false;
    for (const QGlyphRun& r : runs) {
        laid.families << r.rawFont().familyName();
        for (const quint32 g : r.glyphIndexes())
            if (g == 0) laid.whole = false;
    }
    return laid;
}

QString described(char32_t c) {
    return QStringLiteral("U+%1 \"%2\"").arg(quint32(c), 4, 16, QLatin1Char('0')).toUpper().arg(QString::fromUcs4(&c, 1));
}

}  // namespace

TEST(Glyphs, TheProgramsCharactersAndTheClientsScriptsShowOnScreen) {
    const QMap<char32_t, QString> chars = programCharacters();
    ASSERT_GT(chars.size(), 100);  // the scan found the program's symbols
    const QFont screen = QApplication::font();
    EXPECT_EQ(screen.family(), app::theme::kFontFamily);
    for (auto it = chars.cbegin(); it != chars.cend(); ++it) {
        const char32_t c = it.key();
        const Laid laid = layOut(QString::fromUcs4(&c, 1), screen);
        EXPECT_TRUE(laid.whole) << described(c).toStdString() << " written at " << it.value().toStdString()
                                << " has no glyph on screen";
    }
    for (const auto& [script, name] : kScripts) {
        const Laid laid = layOut(name, screen);
        EXPECT_TRUE(laid.whole) << script << ": " << laid.families.join(", ").toStdString();
        // Each script comes from a font made for it, not from boxes of the Latin face.
        EXPECT_TRUE(laid.families.join(' ').contains(QLatin1String(script), Qt::CaseInsensitive)) << script << ": "
                                                                              << laid.families.join(", ").toStdString();
        // A bold name of a table heading as well.
        QFont bold = screen;
        bold.setBold(true);
        EXPECT_TRUE(layOut(name, bold).whole) << script << " bold";
    }
}

// A name in any Indian script stands on the baseline a Latin name stands on,
// in a table cell on screen and in a PDF row: a line is centred by the largest
// ascent and descent of the fonts that draw it, so each script's face declares
// DejaVu Sans's (before, a Devanagari cell stood 1 px higher on screen and
// 0.9 pt higher at 9 pt in a PDF, a Kannada one more).
TEST(Glyphs, NamesInEveryIndianScriptStandOnTheLatinBaseline) {
    const QList<QPair<const char*, QString>> names{
        {"Devanagari", QStringLiteral("रमेश कुमार शर्मा")}, {"Bengali", QStringLiteral("সুমন দাস")},
        {"Gujarati", QStringLiteral("કિરણ પટેલ")},          {"Gurmukhi", QStringLiteral("ਗੁਰਪ੍ਰੀਤ ਸਿੰਘ")},
        {"Oriya", QStringLiteral("ସୁଭାଷ ମହାନ୍ତି")},           {"Tamil", QStringLiteral("முருகன் செல்வம்")},
        {"Telugu", QStringLiteral("శ్రీనివాస్ రెడ్డి")},       {"Kannada", QStringLiteral("ಮಂಜುನಾಥ ಗೌಡ")},
        {"Malayalam", QStringLiteral("അനിൽ കുമാർ")},
    };
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setResolution(1200);
    for (const bool bold : {false, true}) {
        for (QPaintDevice* device : {static_cast<QPaintDevice*>(nullptr), static_cast<QPaintDevice*>(&pdf)}) {
            QFont font = device ? QFont(app::theme::kFontFamily) : QApplication::font();
            font.setPointSizeF(device ? 9 : 10);
            font.setBold(bold);
            // The faces' measures are whole units of their em (1000) below DejaVu's (of 2048):
            // at most a thousandth of an em apart.
            const double em = QFontInfo(font).pixelSize() * (device ? pdf.logicalDpiY() / 96.0 : 1.0);
            const double near = std::max(em / 1000, 1.0 / 64) + 1e-9;
            const Laid latin = layOut(QStringLiteral("Ramesh Kumar Sharma"), font, device);
            for (const auto& [script, name] : names) {
                SCOPED_TRACE(std::string(script) + (bold ? " bold" : "") + (device ? " in a PDF" : " on screen"));
                for (const QString& text : {name, QStringLiteral("Ramesh ") + name}) {
                    const Laid laid = layOut(text, font, device);
                    EXPECT_NEAR(laid.ascent, latin.ascent, near) << laid.families.join(", ").toStdString();
                    EXPECT_NEAR(laid.descent, latin.descent, near) << laid.families.join(", ").toStdString();
                    EXPECT_TRUE(laid.families.contains(QStringLiteral("Pellomar ") + script, Qt::CaseInsensitive))
                        << laid.families.join(", ").toStdString();
                }
            }
        }
    }
}

// Every character drawn into a PDF the way the program's PDFs draw text comes
// back from poppler as written. Colour emoji are screen icons only: a PDF
// can hold them as pictures, never as text, so they are not asked for here.
// A shaped script draws some syllables as one glyph that no reader maps back
// to its letters (a Tamil vowel sign joined to its consonant, a Devanagari
// reph): those names must lay out whole, embed their script's font and read
// back only letters of their own, never a box or another text.
TEST(Glyphs, TheProgramsCharactersAndTheClientsScriptsComeBackFromAPdf) {
    QStringList lines;
    for (const auto& [script, name] : kScripts) lines << name;
    const QMap<char32_t, QString> chars = programCharacters();
    QList<char32_t> written;
    for (auto it = chars.cbegin(); it != chars.cend(); ++it) {
        const char32_t c = it.key();
        if (c >= 0x1F000) continue;  // the pictographs: colour emoji
        written << c;
    }
    ASSERT_GT(written.size(), 50);
    // Ten characters a line, apart, so that a missing one shows where it is.
    for (qsizetype i = 0; i < written.size(); i += 10) {
        QStringList part;
        for (qsizetype j = i; j < qMin(i + 10, written.size()); ++j) part << QString::fromUcs4(&written[j], 1);
        lines << part.join(QLatin1Char(' '));
    }

    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                         QPageLayout::Millimeter));
        QPainter p(&writer);
        QFont f(app::theme::kFontFamily);
        f.setPointSizeF(11);
        p.setFont(f);
        const int step = QFontMetrics(f, &writer).height() * 3 / 2;
        int y = step;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString& l = lines[i];
            // Laid out for the PDF, every glyph is there before it is drawn.
            EXPECT_TRUE(layOut(l, f, &writer).whole) << l.toStdString();
            // Each name on a page of its own, the characters after them.
            if (y > writer.height() - step || (i > 0 && i <= kScripts.size())) {
                writer.newPage();
                y = step;
            }
            p.drawText(QPoint(0, y), l);
            y += step;
        }
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("glyphs.pdf"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    const QString text = run(QStringLiteral("pdftotext"), {"-enc", "UTF-8", path, "-"});
    const QString compact = QString(text).remove(QRegularExpression(QStringLiteral("\\s")));
    const QString fonts = run(QStringLiteral("pdffonts"), {path});
    for (qsizetype i = 0; i < kScripts.size(); ++i) {
        const auto& [script, name] = kScripts[i];
        EXPECT_TRUE(fonts.contains(QLatin1String(script))) << script << " has no font in:\n" << fonts.toStdString();
        const QString page = QString::number(i + 1);
        const QString back = run(QStringLiteral("pdftotext"), {"-enc", "UTF-8", "-f", page, "-l", page, path, "-"})
                                 .remove(QRegularExpression(QStringLiteral("[\\s\\f]")));
        EXPECT_FALSE(back.isEmpty()) << script;
        for (const QChar ch : back)
            EXPECT_TRUE(name.contains(ch)) << script << " reads back " << QString(ch).toStdString() << " in " << back.toStdString();
    }
    // Bengali's letters all come back.
    EXPECT_EQ(run(QStringLiteral("pdftotext"), {"-enc", "UTF-8", "-f", "3", "-l", "3", path, "-"}).trimmed(),
              kScripts[2].second);
    for (const char32_t c : written)
        EXPECT_TRUE(compact.contains(QString::fromUcs4(&c, 1)))
            << described(c).toStdString() << " written at " << chars.value(c).toStdString() << " is not read back";
}

// The receipt of a client named in an Indian script: the name comes back from
// the PDF, and the font that has its glyphs is embedded in it.
TEST(Glyphs, AReceiptCarriesANameInAnIndianScriptAndItsFont) {
    for (const auto& [script, name] : kScripts) {
        SCOPED_TRACE(script);
        app::BillPrintData d = printtest::fixtureBill();
        d.clientName = name;
        const QByteArray pdf = app::BillPdfRenderer().build(d);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bill.pdf"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pdf);
        f.close();
        // The line of the name reads back letters of the name only (see above).
        const QString text = run(QStringLiteral("pdftotext"), {"-enc", "UTF-8", path, "-"});
        const QRegularExpression script_letters(QStringLiteral("[\\x{0900}-\\x{0BFF}]+"));
        EXPECT_TRUE(text.contains(script_letters)) << text.toStdString();
        QString others = text;
        others.remove(QRegularExpression(QStringLiteral("[\\x{0000}-\\x{00FF}\\x{2000}-\\x{20FF}]")));
        for (const QChar ch : others)
            EXPECT_TRUE(name.contains(ch)) << QString(ch).toStdString() << " in\n" << text.toStdString();
        const QString fonts = run(QStringLiteral("pdffonts"), {path});
        EXPECT_TRUE(fonts.contains(QLatin1String(script))) << fonts.toStdString();
        // Every font of the receipt is embedded (the "emb" column).
        for (const QString& row : fonts.split(QLatin1Char('\n')).mid(2)) {
            if (row.trimmed().isEmpty()) continue;
            EXPECT_TRUE(row.contains(QRegularExpression(QStringLiteral(R"(\s+yes\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+\s*$)"))))
                << row.toStdString();
        }
    }
}

// A garment label of a client named in an Indian script, from a shop named in
// Devanagari: both names come back from the PDF with the bill number whole, and
// the fonts that have their glyphs are embedded.
TEST(Glyphs, ALabelCarriesNamesInAnIndianScriptAndTheirFont) {
    const QString shop = QStringLiteral("शर्मा ड्राई क्लीनर्स");
    for (const auto& [script, name] : kScripts) {
        SCOPED_TRACE(script);
        app::LabelPrintJob job;
        job.shopName = shop;
        job.clientName = name;
        job.serviceType = QStringLiteral("DRY CLEAN");
        job.billNo = QStringLiteral("BR01/2026-27/0042");
        job.totalQty = 2;
        QString error;
        const QByteArray pdf = app::LabelPrintSheet::_buildPdfLabels(job, 1, &error);
        ASSERT_FALSE(pdf.isEmpty()) << error.toStdString();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("labels.pdf"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pdf);
        f.close();
        const QString text = run(QStringLiteral("pdftotext"), {"-enc", "UTF-8", path, "-"});
        EXPECT_TRUE(text.contains(QStringLiteral("BR01/2026-27/0042"))) << text.toStdString();
        // Letters only the client's name holds come back, and no letter outside the two names.
        QString others = text;
        others.remove(QRegularExpression(QStringLiteral("[\\x{0000}-\\x{00FF}\\x{2000}-\\x{20FF}]")));
        EXPECT_TRUE(std::any_of(others.cbegin(), others.cend(), [&, &name = name](QChar c) {
            return name.contains(c) && !shop.contains(c);
        })) << text.toStdString();
        for (const QChar ch : others)
            EXPECT_TRUE(name.contains(ch) || shop.contains(ch)) << QString(ch).toStdString() << " in\n"
                                                                << text.toStdString();
        const QString fonts = run(QStringLiteral("pdffonts"), {path});
        EXPECT_TRUE(fonts.contains(QLatin1String("Devanagari"))) << fonts.toStdString();
        EXPECT_TRUE(fonts.contains(QLatin1String(script))) << fonts.toStdString();
        for (const QString& row : fonts.split(QLatin1Char('\n')).mid(2)) {
            if (row.trimmed().isEmpty()) continue;
            EXPECT_TRUE(
                row.contains(QRegularExpression(QStringLiteral(R"(\s+yes\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+\s*$)"))))
                << row.toStdString();
        }
    }
}

}  // namespace TEST_FILE_SCOPE
