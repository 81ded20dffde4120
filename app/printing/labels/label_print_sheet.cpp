/*
 * Prints clothes labels with a QR code, as ZPL or TSPL commands for a network printer or as a PDF
 * for the system print dialog. show() loads the stored settings, opens the sheet and waits until
 * it closes; the sheet leaves its result in a shared optional that stays empty unless Print was
 * accepted. _printLabelsFlow() then runs detached, builds the labels, delivers them and stores the
 * settings only after that worked. Both coroutines hold the calling screen through a QPointer,
 * since it may close while they wait.
 */
#include "printing/labels/label_print_sheet.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QFrame>
#include <QIcon>
#include <QJsonValue>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <qrencode.h>

#include "shell/detached_task.h"
#include "shell/text_font.h"
#include "shell/theme.h"
#include "ui/modal_overlay.h"
#include "printing/labels/printer_socket_sender_io.h"
#include "shell/platform/platform.h"
#include "shell/preferences.h"
#include "ui/focus_mark.h"
#include "utils/system_library.h"

namespace app {

namespace {

// libqrencode, loaded with the first label PDF (only its types come from the
// header): the program starts without it. Null functions when it cannot be loaded.
struct QrEncode {
    decltype(&QRcode_encodeString) encodeString = nullptr;
    decltype(&QRcode_free) free = nullptr;
};

const QrEncode& qrEncode() {
    // Runs once, at the first call. A failed load is kept as well, so it is not tried again until
    // the program restarts.
    static const QrEncode functions = [] {
        QrEncode f;
        const SystemLibrary library("libqrencode.so.4");
        // Both functions or neither: with either name missing both are reset, so a caller needs to
        // test only encodeString before it uses the pair.
        if (!library.resolve(f.encodeString, "QRcode_encodeString") || !library.resolve(f.free, "QRcode_free"))
            f = QrEncode();
        return f;
    }();
    return functions;
}

// Saved settings are found by these names; a changed key would leave the user's printer behind and
// bring back the defaults.
const QString kModeKey = QStringLiteral("lbl_mode");
const QString kDpiKey = QStringLiteral("lbl_dpi");
const QString kIpKey = QStringLiteral("lbl_ip");

const QString kEnterIpText = QStringLiteral("Enter printer IP");
const QString kNothingText = QStringLiteral("Nothing to print. Total quantity is 0.");

// Positions and sizes of one label in printer dots.
struct LabelGeometry {
    // The QR code has two x positions because the ZPL one is centred by calculation and the TSPL
    // one is a fixed distance.
    int width, length, zplQrX, tsplQrX, qrY, textX, shopY, typeY, billY, clientY, qtyY, shopFont, font;
};

// Lays out a label of 40 by 35 mm. At 203 dpi the width is 320 dots, the length 280 and the 2 mm
// text margin 16.
LabelGeometry geometry(int dpi) {
    auto d = [dpi](double mm) { return LabelPrintSheet::_mmToDots(dpi, mm); };
    LabelGeometry g{};
    g.width = d(40);
    g.length = d(35);
    // Centres a code taken to be 10 mm wide: at 203 dpi (320 - 80) / 2 = 120 dots.
    g.zplQrX = int(std::lround((g.width - d(10)) / 2.0));
    g.tsplQrX = d(8);
    g.qrY = d(2);
    g.textX = d(2);
    g.shopY = d(13);
    // From here the text rows lie 3.3 mm apart, which is also their font height, so a larger font
    // needs new row positions too.
    g.typeY = d(16.7);
    g.billY = d(20);
    g.clientY = d(23.3);
    g.qtyY = d(26.6);
    g.shopFont = d(4);
    g.font = d(3.3);
    return g;
}

bool isControl(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }

// ZPL field data. Text holding "^", "~" or a control character would start
// a printer command or break the field, so such a field is sent in the
// hex-escape mode (^FH, escape character "_"): those characters and "_"
// itself travel as _XX.
QString zplField(const QString& prefix, const QString& value) {
    // Only the value is checked and escaped; the prefixes are fixed texts of this file. An
    // underscore alone is not risky, as it has a special meaning only in the escape mode.
    const bool risky = std::any_of(value.begin(), value.end(), [](QChar c) {
        return c == QLatin1Char('^') || c == QLatin1Char('~') || isControl(c);
    });
    if (!risky) return QStringLiteral("^FD") + prefix + value;
    // Once the escape mode is on, underscores must be escaped too: A_B^C becomes A_5FB_5EC.
    QString out = QStringLiteral("^FH^FD") + prefix;
    for (QChar c : value) {
        if (c == QLatin1Char('^') || c == QLatin1Char('~') || c == QLatin1Char('_') || isControl(c))
            out += QStringLiteral("_%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

// A TSPL quoted value: control characters (a line break would end the
// command and start another) are dropped, double quotes escaped as \" and
// backslashes as \\ (printers that read C-style escapes would otherwise
// take "\n" in a name for a line break).
QString tsplQuoted(const QString& value) {
    QString out;
    out.reserve(value.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : value) {
        // U+2028 and U+2029 are line and paragraph separators with Unicode categories of their
        // own, so the control test does not catch them.
        if (c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029)) continue;
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) out += QLatin1Char('\\');
        out += c;
    }
    // A printer that knows only \" as an escape would still read a backslash
    // at the end as escaping the closing quote and leave the value open; a
    // blank keeps them apart.
    if (out.endsWith(QLatin1Char('\\'))) out += QLatin1Char(' ');
    out += QLatin1Char('"');
    return out;
}

// A JSON value as a whole number of garments: numbers and numeric text
// ("3", "5.0"); anything else, fractions included, is no quantity.
std::optional<qint64> wholeQty(const QJsonValue& v) {
    double d = 0;
    if (v.isDouble()) {
        d = v.toDouble();
    } else if (v.isString()) {
        bool ok = false;
        d = v.toString().trimmed().toDouble(&ok);
        if (!ok) return std::nullopt;
    } else if (v.isUndefined() || v.isNull()) {
        // A missing quantity counts as 0 and adds nothing to the sum.
        return 0;
    } else {
        return std::nullopt;
    }
    // Up to 1e12 a double holds whole numbers exactly and the cast cannot overflow. Negative
    // numbers pass and lower the sum.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 1e12) return std::nullopt;
    return qint64(d);
}

// ---- The sheet ---------------------------------------------------------------

// What the user chose when pressing Print.
struct SheetChoice {
    PrinterMode mode = PrinterMode::zpl;
    int dpi = 203;
    QString address;
    // Counts only when perGarment is off; otherwise the number of labels comes from the job.
    int copies = 1;
    bool perGarment = true;
};

// A small printer drawn in `colour` (the fonts here have no printer symbol).
QIcon printerIcon(const QColor& colour, int size) {
    // Twice the pixels at a device ratio of 2 keep the icon sharp on dense screens, while the
    // drawing below still works in units of `size`.
    QPixmap pm(size * 2, size * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes are given on a grid of 16 units, so one drawing serves every icon size.
    const double u = size / 16.0;
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(1 * u, 5 * u, 14 * u, 7 * u), 1.5 * u, 1.5 * u);  // body
    p.drawRect(QRectF(4 * u, 1 * u, 8 * u, 3 * u));                            // paper in
    // The outgoing sheet is drawn last, so that its white covers the lower part of the body.
    p.setBrush(Qt::white);
    p.setPen(QPen(colour, 1.2 * u));
    p.drawRect(QRectF(4 * u, 9.5 * u, 8 * u, 5.5 * u));  // paper out
    return QIcon(pm);
}

QString chipStyle() {
    return theme::css(
        "QPushButton{border:1px solid @chipBorder;border-radius:14px;padding:5px 12px;background:white;color:@primary;}"
        "QPushButton:checked{background:@primary;color:white;border-color:@primary;}") +
           focusmark::style(QStringLiteral("QPushButton"));
}

// The bottom sheet of label printing: mode, resolution and address,
// per-garment switch or copies, Cancel and Print.
class LabelSheet : public ModalOverlay {
public:
    // Starts from the stored settings. `choice` is shared with show(), which reads it after the
    // sheet has closed, so the result cannot live in the sheet itself.
    LabelSheet(QWidget* context, const PrinterPrefs& prefs, int totalQty, std::function<void(const QString&)> warn,
               std::shared_ptr<std::optional<SheetChoice>> choice)
        : ModalOverlay(context), choice_(std::move(choice)), mode_(prefs.mode), dpi_(prefs.dpi), warn_(std::move(warn)) {
        setObjectName(QStringLiteral("LabelPrintSheet"));
        card()->setStyleSheet(theme::css("#OverlayCard{background:@labelSheetBack;border-top-left-radius:20px;"
                                             "border-top-right-radius:20px;}"));
        auto* outer = new QVBoxLayout(card());
        outer->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea(card());
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        outer->addWidget(scroll);
        // Kept as a member because cardGeometry() measures the content, not the scroll area around
        // it.
        auto* body = body_ = new QWidget;
        body->setObjectName(QStringLiteral("LabelSheetBody"));
        scroll->setWidget(body);
        auto* col = new QVBoxLayout(body);
        col->setContentsMargins(0, 0, 0, 16);
        col->setSpacing(12);

        // Title on the gradient panel.
        auto* panel = new QFrame(body);
        panel->setObjectName(QStringLiteral("LabelSheetTitle"));
        auto* panelRow = new QHBoxLayout(panel);
        panelRow->setContentsMargins(20, 16, 20, 16);
        auto* title = new QLabel(QStringLiteral("Print Clothes Labels"), panel);
        QFont tf = title->font();
        tf.setPointSize(18);
        tf.setBold(true);
        title->setFont(tf);
        title->setObjectName(QStringLiteral("LabelSheetHeading"));
        panelRow->addWidget(title);
        col->addWidget(panel);

        // The white card of choices.
        auto* choices = new QFrame(body);
        choices->setObjectName(QStringLiteral("LabelSheetCard"));
        auto* cc = new QVBoxLayout(choices);
        cc->setContentsMargins(16, 14, 16, 14);
        cc->setSpacing(10);

        cc->addWidget(new QLabel(QStringLiteral("Mode:"), choices));
        auto* modeRow = new QHBoxLayout;
        // One chip of each row is checked; each chip is a Tab stop of its own
        // (a button group would leave Tab only its checked one).
        const std::pair<PrinterMode, QString> modeChips[] = {{PrinterMode::zpl, QStringLiteral("Zebra (ZPL)")},
                                                             {PrinterMode::tspl, QStringLiteral("TSC/Godex (TSPL)")},
                                                             {PrinterMode::pdf, QStringLiteral("System print (PDF)")}};
        for (const auto& [mode, text] : modeChips) {
            auto* chip = chipButton(text, choices);
            modeChips_.append({chip, mode});
            // The chip's mode is captured by value, since the array of chips ends with the
            // constructor.
            connect(chip, &QPushButton::clicked, this, [this, m = mode] {
                mode_ = m;
                // A click on the chip already checked has just unchecked it; redraw() checks it
                // again, so the row still shows the mode in force.
                redraw();
            });
            modeRow->addWidget(chip);
        }
        modeRow->addStretch();
        cc->addLayout(modeRow);

        // Holds what only a network printer needs, so that redraw() can hide the resolution and
        // the address together in PDF mode.
        printerBox_ = new QWidget(choices);
        auto* pc = new QVBoxLayout(printerBox_);
        pc->setContentsMargins(0, 0, 0, 0);
        auto* dpiRow = new QHBoxLayout;
        dpiRow->addWidget(new QLabel(QStringLiteral("DPI:"), printerBox_));
        for (int value : {203, 300}) {
            auto* chip = chipButton(QString::number(value), printerBox_);
            dpiChips_.append({chip, value});
            connect(chip, &QPushButton::clicked, this, [this, value] {
                dpi_ = value;
                redraw();
            });
            dpiRow->addWidget(chip);
        }
        dpiRow->addStretch();
        pc->addLayout(dpiRow);
        pc->addWidget(new QLabel(QStringLiteral("Printer IP (port 9100)"), printerBox_));
        ip_ = new QLineEdit(prefs.ip, printerBox_);
        ip_->setObjectName(QStringLiteral("labelPrinterIp"));
        ip_->setAccessibleName(QStringLiteral("Printer IP (port 9100)"));
        ip_->addAction(printerIcon(theme::kPrimary, 16), QLineEdit::LeadingPosition);
        pc->addWidget(ip_);
        connect(ip_, &QLineEdit::returnPressed, this, [this] { onPrint(); });  // Enter in the address prints
        cc->addWidget(printerBox_);

        perGarment_ = new QCheckBox(QStringLiteral("One label per garment"), choices);
        // This switch is not among the stored settings, so the sheet opens with it on and the
        // copies field hidden.
        perGarment_->setChecked(true);
        connect(perGarment_, &QCheckBox::toggled, this, [this] { redraw(); });
        cc->addWidget(perGarment_);
        // show() gets this number from _effectiveTotalQty(), as the flow does, so it is also the
        // number of labels printed with one per garment.
        auto* total = new QLabel(QStringLiteral("Total items: ") + QString::number(totalQty), choices);
        total->setObjectName(QStringLiteral("labelTotalItems"));
        cc->addWidget(total);

        copiesBox_ = new QWidget(choices);
        auto* cpc = new QVBoxLayout(copiesBox_);
        cpc->setContentsMargins(0, 0, 0, 0);
        cpc->addWidget(new QLabel(QStringLiteral("Copies"), copiesBox_));
        copies_ = new QLineEdit(QStringLiteral("1"), copiesBox_);
        copies_->setObjectName(QStringLiteral("labelCopies"));
        copies_->setAccessibleName(QStringLiteral("Copies"));
        // Only a hint for on-screen keyboards. Other text can still be typed, and onPrint() has to
        // cope with it.
        copies_->setInputMethodHints(Qt::ImhDigitsOnly);
        cpc->addWidget(copies_);
        cc->addWidget(copiesBox_);

        auto* cardRow = new QHBoxLayout;
        cardRow->setContentsMargins(16, 0, 16, 0);
        cardRow->addWidget(choices);
        col->addLayout(cardRow);

        // Cancel and Print.
        auto* buttons = new QHBoxLayout;
        buttons->setContentsMargins(16, 0, 16, 0);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), body);
        cancel->setObjectName(QStringLiteral("labelCancel"));
        // Closes without filling the choice, which show() takes as "do not print".
        connect(cancel, &QPushButton::clicked, this, [this] { finish(); });
        auto* print = new QPushButton(printerIcon(Qt::white, 16), QStringLiteral("Print"), body);
        print->setObjectName(QStringLiteral("labelPrint"));
        connect(print, &QPushButton::clicked, this, [this] { onPrint(); });
        buttons->addWidget(cancel);
        buttons->addWidget(print);
        col->addLayout(buttons);
        col->addStretch();

        // Has to come last, since it reaches the chips, both boxes and the switch, all of which
        // must exist by then.
        redraw();
    }

protected:
    QRect cardGeometry(const QRect& area) const override {
        const int w = qMin(area.width(), 720);
        const int wanted = body_->sizeHint().height() + 2;
        // At least 24 pixels stay free above the card; when the content is taller, the scroll area
        // takes up the difference.
        const int h = qMin(wanted, area.height() - 24);
        // QRect::bottom() is the last row inside the area, hence the + 1. In an area of 1000 by
        // 800 at the origin, a card 500 high gets left 140 and top 800 - 500 = 300.
        return {area.left() + (area.width() - w) / 2, area.bottom() + 1 - h, w, h};
    }
    // The address field is the first thing to fill in for a network printer. In PDF mode it is
    // hidden and cannot take the focus, so the checked mode chip gets it.
    QWidget* initialFocus() const override {
        if (mode_ != PrinterMode::pdf) return ip_;
        for (const auto& [chip, mode] : modeChips_)
            if (mode == mode_) return chip;
        return card();
    }

private:
    static QPushButton* chipButton(const QString& text, QWidget* parent) {
        auto* chip = new QPushButton(text, parent);
        chip->setCheckable(true);
        chip->setStyleSheet(chipStyle());
        return chip;
    }

