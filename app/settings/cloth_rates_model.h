#pragma once
#include <QAbstractTableModel>
#include <QJsonObject>
#include <QList>
#include <optional>

namespace app {

// The rate table of the cloth-rates tab: S.No, Cloth Name and the four
// rates, each value shown as received ("0" for a missing rate). A press on a
// header sorts by that column and reverses the direction on every press, so
// the first sort is descending.
class ClothRatesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static inline const QStringList kKeys = {QStringLiteral("sno"),       QStringLiteral("c_name"),
                                             QStringLiteral("wash_rate"), QStringLiteral("dc_rate"),
                                             QStringLiteral("press_rate"), QStringLiteral("other_rate")};
    static inline const QStringList kLabels = {QStringLiteral("S.No"),         QStringLiteral("Cloth Name"),
                                               QStringLiteral("Washing Rate"), QStringLiteral("Dry Clean Rate"),
                                               QStringLiteral("Press Rate"),   QStringLiteral("Other Rate")};

    using QAbstractTableModel::QAbstractTableModel;

    void setRates(QList<QJsonObject> rates);
    const QList<QJsonObject>& rates() const { return rates_; }
    // Sorts by `column`, reversing the direction first.
    void sortByColumn(int column);
    std::optional<int> sortColumn() const { return sortColumn_; }
    bool ascending() const { return ascending_; }

    // a before b in ascending order: as numbers when both read as numbers, else as text.
    static bool lessThan(const QJsonValue& a, const QJsonValue& b);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<QJsonObject> rates_;
    std::optional<int> sortColumn_;
    bool ascending_ = true;
};

}  // namespace app
