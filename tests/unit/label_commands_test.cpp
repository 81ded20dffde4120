// Garment labels: the ZPL and TSPL texts, the rules behind them, every ZPL
// label rendered by an outside renderer (zpl-renderer-js) and its QR code
// read back (jsQR), TSPL labels checked against the command grammar, and the
// PDF labels read with poppler.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <variant>

#include "peer_readers.h"
#include "printing/labels/label_print_sheet.h"

namespace TEST_FILE_SCOPE {

using app::LabelPrintJob;
using app::LabelPrintSheet;

namespace {

LabelPrintJob sampleJob() {
    LabelPrintJob j;
    j.shopName = QStringLiteral("SAMPLE SHOP");
    j.clientName = QStringLiteral("TEST CLIENT");
    j.serviceType = QStringLiteral("DRY CLEAN");
    j.billNo = QStringLiteral("101");
    j.totalQty = 3;
    return j;
}

// Jobs whose texts try to break out of their fields.
QList<LabelPrintJob> hostileJobs() {
    QList<LabelPrintJob> jobs;
    auto add = [&](const char* shop, const char* client, const char* bill) {
        LabelPrintJob j = sampleJob();
        j.shopName = QString::fromUtf8(shop);
        j.clientName = QString::fromUtf8(client);
        j.billNo = QString::fromUtf8(bill);
        jobs << j;
    };
    add("SAMPLE SHOP", "A^XZ^XA~JR", "101");
    add("SAMPLE SHOP", "X\nPRINT 99", "101");
    add("ZED^FS~HS SHOP", "O_BRIEN", "7\r\n^XZ");
    add("QUOTE \"SHOP\"", "TILDE~~", "B\"12\"");
    add("LONG SHOP NAME THAT GOES ON AND ON", "ÉMILIE DUPONT", "BR01/25-26/0042");
    add("PIPE | SHOP", "  JOHN|DOE  SMITH ", "\t42\x7f");
    add("SHOP\\", "BACK\\SLASH", "12\\");
    return jobs;
}

QString runProgram(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

using Seen = testsupport::RenderedLabel;

QList<Seen> readLabelTool(const QStringList& args, const QString& key) {
    QString error;
    const QList<Seen> seen = testsupport::readLabelTool(args, key, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return seen;
}

QList<Seen> renderZpl(const QString& zpl, int dpi) {
    QString error;
    const QList<Seen> seen = testsupport::renderZpl(zpl.toUtf8(), dpi, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return seen;
}

// ---- A checker of the TSPL command grammar --------------------------------

struct TsplCommand {
    QString name;
    QStringList args;  // quoted arguments unescaped, without their quotes
};

// Splits one command's arguments at commas outside quotes. A quoted argument
// may hold \" and \\ (read C-style) and nothing below U+0020; any other
// backslash stands for itself.
std::optional<QStringList> tsplArgs(const QString& text, QString* why) {
    QStringList args;
    qsizetype i = 0;
    while (i <= text.size()) {
        if (i < text.size() && text[i] == QLatin1Char('"')) {
            QString value;
            ++i;
            bool closed = false;
            while (i < text.size()) {
                const QChar c = text[i];
                if (c.unicode() < 0x20 || c.unicode() == 0x7f) return *why = QStringLiteral("control character in quotes"), std::nullopt;
                if (c == QLatin1Char('\\') && i + 1 < text.size() &&
                    (text[i + 1] == QLatin1Char('"') || text[i + 1] == QLatin1Char('\\'))) {
                    value += text[i + 1];
                    i += 2;
                    continue;
                }
                if (c == QLatin1Char('"')) {
                    closed = true;
                    ++i;
                    break;
                }
                value += c;
                ++i;
            }
            if (!closed) return *why = QStringLiteral("unterminated quote"), std::nullopt;
            args << QStringLiteral("\"") + value;  // marked as quoted
        } else {
            const qsizetype comma = text.indexOf(QLatin1Char(','), i);
            const qsizetype end = comma < 0 ? text.size() : comma;
            const QString bare = text.mid(i, end - i);
            if (bare.contains(QLatin1Char('"'))) return *why = QStringLiteral("stray quote"), std::nullopt;
            args << bare;
            i = end;
        }
        if (i == text.size()) break;
        if (text[i] != QLatin1Char(',')) return *why = QStringLiteral("text after a quoted argument"), std::nullopt;
        ++i;
    }
    return args;
}

// The commands of a TSPL label, or the first grammar fault.
std::variant<QList<TsplCommand>, QString> checkTspl(const QString& label) {
    if (!label.endsWith(QLatin1Char('\n'))) return QStringLiteral("no line feed at the end");
    if (label.contains(QLatin1Char('\r'))) return QStringLiteral("carriage return");
    const QRegularExpression num(QStringLiteral("^\\d+$")), mm(QStringLiteral("^\\d+(\\.\\d+)? mm$"));
    auto isNum = [&](const QString& s) { return num.match(s).hasMatch(); };
    auto quoted = [](const QString& s) { return s.startsWith(QLatin1Char('"')); };
    // Each command: its argument count and a check of the arguments.
    const QHash<QString, std::pair<int, std::function<bool(const QStringList&)>>> grammar{
        {"SIZE", {2, [&](const QStringList& a) { return mm.match(a[0]).hasMatch() && mm.match(a[1]).hasMatch(); }}},
        {"GAP", {2, [&](const QStringList& a) { return mm.match(a[0]).hasMatch() && isNum(a[1]); }}},
        {"DENSITY", {1, [&](const QStringList& a) { return isNum(a[0]) && a[0].toInt() <= 15; }}},
        {"DIRECTION", {1, [&](const QStringList& a) { return a[0] == "0" || a[0] == "1"; }}},
        {"REFERENCE", {2, [&](const QStringList& a) { return isNum(a[0]) && isNum(a[1]); }}},
        {"CLS", {0, [](const QStringList&) { return true; }}},
        {"QRCODE", {7, [&](const QStringList& a) {
             return isNum(a[0]) && isNum(a[1]) && QStringList{"L", "M", "Q", "H"}.contains(a[2]) && isNum(a[3]) &&
                    a[3].toInt() >= 1 && a[3].toInt() <= 10 && (a[4] == "A" || a[4] == "M") &&
                    QStringList{"0", "90", "180", "270"}.contains(a[5]) && quoted(a[6]);
         }}},
        {"TEXT", {7, [&](const QStringList& a) {
             return isNum(a[0]) && isNum(a[1]) && quoted(a[2]) && QStringList{"0", "90", "180", "270"}.contains(a[3]) &&
                    isNum(a[4]) && isNum(a[5]) && quoted(a[6]);
         }}},
        {"PRINT", {1, [&](const QStringList& a) { return isNum(a[0]) && a[0].toInt() >= 1; }}},
    };
    QList<TsplCommand> commands;
    const QStringList lines = label.left(label.size() - 1).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.isEmpty()) continue;
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        const QString name = space < 0 ? line : line.left(space);
        if (!grammar.contains(name)) return QStringLiteral("unknown command: ") + line;
        QString why;
        const auto args = space < 0 ? std::optional<QStringList>(QStringList{}) : tsplArgs(line.mid(space + 1), &why);
        if (!args) return why + QStringLiteral(": ") + line;
        const auto& [count, ok] = grammar.value(name);
        if (args->size() != count || !ok(*args)) return QStringLiteral("bad arguments: ") + line;
        TsplCommand c{name, {}};
        for (const QString& a : *args) c.args << (quoted(a) ? a.mid(1) : a);
        commands << c;
    }
    if (commands.isEmpty() || commands.last().name != QLatin1String("PRINT")) return QStringLiteral("PRINT is not last");
    return commands;
}

QList<TsplCommand> tsplOk(const QString& label) {
    const auto r = checkTspl(label);
    if (const QString* fault = std::get_if<QString>(&r)) {
        ADD_FAILURE() << fault->toStdString() << "\n" << label.toStdString();
        return {};
    }
    return std::get<QList<TsplCommand>>(r);
}

}  // namespace

// ---- Texts of the worked example ---------------------------------------------

TEST(LabelText, WorkedExampleAt203Dpi) {
    const QString zpl =
        "^XA\n^CI28\n^PW320\n^LL280\n^LH0,0\n\n"
        "^FO120,16^BQN,2,2^FDLA,SHOP|SAMPLE SHOP|TYPE|DRY CLEAN|BILL|101|QTY|01/3|CLIENT|TEST^FS\n\n"
        "^FO16,104^A0N,32,32^FDSAMPLE SHOP^FS\n"
        "^FO16,133^A0N,26,26^FDTYPE: DRY CLEAN^FS\n"
        "^FO16,160^A0N,26,26^FDBILL: 101^FS\n"
        "^FO16,186^A0N,26,26^FDCLIENT: TEST^FS\n"
        "^FO16,213^A0N,26,26^FDQTY: 01/3^FS\n\n"
        "^PQ1,0,1,N\n^XZ\n";
    EXPECT_EQ(LabelPrintSheet::_buildZplLabel(sampleJob(), 1, 203, 1, 3), zpl);

    const QString tspl =
        "SIZE 40 mm,35 mm\nGAP 2 mm,0\nDENSITY 10\nDIRECTION 1\nREFERENCE 0,0\nCLS\n\n"
        "QRCODE 64,16,L,2,A,0,\"SHOP|SAMPLE SHOP|TYPE|DRY CLEAN|BILL|101|QTY|01/3|CLIENT|TEST\"\n\n"
        "TEXT 16,104,\"1\",0,1,1,\"SAMPLE SHOP\"\n"
        "TEXT 16,133,\"1\",0,1,1,\"TYPE: DRY CLEAN\"\n"
        "TEXT 16,160,\"1\",0,1,1,\"BILL: 101\"\n"
        "TEXT 16,186,\"1\",0,1,1,\"CLIENT: TEST\"\n"
        "TEXT 16,213,\"1\",0,1,1,\"QTY: 01/3\"\n\n"
        "PRINT 1\n";
    EXPECT_EQ(LabelPrintSheet::_buildTsplLabel(sampleJob(), 1, 203, 1, 3), tspl);

    // Copies mode: one label, serial 01, the copies in the print command.
    const QString copies = LabelPrintSheet::_buildZplLabel(sampleJob(), 4, 203, 1, 1);
    EXPECT_TRUE(copies.contains("^FDQTY: 01^FS\n")) << copies.toStdString();
    EXPECT_TRUE(copies.contains("|QTY|01|CLIENT|")) << copies.toStdString();
    EXPECT_TRUE(copies.endsWith("\n^PQ4,0,1,N\n^XZ\n"));
    EXPECT_TRUE(LabelPrintSheet::_buildTsplLabel(sampleJob(), 4, 203, 1, 1).endsWith("\"QTY: 01\"\n\nPRINT 4\n"));
}

TEST(LabelText, GeometryAt300Dpi) {
    const QStringList zpl = LabelPrintSheet::_buildZplLabel(sampleJob(), 1, 300, 2, 3).split('\n');
    ASSERT_EQ(zpl.size(), 17);
    EXPECT_EQ(zpl[2], "^PW472");
    EXPECT_EQ(zpl[3], "^LL413");
    EXPECT_TRUE(zpl[6].startsWith("^FO177,24^BQN,2,2^FDLA,")) << zpl[6].toStdString();
    EXPECT_EQ(zpl[8], "^FO24,154^A0N,47,47^FDSAMPLE SHOP^FS");
    EXPECT_EQ(zpl[9], "^FO24,197^A0N,39,39^FDTYPE: DRY CLEAN^FS");
    EXPECT_EQ(zpl[10], "^FO24,236^A0N,39,39^FDBILL: 101^FS");
    EXPECT_EQ(zpl[11], "^FO24,275^A0N,39,39^FDCLIENT: TEST^FS");
    EXPECT_EQ(zpl[12], "^FO24,314^A0N,39,39^FDQTY: 02/3^FS");

    const QList<TsplCommand> tspl = tsplOk(LabelPrintSheet::_buildTsplLabel(sampleJob(), 1, 300, 2, 3));
    ASSERT_EQ(tspl.size(), 13);
    EXPECT_EQ(tspl[0].args, (QStringList{"40 mm", "35 mm"}));  // the size stays in millimetres
    EXPECT_EQ(tspl[6].args.mid(0, 2), (QStringList{"94", "24"}));
    const QStringList ys{"154", "197", "236", "275", "314"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(tspl[7 + i].args.mid(0, 2), (QStringList{"24", ys[i]})) << i;
}

// ---- Rules ------------------------------------------------------------------------

TEST(LabelRules, SerialsNamesCutsAndDots) {
    EXPECT_EQ(LabelPrintSheet::_labelSerial(1, 1), "01");
    EXPECT_EQ(LabelPrintSheet::_labelSerial(3, 12), "03/12");
    EXPECT_EQ(LabelPrintSheet::_labelSerial(123, 150), "123/150");
    EXPECT_EQ(LabelPrintSheet::_labelSerial(150, 150), "150/150");
    EXPECT_EQ(LabelPrintSheet::_labelSerial(7, 0), "07");

    EXPECT_EQ(LabelPrintSheet::_shortName("   "), "Customer");
    EXPECT_EQ(LabelPrintSheet::_shortName(""), "Customer");
    EXPECT_EQ(LabelPrintSheet::_shortName("  ASHA RAO  "), "ASHA");
    EXPECT_EQ(LabelPrintSheet::_shortName("MADONNA"), "MADONNA");

    EXPECT_EQ(LabelPrintSheet::_cut("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 22), "ABCDEFGHIJKLMNOPQRSTUV");
    EXPECT_EQ(LabelPrintSheet::_cut("SHORT", 22), "SHORT");
    EXPECT_EQ(LabelPrintSheet::_cut(QString::fromUtf8("AB😀"), 3), "AB");  // never half a character

    EXPECT_EQ(LabelPrintSheet::_mmToDots(203, 40), 320);
    EXPECT_EQ(LabelPrintSheet::_mmToDots(300, 35), 413);
    EXPECT_EQ(LabelPrintSheet::_mmToDots(203, 16.7), 133);
    EXPECT_EQ(LabelPrintSheet::_mmToDots(300, 26.6), 314);
}

TEST(LabelRules, EffectiveTotalQuantity) {
    auto lines = [](const char* json) {
        QList<QJsonObject> out;
        for (const QJsonValue& v : QJsonDocument::fromJson(json).array()) out << v.toObject();
        return out;
    };
    struct Case {
        int totalQty;
        const char* items;
        int want;
    } cases[] = {
        {4, R"([{"qty":9}])", 4},                                   // the bill's own count wins
        {0, R"([{"qty":"2"},{"qty":"x"},{"qty":3}])", 5},            // unreadable lines are skipped
        {-1, R"([{"qty":"x"},{"name":"no qty"}])", 1},               // never below 1
        {0, R"([])", 1},
        {0, R"([{"qty":" 4 "},{"qty":"5.0"},{"qty":2.0}])", 11},     // numeric text counts as its number
        {0, R"([{"qty":"2.5"},{"qty":true},{"qty":null},{"qty":1}])", 1},
        {0, R"([{"qty":"-3"},{"qty":1}])", 1},
        {0, R"([{"qty":150}])", 150},
    };
    for (const Case& c : cases) {
        LabelPrintJob j = sampleJob();
        j.totalQty = c.totalQty;
        j.items = lines(c.items);
        EXPECT_EQ(LabelPrintSheet::_effectiveTotalQty(j), c.want) << c.items;
    }
}

TEST(LabelRules, PayloadKeepsBarsOutOfShopAndName) {
    LabelPrintJob j = sampleJob();
    j.shopName = QStringLiteral("A|B SHOP WITH A VERY LONG NAME OF 40 CHARS");
    j.clientName = QStringLiteral("  X|Y Z ");
    j.serviceType = QStringLiteral("DRY|CLEAN");
    j.billNo = QStringLiteral("1|2");
    EXPECT_EQ(LabelPrintSheet::_payload(j, "03/12"),
              "SHOP|A/B SHOP WITH A VERY LONG NAME OF 40 CHARS|TYPE|DRY|CLEAN|BILL|1|2|QTY|03/12|CLIENT|X/Y");
    // Printed, the shop name is cut to 22 characters and keeps its bar.
    const QString zpl = LabelPrintSheet::_buildZplLabel(j, 1, 203, 3, 12);
    EXPECT_TRUE(zpl.contains("^FDA|B SHOP WITH A VERY L^FS\n")) << zpl.toStdString();
    EXPECT_TRUE(zpl.contains("^FDCLIENT: X|Y^FS\n")) << zpl.toStdString();
}

TEST(LabelText, HostileTextsStayInsideTheirFields) {
    for (const LabelPrintJob& j : hostileJobs()) {
        SCOPED_TRACE(j.clientName.toStdString() + " / " + j.billNo.toStdString());
        const QString zpl = LabelPrintSheet::_buildZplLabel(j, 1, 203, 1, 1);
        const QStringList lines = zpl.split('\n');
        ASSERT_EQ(lines.size(), 17) << zpl.toStdString();
        // Every command is ours: no "^" or "~" but the ones the layout writes.
        QString commands = zpl;
        commands.remove(QRegularExpression(QStringLiteral("\\^FD[^\\^]*\\^FS")));
        EXPECT_FALSE(commands.contains('~')) << zpl.toStdString();
        const auto found = QRegularExpression(QStringLiteral("\\^([A-Z0-9]{2})")).globalMatch(commands);
        QStringList names;
        for (auto it = found; it.hasNext();) names << it.next().captured(1);
        for (const QString& n : names)
            EXPECT_TRUE(QStringList({"XA", "CI", "PW", "LL", "LH", "FO", "BQ", "A0", "FH", "PQ", "XZ"}).contains(n)) << n.toStdString();
        EXPECT_EQ(names.count("FO"), 6);

        const QList<TsplCommand> tspl = tsplOk(LabelPrintSheet::_buildTsplLabel(j, 1, 203, 1, 1));
        ASSERT_EQ(tspl.size(), 13);
        EXPECT_EQ(tspl[6].args[6], LabelPrintSheet::_payload(j, "01").remove(QRegularExpression("[\\x00-\\x1f\\x7f]")));
        QString bill = QStringLiteral("BILL: ") + j.billNo;
        EXPECT_EQ(tspl[9].args[6].trimmed(), bill.remove(QRegularExpression("[\\x00-\\x1f\\x7f]")));
    }
    // The two examples of the brief, written out.
    LabelPrintJob caret = sampleJob();
    caret.clientName = QStringLiteral("A^B~C");
    EXPECT_TRUE(LabelPrintSheet::_buildZplLabel(caret, 1, 203, 1, 1).contains("^FO16,186^A0N,26,26^FH^FDCLIENT: A_5EB_7EC^FS\n"));
    LabelPrintJob quote = sampleJob();
    quote.billNo = QStringLiteral("10\"A\nPRINT 5");
    EXPECT_TRUE(LabelPrintSheet::_buildTsplLabel(quote, 1, 203, 1, 1).contains("TEXT 16,160,\"1\",0,1,1,\"BILL: 10\\\"APRINT 5\"\n"));
    EXPECT_TRUE(LabelPrintSheet::_buildZplLabel(quote, 1, 203, 1, 1).contains("^FH^FDBILL: 10\"A_0APRINT 5^FS"));
    // A backslash is doubled, so that "\n" in a name is no line break to a
    // printer that reads C-style escapes; one at the end stays apart from
    // the closing quote.
    LabelPrintJob slash = sampleJob();
    slash.billNo = QStringLiteral("C:\\new\\");
    EXPECT_TRUE(LabelPrintSheet::_buildTsplLabel(slash, 1, 203, 1, 1).contains(
        "TEXT 16,160,\"1\",0,1,1,\"BILL: C:\\\\new\\\\ \"\n"))
        << LabelPrintSheet::_buildTsplLabel(slash, 1, 203, 1, 1).toStdString();
}

TEST(LabelTsplChecker, RejectsBrokenLabels) {
    const QString good = LabelPrintSheet::_buildTsplLabel(sampleJob(), 1, 203, 1, 1);
    tsplOk(good);
    const QString broken[] = {
        QString(good).replace("\"BILL: 101\"", "\"BILL: 1\"01\""),   // a bare quote
        QString(good).replace("\"BILL: 101\"", "\"BILL: 1\n01\""),  // a line break in a value
        QString(good).replace("PRINT 1", "PRINT 0"),
        QString(good).replace("QRCODE 64,16,L,2,A,0,", "QRCODE 64,16,L,2,A,"),
        QString(good).chopped(1),
    };
    for (const QString& b : broken) EXPECT_TRUE(std::holds_alternative<QString>(checkTspl(b))) << b.toStdString();
}

// ---- The outside ZPL renderer ----------------------------------------------------

TEST(LabelZplRenderer, EveryLabelRendersWithItsQrCode) {
    for (int dpi : {203, 300}) {
        SCOPED_TRACE(dpi);
        QString all;
        QStringList payloads;
        auto add = [&](const LabelPrintJob& j, int n, int total) {
            all += LabelPrintSheet::_buildZplLabel(j, 1, dpi, n, total);
            payloads << LabelPrintSheet::_payload(j, LabelPrintSheet::_labelSerial(n, total));
        };
        for (int n = 1; n <= 3; ++n) add(sampleJob(), n, 3);
        for (const LabelPrintJob& j : hostileJobs()) add(j, 2, 12);
        const QList<Seen> seen = renderZpl(all, dpi);
        ASSERT_EQ(seen.size(), payloads.size());
        for (int i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE(payloads[i].toStdString());
            EXPECT_GT(seen[i].dark, seen[i].width * seen[i].height / 50);  // not blank: a code and five lines
            EXPECT_EQ(seen[i].qr, payloads[i]);
        }
    }
}

// ---- PDF labels ---------------------------------------------------------------------

TEST(LabelPdf, OnePagePerLabelWithItsTextsAndCode) {
    LabelPrintJob j = sampleJob();
    // Narrow letters, so that the cut, not the page's edge, ends the name.
    j.shopName = QString(30, QLatin1Char('i'));
    j.billNo = QStringLiteral("BR01\n42");
    QString error;
    const QByteArray pdf = LabelPrintSheet::_buildPdfLabels(j, 4, &error);
    ASSERT_FALSE(pdf.isEmpty()) << error.toStdString();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("labels.pdf"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    f.close();
    if (qEnvironmentVariableIsSet("KEEP_PDF")) QFile::copy(path, qEnvironmentVariable("KEEP_PDF"));
    const QString info = runProgram(QStringLiteral("pdfinfo"), {path});
    EXPECT_EQ(QRegularExpression(R"(Pages:\s+(\d+))").match(info).captured(1), "4") << info.toStdString();
    const auto size = QRegularExpression(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)").match(info);
    EXPECT_NEAR(size.captured(1).toDouble(), 113.386, 0.6);
    EXPECT_NEAR(size.captured(2).toDouble(), 99.213, 0.6);

    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE(page);
        const QString n = QString::number(page);
        const QString text = runProgram(QStringLiteral("pdftotext"),
                                        {"-layout", "-enc", "UTF-8", "-f", n, "-l", n, path, "-"});
        QStringList lines;
        for (const QString& l : text.split('\n')) if (!l.trimmed().isEmpty()) lines << l.trimmed();
        EXPECT_EQ(lines.join(" | "), QString(22, QLatin1Char('i')) + " | TYPE: DRY CLEAN | BILL: BR01 42 | CLIENT: TEST | " +
                                         QStringLiteral("QTY: 0%1/4").arg(page));
    }

    // The QR code of each page, as a camera would read it from the printed page.
    runProgram(QStringLiteral("pdftoppm"), {"-r", "600", "-png", path, dir.filePath("page")});
    QStringList pngs;
    for (const QString& name : QDir(dir.path()).entryList({"page*.png"}, QDir::Files, QDir::Name)) pngs << dir.filePath(name);
    const QList<Seen> seen = readLabelTool(QStringList{"png"} + pngs, QStringLiteral("images"));
    ASSERT_EQ(seen.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(seen[i].qr, LabelPrintSheet::_payload(j, QStringLiteral("0%1/4").arg(i + 1)));

    // A single label has no total in its serial.
    const QByteArray one = LabelPrintSheet::_buildPdfLabels(sampleJob(), 1);
    QFile g(path);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(one);
    g.close();
    EXPECT_TRUE(runProgram(QStringLiteral("pdftotext"), {path, "-"}).contains("QTY: 01\n"));
}

// Long texts of a real shop: every line stays whole and inside the page's
// margins, at its own size when it fits and smaller when it does not.
TEST(LabelPdf, LongNamesAndBillNumbersStayWholeInsideTheMargins) {
    LabelPrintJob j = sampleJob();
    j.shopName = QStringLiteral("WASHWELL DRY CLEANERS");  // 21 wide letters, bold 12 pt
    j.billNo = QStringLiteral("BR01/2026-27/004512");
    j.clientName = QStringLiteral("RAMACHANDRAN");
    QString error;
    const QByteArray pdf = LabelPrintSheet::_buildPdfLabels(j, 12, &error);
    ASSERT_FALSE(pdf.isEmpty()) << error.toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("labels.pdf"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    f.close();

    const QString text = runProgram(QStringLiteral("pdftotext"), {"-layout", "-enc", "UTF-8", "-f", "12", "-l", "12", path, "-"});
    QStringList lines;
    for (const QString& l : text.split('\n'))
        if (!l.trimmed().isEmpty()) lines << l.simplified();
    EXPECT_EQ(lines.join(" | "), "WASHWELL DRY CLEANERS | TYPE: DRY CLEAN | BILL: BR01/2026-27/004512 | CLIENT: RAMACHANDRAN | "
                                 "QTY: 12/12");

    // Each word's box, as poppler places it: inside the 2 mm margins of the
    // 113.4 pt page, the centred name as far from one edge as from the other.
    const QString boxes = runProgram(QStringLiteral("pdftotext"), {"-bbox", "-f", "12", "-l", "12", path, "-"});
    const QRegularExpression word(R"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re");
    const double margin = 2 * 72 / 25.4, page = 40 * 72 / 25.4;
    double nameLeft = 1e9, nameRight = 0;
    int words = 0;
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const auto m = it.next();
        ++words;
        const double left = m.captured(1).toDouble(), right = m.captured(2).toDouble();
        SCOPED_TRACE(m.captured(3).toStdString());
        EXPECT_GE(left, margin - 0.5);
        EXPECT_LE(right, page - margin + 0.5);
        if (QStringLiteral("WASHWELL DRY CLEANERS").contains(m.captured(3))) {
            nameLeft = std::min(nameLeft, left);
            nameRight = std::max(nameRight, right);
        }
    }
    EXPECT_EQ(words, 12);
    EXPECT_NEAR(nameLeft - margin, page - margin - nameRight, 1.0);
}

}  // namespace TEST_FILE_SCOPE
