/*
 * Supplies a table view with cloth rates held as raw JSON objects, and reorders those objects in
 * place when a column is sorted. Cells and headers are looked up by column position, so kKeys and
 * kLabels must stay in the same order. Sorting compares decimal digits as text instead of
 * converting to floating point, and falls back to plain text when either value is not a number.
 */
#include "settings/cloth_rates_model.h"

#include <QBrush>
#include <QColor>
#include <algorithm>

#include "shell/json_as_text.h"
#include "shell/json_text.h"
#include "shell/theme.h"

namespace app {

namespace {
// A value as sorting reads it: missing or null is the text "null".
QString sortText(const QJsonValue& v) {
    if (v.isUndefined() || v.isNull()) return QStringLiteral("null");
    return jsonAsText(v);
}

// Numbers and numeric strings both become decimals, so 12.5 and "12.50" compare as equal; other
// JSON types give none, which sends lessThan to its text comparison.
std::optional<JsonText::Decimal> number(const QJsonValue& v) {
    if (v.isDouble()) return JsonText::Decimal::read(jsonAsText(v));
    if (v.isString()) return JsonText::Decimal::read(v.toString());
    return std::nullopt;
}

// -1, 0 or 1: exact comparison of two decimals.
int compareDecimals(const JsonText::Decimal& a, const JsonText::Decimal& b) {
    // A zero carrying a minus sign must count as non-negative, or -0 would sort before 0.
    const bool aZero = a.isZero(), bZero = b.isZero();
    const bool aNeg = a.negative && !aZero, bNeg = b.negative && !bZero;
    if (aNeg != bNeg) return aNeg ? -1 : 1;
    // Same sign: compare magnitudes on a common scale.
    const int scale = std::max(a.scale, b.scale);
    // Padding with zeros aligns the scales: 12.5 against 12.45 becomes "1250" against "1245", so
    // the first is larger.
    QString da = a.digits + QString(scale - a.scale, QLatin1Char('0'));
    QString db = b.digits + QString(scale - b.scale, QLatin1Char('0'));
    while (da.size() > 1 && da.startsWith(QLatin1Char('0'))) da.remove(0, 1);
    while (db.size() > 1 && db.startsWith(QLatin1Char('0'))) db.remove(0, 1);
    // With leading zeros stripped, the longer digit string is the larger number, and at equal
    // length text order matches numeric order.
    int c = da.size() != db.size() ? (da.size() < db.size() ? -1 : 1) : QString::compare(da, db);
    c = c < 0 ? -1 : (c > 0 ? 1 : 0);
    // Between two negatives the larger magnitude is the smaller number: -5 against -3 gives c = 1,
    // returned as -1.
    return aNeg ? -c : c;
}
}  // namespace

bool ClothRatesModel::lessThan(const QJsonValue& a, const QJsonValue& b) {
    const auto na = number(a), nb = number(b);
    // Two numbers take this path because text order would put "10" before "9".
    if (na && nb) return compareDecimals(*na, *nb) < 0;
    return QString::compare(sortText(a), sortText(b)) < 0;
}

void ClothRatesModel::setRates(QList<QJsonObject> rates) {
    beginResetModel();
    rates_ = std::move(rates);
    endResetModel();
}

void ClothRatesModel::sortByColumn(int column) {
    if (column < 0 || column >= kKeys.size()) return;
    sortColumn_ = column;
    // One direction flag serves all columns, so moving to another column also flips it.
    ascending_ = !ascending_;
    const QString key = kKeys[column];
    const bool up = ascending_;
    beginResetModel();
    std::stable_sort(rates_.begin(), rates_.end(), [&](const QJsonObject& x, const QJsonObject& y) {
        // Descending swaps the arguments rather than negating the result, since a negated "less
        // than" would report equal rows as ordered and break std::stable_sort's requirement.
        return up ? lessThan(x.value(key), y.value(key)) : lessThan(y.value(key), x.value(key));
    });
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, int(kKeys.size()) - 1);
}

int ClothRatesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rates_.size()); }
int ClothRatesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(kKeys.size()); }

QVariant ClothRatesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const QJsonObject& r = rates_[index.row()];
    switch (role) {
        case Qt::DisplayRole: {
            // The number comes from the row's current position, so it still runs from 1 downwards
            // after a sort.
            if (index.column() == 0) return QString::number(index.row() + 1);
            const QJsonValue v = r.value(kKeys[index.column()]);
            if (index.column() == 1) return jsonAsText(v);
            return v.isUndefined() || v.isNull() ? QStringLiteral("0") : jsonAsText(v);
        }
        case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
        case Qt::BackgroundRole: return index.row() % 2 == 0 ? QBrush(theme::kRowStripe) : QBrush(Qt::white);
        default: return {};
    }
}

QVariant ClothRatesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kLabels.size()) return {};
    if (role == Qt::DisplayRole) {
        if (sortColumn_ == section) return kLabels[section] + (ascending_ ? QStringLiteral(" ↑") : QStringLiteral(" ↓"));
        return kLabels[section];
    }
    if (role == Qt::ToolTipRole) return QStringLiteral("Sort by ") + kLabels[section];
    return {};
}

}  // namespace app
