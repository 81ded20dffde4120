/*
 * Hands receipts, labels, workbooks, CSV and PDF files to outside programs and turns their answers
 * into Qt values for tests to compare. A reader starts a process, blocks until it ends or a time
 * limit passes, and parses what it printed. Readers that start from bytes write them to a
 * temporary file first, which must live until the answer is in. Failures travel two ways: readers
 * that go through node return them as text, while the Python and PDF readers fail the running test
 * and return what they have so far.
 */
#include "peer_readers.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace testsupport {

namespace {

QJsonObject failure(const QString& why) {
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), why}};
}

}  // namespace

// The script's own object is returned as it stands, so callers must look at its "ok". The same
// shape stands for a run that failed here: node not started, no end within 60 seconds, or output
// that is no JSON object, which is then quoted along with the error stream. The exit code is not
// looked at.
QJsonObject runPeer(const QString& script, const QStringList& args) {
    QProcess node;
    node.start(QStringLiteral("node"), QStringList{QStringLiteral(PELLOMAR_SOURCE_DIR "/tests/peers/") + script} + args);
    if (!node.waitForFinished(60000)) return failure(script + QStringLiteral(" did not finish"));
    const QByteArray out = node.readAllStandardOutput();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
    if (!doc.isObject())
        return failure(script + QStringLiteral(": ") + QString::fromUtf8(out) + QString::fromUtf8(node.readAllStandardError()));
    return doc.object();
}

// A failure comes back as a single "ERROR: " line, so a comparison with the expected receipt fails
// and shows why. Commands without text are dropped, but one the reader marks as unknown or partial
// adds an "UNREAD " line.
QStringList receiptLines(const QByteArray& escpos) {
    QTemporaryFile file;
    if (!file.open()) return {QStringLiteral("ERROR: no temporary file")};
    file.write(escpos);
    // The script opens the file by name while it is still open here, so the buffered bytes must be
    // written out first.
    file.flush();
    const QJsonObject result = runPeer(QStringLiteral("escpos_read.js"), {file.fileName()});
    if (!result.value(QStringLiteral("ok")).toBool())
        return {QStringLiteral("ERROR: ") + QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact))};
    QStringList lines;
    for (const QJsonValue& v : result.value(QStringLiteral("commands")).toArray()) {
        const QJsonObject o = v.toObject();
        if (o.contains(QStringLiteral("text"))) lines << o.value(QStringLiteral("text")).toString();
        if (o.contains(QStringLiteral("unknown")) || o.contains(QStringLiteral("partial")))
            lines << QStringLiteral("UNREAD ") + QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    }
    return lines;
}

QList<RenderedLabel> renderZpl(const QByteArray& zpl, int dpi, QString* error) {
    // The folder is deleted when `dir` goes out of scope, so it has to stay alive until
    // readLabelTool has returned.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("labels.zpl"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error) *error = QStringLiteral("no temporary file");
        return {};
    }
    f.write(zpl);
    f.close();
    QStringList args{QStringLiteral("zpl"), path, QStringLiteral("40"), QStringLiteral("35"),
                     QString::number(dpi == 300 ? 12 : 8)};
    // The variable's value is used as a prefix, with nothing put between: `/tmp/a_` at 300 dpi
    // becomes `/tmp/a_300_`.
    if (qEnvironmentVariableIsSet("KEEP_LABELS")) args << qEnvironmentVariable("KEEP_LABELS") + QString::number(dpi) + "_";
    return readLabelTool(args, QStringLiteral("labels"), error);
}

// `error` may be null and is written only on failure. An empty list without an error means that
// the answer held nothing under `key`.
QList<RenderedLabel> readLabelTool(const QStringList& args, const QString& key, QString* error) {
    const QJsonObject o = runPeer(QStringLiteral("label_read.js"), args);
    if (!o.value(QStringLiteral("ok")).toBool()) {
        if (error) *error = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
        return {};
    }
    QList<RenderedLabel> seen;
    for (const QJsonValue& v : o.value(key).toArray()) {
        const QJsonObject i = v.toObject();
        // Filled by position, so the values must keep the order of the struct's fields. A missing
        // number becomes 0, and a label without a code gets a null string.
        seen << RenderedLabel{i.value(QStringLiteral("width")).toInt(), i.value(QStringLiteral("height")).toInt(),
                              i.value(QStringLiteral("dark")).toInt(),
                              i.value(QStringLiteral("qr")).isString() ? i.value(QStringLiteral("qr")).toString() : QString()};
    }
    return seen;
}

