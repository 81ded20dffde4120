#pragma once
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace app {

class AnimatedGradientButton;
class ClientTableScreenState;
class QuenbysBannerAd;
class RowTableView;

// The "All Clients" tab: the branch's clients in a wide table, ten rows a
// page, with a search by name and an export to a spreadsheet.
class ClientTableScreen : public QWidget {
    Q_OBJECT
public:
    ClientTableScreen(QString branchCode, QString loginType, QWidget* parent = nullptr);

    ClientTableScreenState* state() const { return state_; }
    QLineEdit* searchField() const { return search_; }
    RowTableView* table() const { return table_; }
    QLabel* pagerLabel() const { return pagerLabel_; }
    QPushButton* prevButton() const { return prev_; }
    QPushButton* nextButton() const { return next_; }
    QPushButton* retryButton() const { return retry_; }
    QLabel* errorLabel() const { return errorLabel_; }
    QLabel* emptyLabel() const { return emptyLabel_; }
    AnimatedGradientButton* exportButton() const { return export_; }
    QuenbysBannerAd* bannerAd() const { return banner_; }
    // 0 loading, 1 error, 2 the table.
    int shownView() const;

    // The delay before "Save as Excel" appears (300 ms).
    static void setExportDelayForTesting(int ms);

    const QString branchCode;
    const QString loginType;

private:
    void refresh();
    void fillTable();

    ClientTableScreenState* state_;
    QStackedWidget* views_;
    QLineEdit* search_;
    RowTableView* table_;
    QLabel* emptyLabel_;
    QWidget* pager_;
    QLabel* pagerLabel_;
    QPushButton* prev_;
    QPushButton* next_;
    QPushButton* retry_;
    QLabel* errorLabel_;
    AnimatedGradientButton* export_;
    QuenbysBannerAd* banner_ = nullptr;
};

}  // namespace app
