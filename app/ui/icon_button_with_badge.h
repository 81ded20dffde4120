#pragma once
#include <QColor>
#include <QToolButton>
#include <functional>

class QLabel;

namespace app {

// An icon button with a small counter over its top right corner: the bell
// of the dashboard's app bar.
class IconButtonWithBadge : public QToolButton {
    Q_OBJECT
public:
    IconButtonWithBadge(const QString& icon, int count, std::function<void()> onTap, QColor highlight, QColor normal,
                        QWidget* parent = nullptr);

    void setCount(int count);
    int count() const { return count_; }
    // "99+" from 100 on; empty when no badge is shown.
    QString badgeText() const;
    bool badgeVisible() const;
    QColor iconColour() const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void render();

    QString icon_;
    int count_ = 0;
    QColor highlight_, normal_;
    QLabel* badge_;
};

}  // namespace app
