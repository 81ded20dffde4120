// The table-of-cells kit drawn into a real PDF and read back with poppler's
// pdftotext (-bbox: every word with its box on the page, in points).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "utils/cell_table.h"

namespace TEST_FILE_SCOPE {

namespace {

using Fit = app::CellTable::Fit;

struct Word {
    QString text;
    int page;
    double top, bottom, left, right;  // points from the page's top left
};

QFont cellFont(bool bold) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(8);
    f.setBold(bold);
    return f;
}

// A 200 x 300 pt page with no margins: table columns of 100 (cut) and 40
// (shrink) points, 2 points of padding; rows go no lower than `bottom`.
QByteArray tablePdf(const QList<QStringList>& rows, double bottom = 280) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(200, 300), QPageSize::Point, QString(), QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    app::CellTable table(painter, &writer, writer.resolution() / 72.0,
                         {{100, Qt::AlignLeft, Fit::Cut}, {40, Qt::AlignRight, Fit::Shrink}});
    table.setFonts(cellFont(false), cellFont(true));
    table.setHeadings({QStringLiteral("Name"), QStringLiteral("Sum")});
    table.setPageBottom(bottom, [&writer] {
        writer.newPage();
        return 10.0;
    });
    table.begin(10);
    for (const QStringList& row : rows) table.addRow(row);
    EXPECT_LE(table.finish(), bottom);
    painter.end();
    return buffer.data();
}

QList<Word> readWords(const QByteArray& pdf) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.pdf"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    f.close();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                          QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QList<Word> words;
    int page = 0;
    static const QRegularExpression tag(
        QStringLiteral(R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        words << Word{m.captured(5), page, m.captured(2).toDouble(), m.captured(4).toDouble(), m.captured(1).toDouble(),
                      m.captured(3).toDouble()};
    }
    return words;
}

// The longest start of `text` whose advance in the 8-point cell font fits `width` points.
QString longestStartThatFits(const QString& text, double width) {
    QPdfWriter writer(QStringLiteral("/dev/null"));
    const QFontMetricsF fm(cellFont(false), &writer);
    QString start = text;
    while (!start.isEmpty() && fm.horizontalAdvance(start) * 72.0 / writer.resolution() > width) start.chop(1);
    return start;
}

// A page of `rows` under headings, columns of 100 (left, cut), 40 (centred)
// and 50 points (right), drawn by the table or, with `reference`, by
// QPainter::drawText cell by cell in the same boxes and fonts.
QByteArray threeColumnPdf(const QList<QStringList>& rows, bool reference) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(200, 300), QPageSize::Point, QString(), QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    const double k = writer.resolution() / 72.0;
    const QList<app::CellTable::Column> columns{
        {100, Qt::AlignLeft, Fit::Cut}, {40, Qt::AlignHCenter, Fit::Shrink}, {50, Qt::AlignRight, Fit::Shrink}};
    const QStringList headings{QStringLiteral("Name"), QStringLiteral("Qty"), QStringLiteral("Sum")};
    app::CellTable table(painter, &writer, k, columns);
    table.setFonts(cellFont(false), cellFont(true));
    table.setHeadings(headings);
    if (!reference) {
        table.begin(10);
        for (const QStringList& row : rows) table.addRow(row);
        table.finish();
    } else {
        const double h = table.rowHeight(), pad = 2;
        double top = 10;
        for (const QStringList& row : QList<QStringList>{headings} + rows) {
            painter.setFont(cellFont(top == 10));
            double x = 0;
            for (qsizetype c = 0; c < columns.size(); ++c) {
                painter.drawText(
                    QRectF((x + pad) * k, (top + pad) * k, (columns[c].width - 2 * pad) * k, (h - 2 * pad) * k),
                    int(columns[c].align | Qt::AlignVCenter | Qt::TextSingleLine), row.value(c));
                x += columns[c].width;
            }
            top += h;
        }
    }
    painter.end();
    return buffer.data();
}

}  // namespace