// Gives one array per row of the active sheet, with a value and type pair for each cell. Formulas
// come as their text, since openpyxl computes nothing. A value JSON cannot hold, such as a date,
// ends the script with an error, and that fails the test.
QJsonArray readWorkbook(const QString& path) {
    const QString script = QStringLiteral(
        "import json,sys,openpyxl\n"
        "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
        "print(json.dumps([[[c.value,c.data_type] for c in row] for row in ws.iter_rows()]))\n");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

// `fill` is the last six digits of a solid fill's colour, so FFFFE699 gives FFE699; a cell without
// a solid fill, or with a theme colour, gives an empty string.
QJsonArray readWorkbookLooks(const QString& path) {
    const QString script = QStringLiteral(
        "import json,sys,openpyxl\n"
        "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
        "def fill(c):\n"
        "  f=c.fill\n"
        "  if f is None or f.fill_type!='solid': return ''\n"
        "  rgb=f.fgColor.rgb if isinstance(f.fgColor.rgb,str) else ''\n"
        "  return rgb[-6:]\n"
        "print(json.dumps([[{'v':c.value,'t':c.data_type,'bold':bool(c.font and c.font.b),'fill':fill(c),"
        "'fmt':c.number_format} for c in row] for row in ws.iter_rows()]))\n");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

// The empty newline setting leaves line ends inside quoted fields as they are, and strict mode
// turns bad quoting into an error. Fields come back as text, so 007 keeps its zeros.
QList<QStringList> readCsv(const QString& path) {
    const QString script = QStringLiteral(
        "import csv,json,sys\n"
        "with open(sys.argv[1],newline='',encoding='utf-8') as f:\n"
        "  print(json.dumps(list(csv.reader(f,strict=True))))\n");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python's csv reader failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    QList<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue& f : row.toArray()) fields << f.toString();
        rows << fields;
    }
    return rows;
}

PdfRead readPdf(const QString& path) {
    PdfRead out;
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                             path, QStringLiteral("-")});
    if (!text.waitForFinished(60000) || text.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << path.toStdString() << ": " << text.readAllStandardError().toStdString();
        return out;
    }
    out.pages = QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\f'));
    // pdftotext ends each page with a form feed, so two pages split into three parts, the last one
    // empty. Just one part is removed, which keeps a blank last page.
    if (!out.pages.isEmpty() && out.pages.last().trimmed().isEmpty()) out.pages.removeLast();
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    if (!info.waitForFinished(30000) || info.exitCode() != 0) {
        ADD_FAILURE() << "pdfinfo failed on " << path.toStdString();
        return out;
    }
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            out.pageCount = line.mid(6).trimmed().toInt();
        else if (line.startsWith(QLatin1String("Page size:")))
            out.pageSize = line.mid(10).trimmed();
    return out;
}

QList<PdfRun> readPdfLooks(const QString& path) {
    QList<PdfRun> out;
    QProcess html;
    html.start(QStringLiteral("pdftohtml"),
               {QStringLiteral("-xml"), QStringLiteral("-i"), QStringLiteral("-q"), QStringLiteral("-stdout"), path});
    if (!html.waitForFinished(60000) || html.exitCode() != 0) {
        ADD_FAILURE() << "pdftohtml failed on " << path.toStdString() << ": "
                      << html.readAllStandardError().toStdString();
        return out;
    }
    QXmlStreamReader xml(html.readAllStandardOutput());
    // Filled as fontspec elements go by, so they have to come ahead of the texts that refer to
    // them; an id not seen yet gives an empty family.
    QMap<QString, QString> fonts;  // fontspec id -> family
    int page = 0;
    PdfRun line;
    int boldDepth = 0;
    bool inText = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
            case QXmlStreamReader::StartElement: {
                const auto a = xml.attributes();
                if (xml.name() == QLatin1String("page")) {
                    page = a.value(QLatin1String("number")).toInt();
                } else if (xml.name() == QLatin1String("fontspec")) {
                    fonts.insert(a.value(QLatin1String("id")).toString(), a.value(QLatin1String("family")).toString());
                } else if (xml.name() == QLatin1String("text")) {
                    inText = true;
                    boldDepth = 0;
                    line = PdfRun{};
                    line.page = page;
                    line.top = a.value(QLatin1String("top")).toDouble();
                    line.left = a.value(QLatin1String("left")).toDouble();
                    line.font = fonts.value(a.value(QLatin1String("font")).toString());
                } else if (inText && xml.name() == QLatin1String("b")) {
                    ++boldDepth;
                }
                break;
            }
            case QXmlStreamReader::EndElement:
                if (xml.name() == QLatin1String("text"))
                    inText = false;
                else if (inText && xml.name() == QLatin1String("b"))
                    --boldDepth;
                break;
            case QXmlStreamReader::Characters:
                // One text element can yield several runs with the same place: "Total " followed
                // by a bold "12" gives two, and `line` holds what they share. Blank pieces are
                // dropped, but spaces inside a kept run stay.
                if (inText && !xml.text().trimmed().isEmpty()) {
                    PdfRun run = line;
                    run.text = xml.text().toString();
                    run.bold = boldDepth > 0 || run.font.contains(QLatin1String("Bold"), Qt::CaseInsensitive);
                    out.append(run);
                }
                break;
            default: break;
        }
    }
    // A parse error also ends the loop, so the runs read up to there are still returned.
    if (xml.hasError()) ADD_FAILURE() << "pdftohtml's answer is no XML: " << xml.errorString().toStdString();
    return out;
}

QList<PdfRun> readPdfLooksBytes(const QByteArray& pdf) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("read.pdf"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size()) {
        ADD_FAILURE() << "could not write " << path.toStdString();
        return {};
    }
    // Closing writes out what is still buffered before pdftohtml opens the file.
    f.close();
    return readPdfLooks(path);
}

PdfRead readPdfBytes(const QByteArray& pdf) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("read.pdf"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size()) {
        ADD_FAILURE() << "could not write " << path.toStdString();
        return {};
    }
    f.close();
    return readPdf(path);
}

}  // namespace testsupport
