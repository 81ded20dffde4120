#pragma once
#include "ui/area_frame.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace app {

class ManualScreenState;
class ManualPageView;

// The user manual: downloaded from the web site, shown page under page, and
// searched from the app bar (the search icon or Control+F opens the field,
// Enter searches, Escape or the close icon clears). While matches are
// shown, a bar counts them and steps up and down, wrapping both ways.
class ManualScreen : public AreaFrame {
    Q_OBJECT
public:
    explicit ManualScreen(QWidget* parent = nullptr);

    ManualScreenState* state() const { return state_; }
    QLineEdit* searchField() const { return searchField_; }
    QToolButton* searchButton() const { return searchButton_; }
    QWidget* spinner() const { return spinner_; }
    QWidget* matchBar() const { return matchBar_; }
    QLabel* counter() const { return counter_; }
    QToolButton* previousButton() const { return previous_; }
    QToolButton* nextButton() const { return next_; }
    QList<ManualPageView*> pages() const { return pages_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void refresh();
    void _buildSearchField();
    void openSearch();
    void _clearSearch();
    QCoro::Task<> showDocument();
    void showCurrentMatch();

    ManualScreenState* state_;
    QLineEdit* searchField_ = nullptr;
    QToolButton* searchButton_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* spinner_ = nullptr;
    QScrollArea* viewer_ = nullptr;
    QWidget* pageColumn_ = nullptr;
    QWidget* matchBar_ = nullptr;
    QLabel* counter_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    QList<ManualPageView*> pages_;
};

// One page of the manual: its picture with the matches on it marked, the
// current one stronger.
class ManualPageView : public QWidget {
    Q_OBJECT
public:
    ManualPageView(const QImage& image, double scale, QWidget* parent = nullptr);
    // Boxes in page points; `current` is the index of the current one, or -1.
    void setMarks(const QList<QRectF>& boxes, int current);
    int markCount() const { return int(marks_.size()); }
    // The box in this widget's pixels.
    QRect toPixels(const QRectF& box) const;
    QSize sizeHint() const override { return image_.size(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage image_;
    double scale_;  // pixels per page point
    QList<QRectF> marks_;
    int current_ = -1;
};

}  // namespace app
