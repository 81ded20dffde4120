#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QWidget>
#include <functional>

#include <qcoro/qcorotask.h>

class QLabel;

namespace app {

// One row of the about-us tab: icon, label and an open-in-new mark; the
// whole card is the button.
class SocialMediaButton : public QAbstractButton {
    Q_OBJECT
public:
    SocialMediaButton(const QPixmap& icon, const QString& label, std::function<void()> onTap, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap icon_;
};

// The "About Us" tab: the banner with the web site's address, and the
// maker's four social pages. Links open in the system browser; one that
// cannot be opened shows "Could not open the link." as a plain notice.
class AboutUsTab : public QWidget {
    Q_OBJECT
public:
    explicit AboutUsTab(QWidget* parent = nullptr);

    // The banner picture's height for the tab's width: 42 %, kept within 140 and 260.
    static int bannerHeight(int width);

    QLabel* banner() const { return banner_; }
    // Where the picture stands in the banner: whole, at its aspect, in the middle.
    QRect bannerPicture() const { return picture_; }
    QLabel* siteLink() const { return siteLink_; }
    QList<SocialMediaButton*> socialButtons() const { return social_; }

    // Opens `address` through the URL launcher; a plain notice when that fails.
    void _launchURL(QString address);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void fitBanner();

    QLabel* banner_ = nullptr;
    QPixmap bannerSource_;
    QRect picture_;
    QColor edges_[2];  // the picture's left and right edge, at its middle
    QLabel* siteLink_ = nullptr;
    QList<SocialMediaButton*> social_;
};

}  // namespace app
