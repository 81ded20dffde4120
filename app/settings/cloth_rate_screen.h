#pragma once
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "settings/settings_request.h"
#include "shell/safe_net.h"
#include "shell/write_check.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace app {

class ClothRatesModel;
class OfflineBanner;
class SettingsErrorPanel;
class SettingsSaveButton;

// The cloth-rates tab: every cloth's four rates in a sortable table, and an
// editor that picks a cloth, looks its rates up, and saves new ones, which
// the bill items screens then propose.
class ClothRateScreen : public QWidget {
    Q_OBJECT
public:
    ClothRateScreen(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr);

    static inline const QString kNoCloth = QStringLiteral("Select Cloth");
    static inline const QString kSaveSound = QStringLiteral("quenbys_dhwani/Zovo done.wav");
    static inline const QStringList kRateLabels = {QStringLiteral("Washing Rate"), QStringLiteral("Dry Clean Rate"),
                                                   QStringLiteral("Press Rate"), QStringLiteral("Other Rate")};

    QCoro::Task<> fetchClothRates();
    QCoro::Task<> fetchClothesList();
    QCoro::Task<> handleClothSelection();
    QCoro::Task<> getClothRate();
    QCoro::Task<> addClothRate();
    // The first validation message, or none when the input may be saved.
    std::optional<QString> validate() const;
    bool requiredOk() const;
    void resetFields();

    bool loading() const { return loading_; }
    bool saving() const { return saving_; }
    bool pickerReady() const { return pickerReady_; }
    bool hasError() const { return error_ && !error_->trimmed().isEmpty(); }
    QString errorText() const { return error_.value_or(QString()); }
    QString emptyMessage() const { return emptyMessage_; }
    QString selectedCloth() const { return selected_; }
    bool isOffline() const { return spell_.isOffline; }
    const QList<QJsonObject>& clothes() const { return clothes_; }
    ClothRatesModel* model() const { return model_; }
    QLineEdit* rateField(int index) const { return rates_[index]; }
    QPushButton* clothButton() const { return clothButton_; }
    SettingsSaveButton* saveButton() const { return saveButton_; }
    QTableView* table() const { return table_; }

    // The cloth button's start delay (300 ms) and the focus delay after a look-up (100 ms).
    static void setDelaysForTesting(int pickerMs, int focusMs);

signals:
    void changed();

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void refresh();
    void setError(const QString& text);
    void clearError();
    void setOffline(bool offline);
    void handleNetworkError(const ApiResult& failure);
    void notice(const QString& text, int kind);
    // After a lost answer to a save: the cloth's rates, read again, are the ones sent. It holds its own
    // data and touches no state: it may run after the screen has closed.
    static QCoro::Task<std::optional<bool>> ratesStored(QString branchCode, QString cloth, QStringList sent);
    void clearRateFields();
    void activateSave();

    QString userId_;
    QString branchCode_;
    QString loginType_;
    QList<QJsonObject> clothes_;
    QString selected_ = kNoCloth;
    bool loading_ = true;
    std::optional<QString> error_;
    QString emptyMessage_;
    bool saving_ = false;
    bool pickerReady_ = false;
    OfflineSpell spell_;
    int lookupGeneration_ = 0;
    int listGeneration_ = 0;

    ClothRatesModel* model_ = nullptr;
    OfflineBanner* banner_ = nullptr;
    QStackedWidget* body_ = nullptr;
    SettingsErrorPanel* errorPanel_ = nullptr;
    QPushButton* clothButton_ = nullptr;
    QLineEdit* rates_[4] = {};
    QStackedWidget* tableArea_ = nullptr;
    QLabel* emptyLabel_ = nullptr;
    QTableView* table_ = nullptr;
    QWidget* hint_ = nullptr;
    SettingsSaveButton* saveButton_ = nullptr;
};

}  // namespace app
