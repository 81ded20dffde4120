// The ESC/POS receipt: text helpers, the bytes of a fixture bill command for
// command, and the same bytes read back by an outside ESC/POS parser (npos).
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "printing/renderers/bill_esc_pos_renderer.h"
#include "printing_fixture.h"

namespace TEST_FILE_SCOPE {

using app::BillEscPosRenderer;
using printtest::item;

namespace {

// A receipt line is 48 characters wide, and the counts in the expected lines below add up to that.
const QString kThin(48, QLatin1Char('-'));
const QString kHeavy(48, QLatin1Char('='));

QString blanks(int n) { return QString(n, QLatin1Char(' ')); }
// `left` blanks, the text, `right` blanks (counts worked out by hand).
QString C(int left, const QString& text, int right) { return blanks(left) + text + blanks(right); }
// The mark lets text and commands share one list: encode() adds the LF to these entries, and
// readWithNpos() marks the text it reads the same way.
QString T(const QString& line) { return QStringLiteral("T:") + line; }

// The receipt of the fixture bill, command by command, as the layout rules
// give it. "T:" is a line of text followed by LF.
QStringList fixtureCommands() {
    // Commands are written as prefix, letter and number. ESC E switches bold, and ESC a sets the
    // alignment, 0 for left and 1 for centre.
    const QString on = QStringLiteral("ESC E 1"), off = QStringLiteral("ESC E 0");
    const QString center = QStringLiteral("ESC a 1"), left = QStringLiteral("ESC a 0");
    // One figure of the summary: a bold label centred by blanks, then the value pushed to the
    // right edge between two thin lines, then an empty line. "Rs 550.50" has 9 characters, so 39
    // blanks go before it. It sets left alignment itself and so does not rely on what came before.
    auto dashBox = [&](int l, const QString& label, int r, const QString& value) {
        return QStringList{left, on, T(C(l, label, r)), off, T(kThin), T(blanks(48 - value.size()) + value), T(kThin), T({})};
    };
    // Centred lines are padded to the full 48 with any odd blank on the right: "Kelvo Laundry" has
    // 13 characters, which leaves 35, split 17 and 18. The bill details are centred by these
    // blanks too, although the printer is set to left there.
    QStringList c{center, T(kHeavy), on, T(C(17, "Kelvo Laundry", 18)), off, T(kHeavy),
                  T(C(19, "12 MG Road", 19)),
                  T(C(13, "Indiranagar, Bengaluru", 13)),
                  T(C(14, "Contact: 9876543210", 15)),
                  T(C(12, "GSTIN : 29ABCDE1234F1Z5", 13)),
                  T({}), T(kThin), on, T(C(17, "Dry Clean Bill", 17)), off, T(kThin),
                  left, on, T(C(11, "Bill No : BR01/25-26/0042", 12)), off,
                  T(C(15, "Name   : Asha Rao", 16)),
                  T(C(14, "Mobile : 9123456780", 15)),
                  T(C(14, "Bill Dt: 05/03/2025", 15)),
                  T(C(14, "Del Dt : 08/03/2025", 15)),
                  T(kThin), on, T("      Particulars        Qty     Rate     Amount"), off,
                  T("Shirt                      2    50.00     100.00"),
                  T("Silk Saree With Heavy      1   450.50     450.50"),
                  T("      Zari Border                               "),
                  T(kThin), center, on, T(C(18, "BILL SUMMARY", 18)), off, T(kThin), left};
    // The two items add up to 100.00 + 450.50 = 550.50. GST at 5% is 27.525, rounded to 27.53,
    // which gives the grand total of 578.03. The previous 150.00 gets its own box and is not part
    // of that total.
    c << dashBox(16, "Billing Amount:", 17, "Rs 550.50") << dashBox(19, "GST Rate:", 20, "5.00%")
      << dashBox(18, "GST Amount:", 19, "Rs 27.53");
    c << T(kHeavy) << on << T(C(12, "Grand Total: Rs. 578.03", 13)) << off << T(kHeavy) << T({});
    c << dashBox(15, "Previous Pending:", 16, "Rs 150.00");
    c << center << on << T(C(13, "Thank You! Visit Again", 13)) << off << T(kThin) << left;
    c << T("* Conditions Apply *") << T("1) No delivery without receipt.") << T("2) Lost/torn items - Half cost paid.")
      << T("3) Unclaimed items discarded after 1 month.") << T("4) No color/print guarantee.")
      << T("5) Stains removal not guaranteed.");
    // Four empty lines feed the paper before GS V 1 cuts it. The cut is a command, so no LF
    // follows and it ends the stream.
    c << T({}) << T({}) << T({}) << T({}) << QStringLiteral("GS V 1");
    return c;
}

// The bytes of such a command list.
QByteArray encode(const QStringList& commands) {
    QByteArray out;
    for (const QString& c : commands) {
        if (c.startsWith(QLatin1String("T:"))) {
            out += c.mid(2).toLatin1() + '\n';
            continue;
        }
        // A command must have exactly three parts, as all three are indexed below. Anything but
        // ESC as the first is sent as GS.
        const QStringList p = c.split(QLatin1Char(' '));
        out += p[0] == QLatin1String("ESC") ? '\x1b' : '\x1d';
        out += p[1].toLatin1();
        // The argument is one raw byte: "1" becomes 0x01, not the digit character 0x31.
        out += char(p[2].toInt());
    }
    return out;
}

// What npos makes of a byte stream, in the same notation; "ERROR: ..." when
// it cannot parse it, "UNKNOWN xx" / "PARTIAL ..." for stray bytes.
QStringList readWithNpos(const QByteArray& bytes) {
    // Removed from disk when it goes out of scope, so it has to live until node has finished
    // reading it.
    QTemporaryFile file;
    EXPECT_TRUE(file.open());
    file.write(bytes);
    // Without this the bytes could still sit in the write buffer when the other process opens the
    // file by name.
    file.flush();
    QProcess node;
    node.start(QStringLiteral("node"), {QStringLiteral(PELLOMAR_SOURCE_DIR "/tests/peers/escpos_read.js"), file.fileName()});
    EXPECT_TRUE(node.waitForFinished(30000));
    const QByteArray out = node.readAllStandardOutput();
    // Output that is not JSON gives an empty object, where "ok" reads as false. A crashed script
    // therefore ends up in the error text below, along with what it printed.
    const QJsonObject result = QJsonDocument::fromJson(out).object();
    if (!result.value(QStringLiteral("ok")).toBool())
        return {QStringLiteral("ERROR: ") + result.value(QStringLiteral("error")).toString() + QString::fromUtf8(out) +
                QString::fromUtf8(node.readAllStandardError())};
    QStringList commands;
    for (const QJsonValue& v : result.value(QStringLiteral("commands")).toArray()) {
        const QJsonObject o = v.toObject();
        if (o.contains(QStringLiteral("cmd"))) {
            QString c = o.value(QStringLiteral("cmd")).toString();
            // Appends the arguments as decimal numbers, so a parsed bold-on reads "ESC E 1". The
            // result can then be compared with fixtureCommands() and put through encode() again.
            for (const QJsonValue& a : o.value(QStringLiteral("args")).toArray()) c += QLatin1Char(' ') + QString::number(a.toInt());
            commands << c;
        } else if (o.contains(QStringLiteral("text"))) {
            commands << T(o.value(QStringLiteral("text")).toString());
        } else if (o.contains(QStringLiteral("unknown"))) {
            commands << QStringLiteral("UNKNOWN ") + o.value(QStringLiteral("unknown")).toString();
        } else {
            commands << QStringLiteral("PARTIAL ") + o.value(QStringLiteral("partial")).toString();
        }
    }
    return commands;
}

// Latin-1 maps each byte to one character, so nothing is lost or merged. Commands have no LF of
// their own and therefore show up at the start of the line that follows them.
QStringList byteLines(const QByteArray& bytes) { return QString::fromLatin1(bytes).split(QLatin1Char('\n')); }

}  // namespace

TEST(PrintEscPos, TextHelpers) {
    // Centring drops trailing blanks and then shares out the rest: "abc" leaves 45, so 22 and 23.
    // Over a full line long text is kept whole, but in the 24-character name column it is cut.
    struct Case {
        QString got, want;
    } cases[] = {
        {BillEscPosRenderer::_centerText("abc"), blanks(22) + "abc" + blanks(23)},
        {BillEscPosRenderer::_centerText("abc  \t"), blanks(22) + "abc" + blanks(23)},
        {BillEscPosRenderer::_centerText(QString(50, 'S')), QString(50, 'S')},  // never cut
        {BillEscPosRenderer::_centerText(QString(48, 'S')), QString(48, 'S')},
        {BillEscPosRenderer::_centerInColumn("Particulars"), blanks(6) + "Particulars" + blanks(7)},
        {BillEscPosRenderer::_centerInColumn(QString(30, 'x')), QString(24, 'x')},
        {BillEscPosRenderer::_rightInColumn("2", 4), "   2"},
        {BillEscPosRenderer::_rightInColumn("50.00  ", 9), "    50.00"},
        // A value that fills or overflows its column keeps every digit and a blank before it.
        {BillEscPosRenderer::_rightInColumn("1234", 4), " 1234"},
        {BillEscPosRenderer::_rightInColumn("123456789.00", 11), " 123456789.00"},
        {BillEscPosRenderer::_formatDate(QDateTime(QDate(2025, 3, 5), QTime(23, 59))), "05/03/2025"},
        {BillEscPosRenderer::_formatDate(QDateTime(QDate(812, 11, 30), QTime(0, 0))), "30/11/812"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(PrintEscPos, WrapsNamesAtBlanksWithinTheColumn) {
    const QString spaced = QStringLiteral("aaaaaaaaaa bbbbbbbbb ccccccccc");  // blanks at 10 and 20, 30 characters
    // The expected pieces depend on this length, which is more than the 24-character column, so a
    // changed sample stops the test here.
    ASSERT_EQ(spaced.size(), 30);
    // A name breaks at the last blank that fits: with blanks at 10 and 20 the first piece has 20
    // characters. Without one it is cut hard at 24. Outer blanks go first, so the blank before the
    // z's is no place to break, and an empty name still gives one empty piece, which keeps the
    // item's line.
    struct Case {
        QString name;
        QStringList pieces;
    } cases[] = {
        {"Shirt", {"Shirt"}},
        {"  Shirt  ", {"Shirt"}},
        {"", {""}},
        {"   ", {""}},
        {spaced, {"aaaaaaaaaa bbbbbbbbb", "ccccccccc"}},
        {QString(24, 'x') + QString(6, 'y'), {QString(24, 'x'), QString(6, 'y')}},
        {QString(24, 'x') + " tail", {QString(24, 'x'), "tail"}},  // blank at 24 counts
        {" " + QString(30, 'z'), {QString(24, 'z'), QString(6, 'z')}},
    };
    for (const auto& c : cases) EXPECT_EQ(BillEscPosRenderer::_wrapName(c.name), c.pieces) << c.name.toStdString();
}

TEST(PrintEscPos, ItemLines) {
    // The columns are 24 for the name, 4 for the quantity, 9 for the rate and 11 for the amount,
    // 48 in all. " 123456789.00" takes 13, two over, so the blanks after "Shirt" shrink from 19 to
    // 17 and the line stays at 48. Where the name leaves only 4 blanks they are all used up and
    // the line grows to 50. Missing or null rates and amounts print as 0.00, and "N/A" stays as
    // text.
    struct Case {
        const char* json;
        QStringList lines;
    } cases[] = {
        {R"({"cloth_name":"Shirt","qty":2,"rate":50,"amount":100})", {"Shirt" + blanks(19) + "   2" + "    50.00" + "     100.00"}},
        {R"({"cloth_name":"aaaaaaaaaa bbbbbbbbb ccccccccc","qty":1,"rate":1,"amount":1})",
         {"aaaaaaaaaa bbbbbbbbb    " "   1     1.00       1.00", blanks(7) + "ccccccccc" + blanks(8) + blanks(24)}},
        {R"({"cloth_name":"Tie","qty":"1","rate":"12.5","amount":"N/A"})", {"Tie" + blanks(21) + "   1    12.50        N/A"}},
        {R"({"cloth_name":"Tie","qty":1})", {"Tie" + blanks(21) + "   1     0.00       0.00"}},
        {R"({"cloth_name":null,"qty":null,"rate":null,"amount":null})", {blanks(24) + blanks(4) + "     0.00       0.00"}},
        // Number texts are read as numbers; quantities print as written.
        {R"({"cloth_name":"Kurta","qty":12.0,"rate":"1,500.00","amount":"18,000"})",
         {"Kurta" + blanks(18) + " 12.0  1500.00   18000.00"}},
        {R"({"cloth_name":"Coat","qty":2.50,"rate":0.125,"amount":1.005})", {"Coat" + blanks(20) + " 2.5     0.13       1.01"}},
        // Long values widen the line, taking the name column's padding first.
        {R"({"cloth_name":"Shirt","qty":2,"rate":50,"amount":123456789})",
         {"Shirt" + blanks(17) + "   2    50.00 123456789.00"}},
        {R"({"cloth_name":"Curtain Panel Set Of Four","qty":12345,"rate":123456789,"amount":1})",
         {QStringLiteral("Curtain Panel Set Of") + " 12345 123456789.00       1.00", blanks(10) + "Four" + blanks(10) + blanks(24)}},
    };
    for (const auto& c : cases) {
        const QStringList got = BillEscPosRenderer::itemLines(item(c.json));
        EXPECT_EQ(got, c.lines) << c.json;
        // A lower bound only, because long values may push a line past 48; it must never come out
        // shorter.
        for (const QString& l : got) EXPECT_GE(l.size(), 48);
    }
}

TEST(PrintEscPos, FixtureReceiptCommandForCommand) {
    const QByteArray bytes = BillEscPosRenderer().build(printtest::fixtureBill());
    const QStringList want = fixtureCommands();
    EXPECT_EQ(byteLines(bytes), byteLines(encode(want)));  // readable diff first
    EXPECT_EQ(bytes, encode(want));
    // The tail is spelled out in raw bytes and does not go through encode(), so it checks the feed
    // and the cut on its own.
    EXPECT_TRUE(bytes.endsWith(QByteArray("\n\n\n\n\x1d\x56\x01", 7)));
    EXPECT_FALSE(bytes.contains("\x1b@"));  // no initialise, code page or size commands
    EXPECT_FALSE(bytes.contains("\x1bt"));
    EXPECT_FALSE(bytes.contains("\x1d!"));
}

TEST(PrintEscPos, SummaryVariants) {
    struct Case {
        // The two boxes shut each other out, and the advance goes first: with 25 and 150 only the
        // advance is printed. An amount of 0 gets no box.
        double advance, pending;
        QStringList present, absent;
    } cases[] = {
        {0, 150, {"Previous Pending:", "Rs 150.00"}, {"Advance Amount:"}},
        {0, 0, {}, {"Previous Pending:", "Advance Amount:"}},
        {25, 150, {"Advance Amount:", "Rs 25.00"}, {"Previous Pending:"}},
    };
    for (const auto& c : cases) {
        app::BillPrintData d = printtest::fixtureBill();
        d.advanceAmt = c.advance;
        d.pendingAmt = c.pending;
        const QString text = QString::fromLatin1(BillEscPosRenderer().build(d));
        for (const QString& s : c.present) EXPECT_TRUE(text.contains(s)) << s.toStdString();
        for (const QString& s : c.absent) EXPECT_FALSE(text.contains(s)) << s.toStdString();
    }
}

TEST(PrintEscPos, EmptyFieldsAndNoItems) {
    app::BillPrintData d;
    d.billNo = QStringLiteral("7");
    d.billDate = QDateTime(QDate(2025, 5, 12), QTime(14, 30));
    // Blanks alone count as empty, so the address line must be just the city, without the comma
    // that joins the two in the fixture.
    d.shopArea = QStringLiteral("  ");
    d.shopCity = QStringLiteral("Pune");
    // The display text goes before billDate: the line must read "12 May 2025", not 12/05/2025.
    d.billDateDisplay = QStringLiteral("12 May 2025");
    // Blank text counts as no delivery date, and the whole "Del Dt" line must be missing.
    d.deliveryDateDisplay = QStringLiteral("   ");
    const QStringList lines = byteLines(BillEscPosRenderer().build(d));
    const QString on = QStringLiteral("\x1b\x45\x01");
    // The zero argument byte is added as a character of its own. This command opens the line after
    // the bold text, so the checks look for on before a text and off before the thin line.
    const QString off = QStringLiteral("\x1b\x45") + QChar(0);
    // With no shop name or bill title set, the defaults are printed, centred like any other text.
    EXPECT_TRUE(lines.contains(on + C(13, "Quenby's Sorvel Mirado", 13)));
    EXPECT_TRUE(lines.contains(C(22, "Pune", 22)));
    EXPECT_TRUE(lines.contains(on + C(17, "Dryclean Bill", 18)));
    EXPECT_TRUE(lines.contains(C(14, "Bill Dt: 12 May 2025", 14)));
    const QString all = lines.join(QLatin1Char('\n'));
    EXPECT_FALSE(all.contains(QStringLiteral("Del Dt")));
    EXPECT_FALSE(all.contains(QStringLiteral("Mobile")));
    EXPECT_FALSE(all.contains(QStringLiteral("GSTIN")));
    // The header row is followed at once by the thin line.
    const qsizetype header = lines.indexOf(on + QStringLiteral("      Particulars        Qty     Rate     Amount"));
    ASSERT_GE(header, 0);
    EXPECT_EQ(lines.value(header + 1), off + kThin);
}

TEST(PrintEscPos, CharactersOutsidePrintableAsciiPrintAsQuestionMarks) {
    app::BillPrintData d = printtest::fixtureBill();
    d.clientName = QStringLiteral("Ravi ₹ Kümar 😀\x1b@\tX");
    d.items = {item(R"({"cloth_name":"Saree 😀😀","qty":1,"rate":1,"amount":1})")};
    const QByteArray bytes = BillEscPosRenderer().build(d);
    const QString text = QString::fromLatin1(bytes);
    // The blanks are worked out after the replacement: the line has 27 characters, which leaves
    // 21, split 10 and 11.
    EXPECT_TRUE(text.contains(C(10, "Name   : Ravi ? K?mar ??@?X", 11) + "\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Saree ??" + blanks(16) + "   1     1.00       1.00\n"));
    // The cast matters where char is signed: a byte of 0x80 or more would be negative there and
    // pass the comparison.
    for (const char ch : bytes) EXPECT_LT(static_cast<unsigned char>(ch), 0x80);
    // Item lines carry no commands, so the changed item leaves the ESC count equal to the
    // fixture's.
    EXPECT_EQ(bytes.count('\x1b'), encode(fixtureCommands()).count('\x1b'));  // the name's ESC is not sent
}

// A name in an Indian script, which the PDF receipt shows as written, prints
// on a receipt printer as one "?" a character, its line as wide as ever.
TEST(PrintEscPos, ANameInAnIndianScriptPrintsAsQuestionMarks) {
    app::BillPrintData d = printtest::fixtureBill();
    d.clientName = QStringLiteral("रमेश K");  // four Devanagari characters, a vowel sign among them
    const QString text = QString::fromLatin1(BillEscPosRenderer().build(d));
    EXPECT_TRUE(text.contains(QStringLiteral("Name   : ???? K"))) << text.toStdString();
}

TEST(PrintEscPos, OutsideParserReadsEveryCommand) {
    // The parser runs under node, so a machine without it skips this test and does not fail.
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty()) GTEST_SKIP() << "node is not installed";
    app::BillPrintData odd = printtest::fixtureBill();
    // Raw ESC, GS and NUL in the name: if they reached the printer stream, the parser would take
    // them for the start of commands.
    odd.clientName = QStringLiteral("Ravi ₹\x1b\x1d\x00 Kumar");
    odd.advanceAmt = 10;
    // An amount wider than its column, so the parser also reads a line whose columns have shifted.
    odd.items << item(R"({"cloth_name":"Shirt","qty":2,"rate":50,"amount":123456789})");
    struct Case {
        const char* name;
        app::BillPrintData data;
    } cases[] = {{"fixture", printtest::fixtureBill()}, {"odd", odd}, {"empty", app::BillPrintData()}};
    for (const auto& c : cases) {
        const QByteArray bytes = BillEscPosRenderer().build(c.data);
        const QStringList parsed = readWithNpos(bytes);
        // The checks on first() need at least one entry, so an empty result ends the test here.
        ASSERT_FALSE(parsed.isEmpty()) << c.name;
        ASSERT_FALSE(parsed.first().startsWith(QLatin1String("ERROR"))) << parsed.first().toStdString();
        for (const QString& p : parsed) {
            EXPECT_FALSE(p.startsWith(QLatin1String("UNKNOWN")) || p.startsWith(QLatin1String("PARTIAL")))
                << c.name << ": " << p.toStdString();
        }
        // Encoding the parsed list must give back the very same bytes, which also covers the two
        // bills that have no list written out by hand.
        EXPECT_EQ(encode(parsed), bytes) << c.name;  // nothing dropped or merged
        if (QLatin1String(c.name) == QLatin1String("fixture")) EXPECT_EQ(parsed, fixtureCommands());
    }
}

}  // namespace TEST_FILE_SCOPE
