#include "reports/report_kit.h"

#include <QHash>
#include <charconv>
#include <cstdlib>
#include <string>

#include <QDebug>
#include <QLocale>
#include <QPointer>
#include <QUrl>

#include "shell/api_client.h"
#include "shell/detached_task.h"
#include "shell/platform/platform.h"
#include "ui/remote_image.h"
#include "utils/platform_file_saver.h"
#include "shell/theme.h"

namespace app::reportkit {

QString cleanFileName(const QString& name) {
    QString out = name;
    for (QChar& c : out) {
        switch (c.unicode()) {
            case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*':
            case '\n': case '\r': case '\t':
                c = QLatin1Char('_');
                break;
            default:
                break;
        }
    }
    return out.trimmed();
}

QString filePrefixOf(const QString& label) {
    return cleanFileName(label.trimmed().replace(QLatin1Char(' '), QLatin1Char('_')));
}

QCoro::Task<ShopHeader> fetchShopHeader(QString userId, QString branchCode) {
    ShopHeader header;
    FormFields fields;
    fields.append({QStringLiteral("userid"), userId});
    fields.append({QStringLiteral("branch_code"), branchCode});
    const ApiResult r = co_await ApiClient::instance().postRead(kShopDetailsPath, fields, std::chrono::seconds(20));
    if (!r.answered() || r.status != 200) co_return header;
    const auto json = RawJson::parse(r.body.trimmed());
    if (!json || !json->isObject() || !json->value(u"status").isText(u"success")) co_return header;
    const RawJson shop = json->value(u"shop_details");
    header.shopName = shop.value(u"user_shopNm").text();
    const QString logo = shop.value(u"user_shop_logo").text();
    if (logo.isEmpty()) co_return header;
    // The logo's name is one path segment of the logos folder, never a path of its own.
    const auto address = RemoteImage::inFolder(ApiClient::urlFor(kLogosFolder), logo);
    if (!address) co_return header;
    const std::optional<QImage> image =
        co_await RemoteImage::fetch(*address, RemoteImage::kPictureMaxBytes, RemoteImage::Keep::Fresh);
    if (image) header.logo = *image;
    co_return header;
}

void prepareExportFolders() {
    startDetached([] () -> QCoro::Task<> {
        const auto pdf = co_await PlatformFileSaver::ensureSubFolderExists(kPdfFolder);
        if (!pdf) qDebug() << "report folders:" << pdf.error();
        const auto excel = co_await PlatformFileSaver::ensureSubFolderExists(kExcelFolder);
        if (!excel) qDebug() << "report folders:" << excel.error();
    }());
}

QCoro::Task<Outcome<QString>> saveExport(QByteArray bytes, QString fileName, QString subFolder, bool open) {
    co_return co_await PlatformFileSaver::saveBytes(std::move(bytes), std::move(fileName), open, std::move(subFolder));
}

void openFile(const QString& path) {
    startDetached([](QString path) -> QCoro::Task<> {
        co_await UrlLauncher::open(QUrl::fromLocalFile(path).toString());
    }(path));
}

void playExcelSound() {
    // Not awaited: the first sound loads the audio module, and a sound that
    // cannot play is only logged (by Sounds::play).
    startDetached(Sounds::play(kExcelSound));
}

QString text(const RawJson& row, QStringView key) { return row.value(key).text(); }

namespace {
// Digits with an optional minus and fraction ("-12.50"), nothing else: the form
// nearly every amount and quantity comes in.
bool isPlainDecimal(QByteArrayView b) {
    qsizetype i = b.startsWith('-') ? 1 : 0;
    const qsizetype whole = i;
    while (i < b.size() && b[i] >= '0' && b[i] <= '9') ++i;
    if (i == whole) return false;
    if (i == b.size()) return true;
    if (b[i] != '.') return false;
    const qsizetype fraction = ++i;
    while (i < b.size() && b[i] >= '0' && b[i] <= '9') ++i;
    return i > fraction && i == b.size();
}
}  // namespace

double number(const RawJson& value) {
    if (value.isNone()) return 0;
    // The plain form is read from the answer's bytes, which gives the same
    // double as the text road below (both round correctly) without building
    // texts per cell; a zero goes that road for its sign.
    if (const auto raw = value.plainBytes(); raw && isPlainDecimal(*raw)) {
        double v = 0;
        const auto [end, error] = std::from_chars(raw->data(), raw->data() + raw->size(), v);
        if (error == std::errc() && end == raw->data() + raw->size() && v != 0) return v;
    }
    const auto d = JsonText::Decimal::read(value.text());
    if (!d) return 0;
    QString t = d->digits;
    if (d->scale > 0) t.insert(t.size() - d->scale, QLatin1Char('.'));
    if (d->negative) t.prepend(QLatin1Char('-'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0;
}

QString fixed(double value, int decimals) {
    const QString shortest = QString::number(value, 'f', QLocale::FloatingPointShortest);
    return JsonText::fixed(shortest, decimals).value_or(QString::number(value, 'f', decimals));
}

std::optional<QDateTime> readDateTime(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    if (t.contains(QLatin1Char(' ')) && !t.contains(QLatin1Char('T'))) t.replace(t.indexOf(QLatin1Char(' ')), 1, QLatin1Char('T'));
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid()) dt = QDateTime::fromString(t, Qt::ISODate);
    if (dt.isValid()) return dt.timeSpec() == Qt::LocalTime ? dt : dt.toLocalTime();
    const QDate d = QDate::fromString(t, Qt::ISODate);
    if (d.isValid()) return QDateTime(d, QTime(0, 0));
    return std::nullopt;
}

namespace {

// A server date as most rows bring it, without a zone: "yyyy-MM-dd", then
// optionally "T" or " " and "HH:mm" or "HH:mm:ss". Anything else (a zone, a
// fraction, "24:00", a year before 1000) is left to `readDateTime`.
struct PlainStamp {
    QDate date;
    int hour = 0, minute = 0;
};

int digits(QStringView t, qsizetype at, qsizetype n) {
    int v = 0;
    for (qsizetype i = at; i < at + n; ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9') return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// True when every local time of the day exists once with one offset (no
// change of clocks on it), so a zone-less time of that day reads as written.
// Asked once per day and thread (and again after TZ changes, as the C
// library's own zone follows TZ): the answer needs the zone rules.
bool dayKeepsItsClock(const QDate& day) {
    thread_local QHash<qint64, bool> known;
    thread_local std::string knownFor;
    const char* tz = std::getenv("TZ");
    if (knownFor != (tz ? tz : "-")) {
        known.clear();
        knownFor = tz ? tz : "-";
    }
    const auto it = known.constFind(day.toJulianDay());
    if (it != known.cend()) return *it;
    const QDateTime start(day, QTime(0, 0));
    const QDateTime end(day.addDays(1), QTime(0, 0));
    const bool steady = start.isValid() && end.isValid() && start.time() == QTime(0, 0) && end.time() == QTime(0, 0) &&
                        start.offsetFromUtc() == end.offsetFromUtc() && start.secsTo(end) == 86400;
    if (known.size() > 4096) known.clear();
    known.insert(day.toJulianDay(), steady);
    return steady;
}

std::optional<PlainStamp> readPlainStamp(QStringView t) {
    if (t.size() != 10 && t.size() != 16 && t.size() != 19) return std::nullopt;
    if (t[4] != u'-' || t[7] != u'-') return std::nullopt;
    const int y = digits(t, 0, 4), m = digits(t, 5, 2), d = digits(t, 8, 2);
    if (y < 1000 || m < 0 || d < 0 || !QDate::isValid(y, m, d)) return std::nullopt;
    PlainStamp s{QDate(y, m, d)};
    if (t.size() > 10) {
        if ((t[10] != u'T' && t[10] != u' ') || t[13] != u':') return std::nullopt;
        s.hour = digits(t, 11, 2);
        s.minute = digits(t, 14, 2);
        if (s.hour < 0 || s.hour > 23 || s.minute < 0 || s.minute > 59) return std::nullopt;
        if (t.size() == 19) {
            const int second = digits(t, 17, 2);
            if (t[16] != u':' || second < 0 || second > 59) return std::nullopt;
        }
    }
    if (!dayKeepsItsClock(s.date)) return std::nullopt;
    return s;
}

// "dd-MM-yyyy", with " HH:mm" when `withTime`.
QString writeStamp(const PlainStamp& s, bool withTime) {
    QString out;
    out.reserve(withTime ? 16 : 10);
    const auto two = [&out](int v) {
        out += QChar(u'0' + v / 10);
        out += QChar(u'0' + v % 10);
    };
    two(s.date.day());
    out += QLatin1Char('-');
    two(s.date.month());
    out += QLatin1Char('-');
    out += QString::number(s.date.year());
    if (withTime) {
        out += QLatin1Char(' ');
        two(s.hour);
        out += QLatin1Char(':');
        two(s.minute);
    }
    return out;
}

// A report cell's date: the plain stamps read by hand (no zone look-up per
// cell), the rest through `readDateTime`.
QString writeDate(const QString& text, bool withTime) {
    const QString t = text.trimmed();
    if (const auto s = readPlainStamp(t)) return writeStamp(*s, withTime);
    const auto dt = readDateTime(t);
    if (!dt) return QString();
    return dt->toString(withTime ? QStringLiteral("dd-MM-yyyy HH:mm") : QStringLiteral("dd-MM-yyyy"));
}

}  // namespace

QString formatDate(const RawJson& value) {
    const QString t = value.text();
    if (t.trimmed().isEmpty()) return QStringLiteral("N/A");
    const QString written = writeDate(t, false);
    return written.isNull() ? t : written;
}

QString formatDateTime(const RawJson& value) {
    const QString t = value.text().trimmed();
    if (t.isEmpty()) return QStringLiteral("N/A");
    const QString written = writeDate(t, true);
    return written.isNull() ? t : written;
}

QString serviceWord(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("dry clean") || t == QLatin1String("dryclean") || t == QLatin1String("dry-clean"))
        return QStringLiteral("dryclean");
    if (t == QLatin1String("others")) return QStringLiteral("other");
    return t;
}

QColor serviceColour(const QString& text, const QColor& otherwise) {
    const QString w = serviceWord(text);
    if (w == QLatin1String("washing")) return theme::kPurple;
    if (w == QLatin1String("dryclean")) return theme::kGreen;
    if (w == QLatin1String("press")) return theme::kAmber;
    if (w == QLatin1String("other")) return theme::kBlue;
    return otherwise;
}

const RupeeFormat& indianRupees() {
    static const RupeeFormat f(QStringLiteral("en_IN"));
    return f;
}

Cell textCell(const QString& key, const QString& missing) {
    return [key, missing](const RawJson& row, int) {
        const RawJson v = row.value(key);
        return v.isNone() && !missing.isNull() ? missing : v.text();
    };
}

Cell dateCell(const QString& key) {
    return [key](const RawJson& row, int) { return formatDate(row.value(key)); };
}

Cell moneyCell(const QString& key) {
    return [key](const RawJson& row, int) { return indianRupees().format(number(row, key)); };
}

Cell fixedCell(const QString& key, int decimals) {
    return [key, decimals](const RawJson& row, int) { return fixed(number(row, key), decimals); };
}

Cell quantityCell(const QString& key) {
    return [key](const RawJson& row, int) { return quantity(number(row, key)); };
}

QString position(const RawJson&, int index) { return QString::number(index + 1); }

}  // namespace app::reportkit
