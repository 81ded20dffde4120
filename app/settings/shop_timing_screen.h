#pragma once
#include <QMap>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "settings/shop_timing_screen_state.h"
#include "ui/row_table.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QStackedWidget;
class QTabBar;

namespace app {

class OfflineBanner;
class SettingsErrorPanel;
class SettingsSaveButton;

// A row that shows a chosen value and opens its picker: the icon, the bold
// title, and the value at the end, grey while unset. A click, Enter or Space
// opens the picker.
class TimingPickerTile : public QPushButton {
    Q_OBJECT
public:
    TimingPickerTile(const QString& symbol, const QString& title, int valuePointSize, QWidget* parent = nullptr);
    void setValue(const QString& text, bool unset);
    QString valueText() const;
    bool isUnset() const { return unset_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QLabel* value_;
    bool unset_ = true;
};

// The "Shop Timing" tab of the settings hub: the weekly timing, the holidays
// and the temporary closures on three inner tabs, one bottom button whose
// label, action and enabling follow the inner tab.
class ShopTimingScreen : public QWidget {
    Q_OBJECT
public:
    ShopTimingScreen(QString branchCode, QString loginType, QWidget* parent = nullptr);

    ShopTimingScreenState* state() const { return state_; }
    QTabBar* innerTabs() const { return tabs_; }
    SettingsSaveButton* bottomButton() const { return button_; }
    TimingPickerTile* timeTile(ShopTimingScreenState::TimeField field) const { return timeTiles_[field]; }
    QPushButton* dayChip(const QString& day) const { return chips_.value(day); }
    QLineEdit* holidayNameField() const { return holidayName_; }
    TimingPickerTile* holidayDateTile() const { return holidayDate_; }
    QPlainTextEdit* reasonField() const { return reason_; }
    TimingPickerTile* closeStartTile() const { return closeStart_; }
    TimingPickerTile* closeEndTile() const { return closeEnd_; }
    RowTableView* holidayTable() const { return holidays_.table; }
    RowTableView* closureTable() const { return closures_.table; }

    // The delay before the bottom button and the hint show (300 ms).
    static void setButtonDelayForTesting(int ms);

private:
    struct ListCard {
        QStackedWidget* stack = nullptr;
        SettingsErrorPanel* error = nullptr;
        QProgressBar* progress = nullptr;
        QWidget* empty = nullptr;
        RowTableView* table = nullptr;
    };

    QWidget* buildTimingTab();
    QWidget* buildHolidayTab();
    QWidget* buildTempCloseTab();
    ListCard buildListCard(QWidget* parent, const QString& title, const QString& symbol, const QString& emptyText,
                           QList<RowColumn> columns);
    void refresh();
    void refreshList(ListCard& card, int tab, bool loading, const QList<TimingListRow>& rows,
                     const QList<bool>& enabled);
    QCoro::Task<> chooseTime(ShopTimingScreenState::TimeField field);
    QCoro::Task<> chooseDate(TimingPickerTile* tile, void (ShopTimingScreenState::*store)(std::optional<QDate>));

    ShopTimingScreenState* state_;
    QString loginType_;

    OfflineBanner* banner_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QStackedWidget* pages_ = nullptr;

    QStackedWidget* timingStack_ = nullptr;
    SettingsErrorPanel* timingError_ = nullptr;
    QLabel* timingTitle_ = nullptr;
    TimingPickerTile* timeTiles_[4] = {};
    QMap<QString, QPushButton*> chips_;

    QLineEdit* holidayName_ = nullptr;
    TimingPickerTile* holidayDate_ = nullptr;
    ListCard holidays_;

    QPlainTextEdit* reason_ = nullptr;
    QPushButton* reasonClear_ = nullptr;
    TimingPickerTile* closeStart_ = nullptr;
    TimingPickerTile* closeEnd_ = nullptr;
    ListCard closures_;

    QWidget* hint_ = nullptr;
    QLabel* hintText_ = nullptr;
    SettingsSaveButton* button_ = nullptr;
};

}  // namespace app