    // Brings the widgets in line with mode_, dpi_ and the switch. Every handler that changes one
    // of these must call it.
    void redraw() {
        for (const auto& [chip, mode] : modeChips_) chip->setChecked(mode == mode_);
        // A stored resolution other than 203 or 300 checks no chip, yet it stays in force until a
        // chip is clicked.
        for (const auto& [chip, dpi] : dpiChips_) chip->setChecked(dpi == dpi_);
        // Showing or hiding a box changes the height the content asks for, so both come before the
        // card is measured again.
        printerBox_->setVisible(mode_ != PrinterMode::pdf);
        copiesBox_->setVisible(!perGarment_->isChecked());
        if (isVisible()) {
            // The sheet takes the height it now needs.
            card()->setGeometry(cardGeometry(rect()));
        }
    }

    void onPrint() {
        bool ok = false;
        int copies = copies_->text().trimmed().toInt(&ok);
        // Text that is no whole number means one copy. A typed 0 or -2 does parse and is turned
        // down later by the flow, with a notice.
        if (!ok) copies = 1;
        const QString address = ip_->text().trimmed();
        // The sheet stays open after the warning, so the user can add the address without choosing
        // everything again.
        if (mode_ != PrinterMode::pdf && address.isEmpty()) {
            warn_(kEnterIpText);
            return;
        }
        *choice_ = SheetChoice{mode_, dpi_, address, copies, perGarment_->isChecked()};
        // The choice must be filled before this call, because show() looks at it once the overlay
        // ends.
        finish(true);
    }