// Each cell is laid out once and drawn from its layout, a text met again in
// its column from the first one's layout: every word stands exactly where
// QPainter::drawText puts it in the cell's box.
TEST(CellTable, CellsStandWhereDrawTextPutsThem) {
    const QList<QStringList> rows{
        {QStringLiteral("Shirt"), QStringLiteral("2"), QStringLiteral("450.50")},
        {QStringLiteral("Shirt"), QStringLiteral("2"), QStringLiteral("450.50")},      // the same texts again
        {QStringLiteral("2"), QStringLiteral("Shirt"), QStringLiteral("2")},           // in other columns
        {QStringLiteral("रवि कुमार  "), QStringLiteral("1"), QStringLiteral("90.00")},  // Devanagari, trailing spaces
        {QStringLiteral("Silk\tSaree"), QStringLiteral("3"), QStringLiteral("1,351.50")},  // a tab drawn as a space
        {QStringLiteral("Office fluffy"), QString(), QStringLiteral("450.50")},            // ligatures; an empty cell
        {QStringLiteral("क्षत्रिय"), QStringLiteral("रवि"),
         QStringLiteral("क्षत्रिय")},  // centred and right, inked past their advance
    };
    const QList<Word> drawn = readWords(threeColumnPdf(rows, false));
    const QList<Word> expected = readWords(threeColumnPdf(rows, true));
    ASSERT_EQ(drawn.size(), expected.size());
    ASSERT_GE(drawn.size(), 20);
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(expected[i].text.toStdString());
        EXPECT_EQ(drawn[i].text, expected[i].text);
        EXPECT_EQ(drawn[i].page, expected[i].page);
        EXPECT_NEAR(drawn[i].left, expected[i].left, 1e-3);
        EXPECT_NEAR(drawn[i].right, expected[i].right, 1e-3);
        EXPECT_NEAR(drawn[i].top, expected[i].top, 1e-3);
        EXPECT_NEAR(drawn[i].bottom, expected[i].bottom, 1e-3);
    }
}

TEST(CellTable, CellsAreCutOrShrunkToTheirColumn) {
    const QString longName = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnop");
    const QList<QStringList> rows{{QStringLiteral("Shirt"), QStringLiteral("12.00")},
                                  {longName, QStringLiteral("123456789.50")}};
    const QList<Word> words = readWords(tablePdf(rows));
    auto find = [&](const QString& text) -> const Word* {
        for (const Word& w : words)
            if (w.text == text) return &w;
        return nullptr;
    };
    struct Case {
        const char* what;
        QString shown;
    } cases[] = {
        {"a heading", QStringLiteral("Name")},
        {"a short name, whole", QStringLiteral("Shirt")},
        {"a short number, whole", QStringLiteral("12.00")},
        {"a long name, cut to what fits, no ellipsis", longestStartThatFits(longName, 96)},
        {"a long number, whole", QStringLiteral("123456789.50")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Word* w = find(c.shown);
        ASSERT_NE(w, nullptr) << c.shown.toStdString();
        EXPECT_EQ(w->page, 1);
    }
    ASSERT_LT(longestStartThatFits(longName, 96).size(), longName.size());
    for (const Word& w : words) EXPECT_FALSE(w.text.contains(QChar(0x2026))) << w.text.toStdString();

    // The long number is set smaller to stay inside its column (100..140 pt).
    const Word* small = find(QStringLiteral("123456789.50"));
    const Word* normal = find(QStringLiteral("12.00"));
    ASSERT_TRUE(small && normal);
    EXPECT_LT(small->bottom - small->top, normal->bottom - normal->top);
    EXPECT_GE(small->left, 100);
    EXPECT_LE(small->right, 140.5);
    // The cut name stays inside its column (0..100 pt).
    EXPECT_LE(find(longestStartThatFits(longName, 96))->right, 100.5);
}

TEST(CellTable, LongTableGoesOnOverPagesUnderRepeatedHeadings) {
    QList<QStringList> rows;
    for (int i = 1; i <= 60; ++i) rows << QStringList{QStringLiteral("Row%1").arg(i), QString::number(i)};
    const double bottom = 200;
    const QList<Word> words = readWords(tablePdf(rows, bottom));
    int pages = 0, headings = 0, next = 1;
    for (const Word& w : words) {
        pages = std::max(pages, w.page);
        EXPECT_LE(w.bottom, bottom) << w.text.toStdString();
        if (w.text == QLatin1String("Name")) ++headings;
        if (w.text.startsWith(QLatin1String("Row"))) {
            EXPECT_EQ(w.text, QStringLiteral("Row%1").arg(next)) << "every row once, in order";
            ++next;
        }
    }
    EXPECT_EQ(next, 61);
    EXPECT_GE(pages, 3);
    EXPECT_EQ(headings, pages);
}

}  // namespace TEST_FILE_SCOPE
