#pragma once
// The outside format readers in tests/peers (Node programs installed by the
// test script), run on our output.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace testsupport {

// Runs tests/peers/<script> with `args` and returns its JSON answer; on any
// failure an object with "ok" false and "error" saying why.
QJsonObject runPeer(const QString& script, const QStringList& args);

// The text lines of an ESC/POS stream as the npos reader sees them, with a
// line "UNREAD ..." for every byte run it could not read; the first entry
// starts with "ERROR" when the reader failed.
QStringList receiptLines(const QByteArray& escpos);

// What the outside ZPL renderer and QR reader see on one rendered label.
struct RenderedLabel {
    int width = 0, height = 0, dark = 0;
    QString qr;  // null when no QR code was found
};
// Runs tests/peers/label_read.js with `args` and reads the entries under
// `key` ("labels" for rendered ZPL, "images" for PNG files read back).
QList<RenderedLabel> readLabelTool(const QStringList& args, const QString& key, QString* error = nullptr);
// Renders ZPL labels as a Zebra printer of `dpi` would (40 x 35 mm).
QList<RenderedLabel> renderZpl(const QByteArray& zpl, int dpi, QString* error = nullptr);

// A workbook's active sheet as openpyxl reads it: its rows, each cell as
// [value, data type]; empty, with a test failure added, when it cannot.
QJsonArray readWorkbook(const QString& path);
// The same with each cell's look: an object {"v": value, "t": data type,
// "bold": bool, "fill": "RRGGBB" or "", "fmt": number format}.
QJsonArray readWorkbookLooks(const QString& path);

// A CSV file as python's csv module reads it (strict quoting, UTF-8): its rows
// of fields; empty, with a test failure added, when it cannot.
QList<QStringList> readCsv(const QString& path);

// A PDF as poppler reads it: the text of each page (pdftotext -layout) and
// the page count pdfinfo gives; empty, with a test failure added, when it cannot.
struct PdfRead {
    QStringList pages;
    int pageCount = 0;
    QString pageSize;  // the first page's, as pdfinfo writes it ("841.89 x 595.28 pts (A4)")
    QString all() const { return pages.join(QLatin1Char('\f')); }
};
PdfRead readPdf(const QString& path);
PdfRead readPdfBytes(const QByteArray& pdf);

// A PDF's texts with their looks as poppler's pdftohtml reads them: one run
// per piece of a text line, in reading order, bold when its font is bold.
struct PdfRun {
    int page = 0;  // from 1
    double top = 0, left = 0;
    QString text;
    bool bold = false;
    QString font;  // the font's name as embedded
};
QList<PdfRun> readPdfLooks(const QString& path);
QList<PdfRun> readPdfLooksBytes(const QByteArray& pdf);

}  // namespace testsupport