    std::shared_ptr<std::optional<SheetChoice>> choice_;  // filled when Print closes the sheet
    PrinterMode mode_;
    int dpi_;
    QWidget* body_;
    std::function<void(const QString&)> warn_;
    QList<QPair<QPushButton*, PrinterMode>> modeChips_;
    QList<QPair<QPushButton*, int>> dpiChips_;
    QWidget* printerBox_;
    QLineEdit* ip_;
    QCheckBox* perGarment_;
    QWidget* copiesBox_;
    QLineEdit* copies_;
};

}  // namespace

// ---- Settings -------------------------------------------------------------------

QString LabelPrintSheet::modeName(PrinterMode mode) {
    // These texts are what the preferences store. _loadPrintPrefs() compares against them, so a
    // new mode has to be added in both places.
    switch (mode) {
    case PrinterMode::zpl: return QStringLiteral("zpl");
    case PrinterMode::tspl: return QStringLiteral("tspl");
    case PrinterMode::pdf: return QStringLiteral("pdf");
    }
    return QStringLiteral("zpl");
}

PrinterPrefs LabelPrintSheet::_loadPrintPrefs() {
    const Preferences& store = Preferences::instance();
    PrinterPrefs prefs;
    const QString mode = store.value(kModeKey);
    // A missing or unknown mode text gives ZPL.
    prefs.mode = mode == QLatin1String("tspl") ? PrinterMode::tspl
                 : mode == QLatin1String("pdf") ? PrinterMode::pdf
                                                : PrinterMode::zpl;
    // A stored number is taken as it stands, even one the sheet has no chip for.
    prefs.dpi = store.getInt(kDpiKey).value_or(203);
    prefs.ip = store.value(kIpKey);
    return prefs;
}

void LabelPrintSheet::_savePrintPrefs(int dpi, const QString& address, PrinterMode mode) {
    // One write of the three, so that a stop half-way never pairs one
    // printer's mode with another's address.
    Preferences::instance().setStrings(
        {{kModeKey, modeName(mode)}, {kDpiKey, QString::number(dpi)}, {kIpKey, address.trimmed()}});
}

// ---- Texts of a label ------------------------------------------------------------

int LabelPrintSheet::_mmToDots(int dpi, double mm) { return int(std::lround(mm * dpi / 25.4)); }

// Only the number is padded, not the total: (3, 12) gives "03/12", (3, 5) gives "03/5" and (1, 1)
// gives "01".
QString LabelPrintSheet::_labelSerial(int number, int total) {
    QString s = QString::number(number).rightJustified(2, QLatin1Char('0'));
    if (total >= 2) s += QLatin1Char('/') + QString::number(total);
    return s;
}

// Keeps the first word, ending at a plain blank: " First Last " gives "First". A name with nothing
// but white space becomes "Customer".
QString LabelPrintSheet::_shortName(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("Customer");
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    return blank < 0 ? trimmed : trimmed.left(blank);
}

QString LabelPrintSheet::_cut(const QString& text, int maximum) {
    // The length counts UTF-16 code units, so a text with emoji may show fewer characters than the
    // maximum.
    if (text.size() <= maximum) return text;
    qsizetype n = qMax(0, maximum);
    // Never keep half of a character that takes two code units.
    if (n > 0 && text.at(n - 1).isHighSurrogate()) --n;
    return text.left(n);
}

// The text inside the QR code, made of names and values parted by bars. The shop name goes in
// whole, unlike the printed line, which is cut to 22.
QString LabelPrintSheet::_payload(const LabelPrintJob& job, const QString& serial) {
    QString shop = job.shopName;
    QString client = _shortName(job.clientName);
    // A bar within a name would look like the end of its field to a reader that splits the text
    // there.
    shop.replace(QLatin1Char('|'), QLatin1Char('/'));
    client.replace(QLatin1Char('|'), QLatin1Char('/'));
    return QStringLiteral("SHOP|") + shop + QStringLiteral("|TYPE|") + job.serviceType + QStringLiteral("|BILL|") +
           job.billNo + QStringLiteral("|QTY|") + serial + QStringLiteral("|CLIENT|") + client;
}

// The result is at least 1: the job's own total if positive, else the sum of its lines, else a
// single label. Lines of 3, "2" and "1.5" sum to 5, as the fraction is no quantity.
int LabelPrintSheet::_effectiveTotalQty(const LabelPrintJob& job) {
    if (job.totalQty > 0) return job.totalQty;
    qint64 sum = 0;
    for (const QJsonObject& line : job.items)
        if (const auto qty = wholeQty(line.value(QStringLiteral("qty")))) sum += *qty;
    if (sum <= 0) return 1;
    // Limits the sum before the cast, which could otherwise turn a huge total into a negative
    // count.
    return int(qMin<qint64>(sum, std::numeric_limits<int>::max()));
}

// The printer itself repeats the label `copies` times through ^PQ, so all these copies carry the
// same serial. Different serials need one call each.
QString LabelPrintSheet::_buildZplLabel(const LabelPrintJob& job, int copies, int dpi, int serialNo, int serialTotal) {
    const LabelGeometry g = geometry(dpi);
    const QString serial = _labelSerial(serialNo, serialTotal);
    // Cut before zplField() escapes it; cutting the escaped text could leave half of an _XX
    // sequence.
    const QString shop = _cut(job.shopName, 22);
    const QString client = _cut(_shortName(job.clientName), 22);
    // arg() gets numbers only. Names are joined on with +, so a "%1" inside a name is not taken
    // for a place to fill.
    auto at = [](int x, int y) { return QStringLiteral("^FO%1,%2").arg(x).arg(y); };
    // A single arg() fills both places, giving the font equal height and width.
    auto font = [](int size) { return QStringLiteral("^A0N,%1,%1").arg(size); };
    const QString f = font(g.font);
    // ^CI28 switches the printer to UTF-8, which matches the toUtf8() in the flow, and must
    // precede the fields. In the QR field "LA," is an instruction to the printer (error correction
    // L, automatic input) and not part of the payload.
    QStringList lines{
        QStringLiteral("^XA"),
        QStringLiteral("^CI28"),
        QStringLiteral("^PW%1").arg(g.width),
        QStringLiteral("^LL%1").arg(g.length),
        QStringLiteral("^LH0,0"),
        QString(),
        at(g.zplQrX, g.qrY) + QStringLiteral("^BQN,2,2") + zplField(QStringLiteral("LA,"), _payload(job, serial)) +
            QStringLiteral("^FS"),
        QString(),
        at(g.textX, g.shopY) + font(g.shopFont) + zplField({}, shop) + QStringLiteral("^FS"),
        at(g.textX, g.typeY) + f + zplField(QStringLiteral("TYPE: "), job.serviceType) + QStringLiteral("^FS"),
        at(g.textX, g.billY) + f + zplField(QStringLiteral("BILL: "), job.billNo) + QStringLiteral("^FS"),
        at(g.textX, g.clientY) + f + zplField(QStringLiteral("CLIENT: "), client) + QStringLiteral("^FS"),
        at(g.textX, g.qtyY) + f + zplField(QStringLiteral("QTY: "), serial) + QStringLiteral("^FS"),
        QString(),
        QStringLiteral("^PQ%1,0,1,N").arg(copies),
        QStringLiteral("^XZ"),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString LabelPrintSheet::_buildTsplLabel(const LabelPrintJob& job, int copies, int dpi, int serialNo, int serialTotal) {
    const LabelGeometry g = geometry(dpi);
    const QString serial = _labelSerial(serialNo, serialTotal);
    auto text = [&g](int y, const QString& value) {
        // The text size comes from the printer's font "1" at scale 1 by 1; the font heights in the
        // geometry serve the ZPL label only.
        return QStringLiteral("TEXT %1,%2,\"1\",0,1,1,").arg(g.textX).arg(y) + tsplQuoted(value);
    };
    // CLS empties the printer's image buffer and so stands before the first drawing command;
    // without it the previous label could show through.
    QStringList lines{
        QStringLiteral("SIZE 40 mm,35 mm"),
        QStringLiteral("GAP 2 mm,0"),
        QStringLiteral("DENSITY 10"),
        QStringLiteral("DIRECTION 1"),
        QStringLiteral("REFERENCE 0,0"),
        QStringLiteral("CLS"),
        QString(),
        QStringLiteral("QRCODE %1,%2,L,2,A,0,").arg(g.tsplQrX).arg(g.qrY) + tsplQuoted(_payload(job, serial)),
        QString(),
        text(g.shopY, _cut(job.shopName, 22)),
        text(g.typeY, QStringLiteral("TYPE: ") + job.serviceType),
        text(g.billY, QStringLiteral("BILL: ") + job.billNo),
        text(g.clientY, QStringLiteral("CLIENT: ") + _cut(_shortName(job.clientName), 22)),
        text(g.qtyY, QStringLiteral("QTY: ") + serial),
        QString(),
        QStringLiteral("PRINT %1").arg(copies),
    };
    // TSPL commands end with their line, so the last newline is what completes PRINT.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// ---- PDF labels ---------------------------------------------------------------------

QByteArray LabelPrintSheet::_buildPdfLabels(const LabelPrintJob& job, int count, QString* error) {
    // Every failure returns an empty array, which is how the caller recognises it; the reason goes
    // out through `error` when one is given.
    auto failed = [error](const QString& why) {
        if (error) *error = why;
        return QByteArray();
    };
    // The bytes are declared before the buffer, the writer and the painter, and so outlive them on
    // every return: each of these may still write into the one before it when destroyed.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setCreator(QStringLiteral("Pellomar"));
    writer.setTitle(QStringLiteral("Clothes labels"));
    writer.setResolution(600);
    // The 2 mm margins leave a field of 36 by 31 mm, and the painter's origin is its top left
    // corner, not the paper's. ExactMatch keeps Qt from replacing the size with a similar standard
    // one.
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(40, 35), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter));
    QPainter p;
    if (!p.begin(&writer)) return failed(QStringLiteral("The label PDF could not be made"));
    // At 600 dpi this is about 23.6 units, so the column of 36 mm is about 850 units wide.
    const double k = writer.resolution() / 25.4;  // device units per millimetre
    const double pt = 25.4 / 72.0;                // millimetres per point
    const double width = 36.0;                    // the column between the margins
    auto font = [](double size, bool bold) {
        QFont f(theme::kFontFamily);
        f.setPointSizeF(size);
        f.setBold(bold);
        return f;
    };
    // One line of text in a box as high as its font size. A text wider than
    // the column is set smaller until it fits whole (a bill number keeps its
    // serial, a centred name keeps both ends); below half its size it is cut
    // at the right instead.
    auto line = [&](double& y, const QString& text, QFont f, Qt::Alignment align) {
        // Taken before the font may shrink, so a narrowed line still fills its full height and the
        // lines below stay where they are.
        const double h = f.pointSizeF() * pt;
        const double nominal = f.pointSizeF();
        const auto wide = [&](const QFont& g) { return QFontMetricsF(g, &writer).horizontalAdvance(text) / k; };
        double w = wide(f);
        if (w > width) {
            // A text 45 mm wide at 10 pt is set at 10 * 36 / 45 * 0.98 = 7.84 pt. The 0.98 leaves
            // some room because glyph widths do not scale exactly with the size.
            f.setPointSizeF(qMax(nominal / 2, nominal * width / w * 0.98));
            w = wide(f);
        }
        QString shown = text;
        // Measured with the final size; the loop then drops one character at a time through
        // _cut(), which keeps surrogate pairs whole.
        const QFontMetricsF fm(f, &writer);
        while (!shown.isEmpty() && fm.horizontalAdvance(shown) / k > width) shown = _cut(shown, int(shown.size()) - 1);
        p.setFont(f);
        p.drawText(QRectF(0, y * k, width * k, h * k), int(align | Qt::AlignVCenter | Qt::TextSingleLine), shown);
        // `y` is the caller's variable, so successive calls stack their lines downwards.
        y += h;
    };

    for (int n = 1; n <= count; ++n) {
        // The first page exists as soon as the painter has begun; only later labels need a new
        // one.
        if (n > 1 && !writer.newPage()) return failed(QStringLiteral("The label PDF could not be made"));
        const QString serial = _labelSerial(n, count);
        const QByteArray payload = _payload(job, serial).toUtf8();
        const QrEncode& encoder = qrEncode();
        // Version 0 lets the library choose the smallest code that holds the payload, and the
        // 8-bit mode takes the UTF-8 bytes unchanged.
        QRcode* qr =
            encoder.encodeString ? encoder.encodeString(payload.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1) : nullptr;
        // Null both when the library could not be loaded and when it could not encode the payload.
        if (!qr) {
            p.end();
            return failed(QStringLiteral("The QR code could not be made"));
        }
        // Because the origin lies 2 mm below the paper's edge, -2 to 33 mm covers the full paper
        // height, while the sides end at the column.
        p.setClipRect(QRectF(0, -2 * k, width * k, 35 * k));
        // The QR code, 10 mm square, centred; one path so that no seams show
        // between its modules.
        const double side = 10.0, left = (width - side) / 2, module = side / qr->width;
        QPainterPath path;
        // The library gives one byte for each module, row by row. Only the lowest bit tells dark
        // from light; the others are its own marks and must be masked off.
        for (int y = 0; y < qr->width; ++y)
            for (int x = 0; x < qr->width; ++x)
                if (qr->data[y * qr->width + x] & 1)
                    path.addRect(QRectF((left + x * module) * k, y * module * k, module * k, module * k));
        encoder.free(qr);
        path.setFillRule(Qt::WindingFill);
        p.fillPath(path.simplified(), Qt::black);

        p.setPen(Qt::black);
        // The text starts at 11.5 mm. With one line of 12 pt, the gap of 1 mm, three of 10 pt and
        // one of 11 pt it ends near 31.2 mm, so another line of 10 pt would pass the paper's edge
        // at 33 mm.
        double y = side + 1.5;
        line(y, _cut(job.shopName, 22), font(12, true), Qt::AlignHCenter);
        y += 1.0;
        line(y, QStringLiteral("TYPE: ") + _cut(job.serviceType, 20), font(10, false), Qt::AlignLeft);
        QString bill = job.billNo;
        bill.replace(QLatin1Char('\n'), QLatin1Char(' '));
        line(y, QStringLiteral("BILL: ") + _cut(bill, 24), font(10, false), Qt::AlignLeft);
        line(y, QStringLiteral("CLIENT: ") + _cut(_shortName(job.clientName), 22), font(10, false), Qt::AlignLeft);
        line(y, QStringLiteral("QTY: ") + serial, font(11, true), Qt::AlignLeft);
    }
    // Ending the painter writes the closing part of the PDF; before that the bytes are no complete
    // document.
    if (!p.end()) return failed(QStringLiteral("The label PDF could not be made"));
    return bytes;
}

// ---- The flow -------------------------------------------------------------------------

void LabelPrintSheet::_msg(QWidget* context, const LabelMessageCallback& onMessage, const QString& text, NoticeKind kind) {
    // A closed calling screen gets no message.
    if (!context || !onMessage) return;
    onMessage(context, text, kind);
}

// The arguments are taken by value because the coroutine outlives the call in show(), whose own
// variables are gone by the time the printer answers.
QCoro::Task<> LabelPrintSheet::_printLabelsFlow(QWidget* context, int copies, int dpi, QString address, LabelPrintJob job,
                                                PrinterMode mode, bool perGarment, LabelMessageCallback onMessage) {
    QPointer<QWidget> screen(context);
    auto msg = [&](const QString& text, NoticeKind kind) { _msg(screen.data(), onMessage, text, kind); };
    const int count = perGarment ? _effectiveTotalQty(job) : copies;
    // Reached only with a typed number of copies of 0 or less, as the total of a job is at least
    // 1.
    if (count <= 0) {
        msg(kNothingText, NoticeKind::warning);
        co_return;
    }
    if (mode == PrinterMode::pdf) {
        QString error;
        const QByteArray pdf = _buildPdfLabels(job, count, &error);
        if (pdf.isEmpty()) {
            msg(QStringLiteral("Print failed: ") + error, NoticeKind::failure);
            co_return;
        }
        // The screen may be closed during this wait; msg() asks the QPointer each time and then
        // stays silent.
        const auto answer = co_await SystemPrinting::layoutPdf(pdf, QStringLiteral("Document"));
        if (!answer) {
            msg(QStringLiteral("Print failed: ") + answer.error(), NoticeKind::failure);
            co_return;
        }
        // The dialog was shown; what the user chose there is the dialog's business.
        msg(QStringLiteral("Opened system print dialog"), NoticeKind::success);
        // The address is stored in PDF mode too, so it is there again when the user goes back to a
        // network printer.
        _savePrintPrefs(dpi, address, mode);
        co_return;
    }

    address = address.trimmed();
    if (address.isEmpty()) {
        msg(kEnterIpText, NoticeKind::warning);
        co_return;
    }
    QList<QByteArray> chunks;
    if (perGarment) {
        chunks.reserve(count);
        // Each garment gets a label of its own with one copy: a count of 3 gives the serials
        // "01/3", "02/3" and "03/3", each as a separate chunk.
        for (int n = 1; n <= count; ++n) {
            const QString label = mode == PrinterMode::tspl ? _buildTsplLabel(job, 1, dpi, n, count)
                                                            : _buildZplLabel(job, 1, dpi, n, count);
            chunks.append(label.toUtf8());
        }
    } else {
        // One label for all copies, with the plain serial "01"; the printer does the repeating.
        const QString label = mode == PrinterMode::tspl ? _buildTsplLabel(job, copies, dpi, 1, 1)
                                                        : _buildZplLabel(job, copies, dpi, 1, 1);
        chunks.append(label.toUtf8());
    }
    const std::optional<QString> failure = co_await sendToPrinterSocket(address, chunks);
    if (failure) {
        msg(QStringLiteral("Print failed: ") + *failure, NoticeKind::failure);
        co_return;
    }
    msg(QStringLiteral("Sent %1 label(s) to %2").arg(count).arg(address), NoticeKind::success);
    _savePrintPrefs(dpi, address, mode);
}

QCoro::Task<> LabelPrintSheet::show(QWidget* context, LabelPrintJob job, LabelMessageCallback onMessage) {
    QPointer<QWidget> screen(context);
    const PrinterPrefs prefs = _loadPrintPrefs();
    if (!screen) co_return;
    const int total = _effectiveTotalQty(job);
    auto choice = std::make_shared<std::optional<SheetChoice>>();
    // Holds its own copy of the callback, since the original is moved into the print flow further
    // down.
    auto warn = [screen, onMessage](const QString& text) { _msg(screen.data(), onMessage, text, NoticeKind::warning); };
    co_await showOverlay(new LabelSheet(screen, prefs, total, warn, choice));
    // Ends here when the sheet closed without Print, or when the calling screen went away
    // meanwhile.
    if (!*choice || !screen) co_return;
    // Printing goes on after the sheet has closed; show() completes now.
    const SheetChoice& c = **choice;
    // The flow receives copies of the chosen values, so `c` and the optional behind it may vanish
    // when this coroutine completes.
    startDetached(_printLabelsFlow(screen, c.copies, c.dpi, c.address, std::move(job), c.mode, c.perGarment, std::move(onMessage)));
}

}  // namespace app
