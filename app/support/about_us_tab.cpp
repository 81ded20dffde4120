/*
 * Builds a scrolling page with a banner card, a heading section and one button per social page,
 * then keeps the banner picture fitted to the tab's width. The constructor loads the picture and
 * samples its edge colours once; fitBanner() redraws from that kept source at the end of
 * construction and on every resize. The site link and the social buttons all end in _launchURL(),
 * which filters the address before the launcher gets it and reports failure as a notice.
 */
#include "support/about_us_tab.h"

#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "shell/assets.h"
#include "shell/build_settings.h"
#include "shell/detached_task.h"
#include "shell/notices.h"
#include "shell/platform/platform.h"
#include "shell/theme.h"

namespace app {

namespace {

// A label that runs `onClick` when it is clicked, or activated by Enter or
// Space while it has the focus.
class LinkLabel : public QLabel {
public:
    LinkLabel(const QString& text, std::function<void()> onClick, QWidget* parent)
        : QLabel(text, parent), onClick_(std::move(onClick)) {
        // Plain text keeps QLabel from detecting markup in the string and rendering it as rich
        // text.
        setTextFormat(Qt::PlainText);
        setCursor(Qt::PointingHandCursor);
        // A QLabel takes no focus by default, and without focus the key handler below would not
        // run.
        setFocusPolicy(Qt::StrongFocus);
        QFont f = font();
        f.setUnderline(true);
        setFont(f);
    }

protected:
    // The release must fall inside the label, so pressing, dragging off and letting go cancels the
    // click. The callback is called unchecked here and must not be empty.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onClick_();
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)
            onClick_();
        else
            QLabel::keyPressEvent(e);
    }

private:
    std::function<void()> onClick_;
};

}  // namespace

// The base class supplies click, Space key and pressed-state handling; paintEvent() draws the text
// set here. An empty onTap gives a button that does nothing.
SocialMediaButton::SocialMediaButton(const QPixmap& icon, const QString& label, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), icon_(icon) {
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
}

QSize SocialMediaButton::sizeHint() const { return {280, 56}; }

void SocialMediaButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The focus pen is 2 wide and reaches 1 pixel past the outline, so an inset of 1 keeps it
    // within the widget.
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(hasFocus() ? theme::kPrimary : theme::kTileBorder, hasFocus() ? 2 : 1));
    p.setBrush(isDown() ? theme::kDashboardBack : QColor(Qt::white));
    p.drawRoundedRect(card, 12, 12);
    const int side = 32;
    const QRect iconBox(14, (height() - side) / 2, side, side);
    if (!icon_.isNull()) p.drawPixmap(iconBox, icon_.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    p.setPen(theme::kCharcoal);
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    // At the hinted size of 280 by 56 the icon box ends at x = 45, so the text starts at 59 and is
    // 175 wide. It stops at 234, short of the arrow's box at 240.
    p.drawText(QRect(iconBox.right() + 14, 0, width() - iconBox.right() - 60, height()), Qt::AlignVCenter, text());
    p.setPen(theme::kCoolGrey);
    p.drawText(QRect(width() - 40, 0, 28, height()), Qt::AlignCenter, QStringLiteral("↗"));
}

AboutUsTab::AboutUsTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AboutUsTab"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("AboutUsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("AboutUsPage"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 16);
    col->setSpacing(12);

    auto* bannerCard = new QFrame(page);
    bannerCard->setObjectName(QStringLiteral("AboutUsBannerCard"));
    auto* bl = new QVBoxLayout(bannerCard);
    bl->setContentsMargins(0, 0, 0, 8);
    banner_ = new QLabel(bannerCard);
    banner_->setObjectName(QStringLiteral("AboutUsBanner"));
    banner_->setAlignment(Qt::AlignCenter);
    // A label's minimum size otherwise follows its pixmap, and the band drawn for a wide tab would
    // then keep the page from getting narrower.
    banner_->setMinimumWidth(1);
    bannerSource_ = QPixmap(Assets::path(QStringLiteral("assets/images/banner.png")), "PNG");
    // If the picture failed to load, the edge colours stay unset; fitBanner() returns before it
    // would use them.
    if (!bannerSource_.isNull()) {
        const QImage source = bannerSource_.toImage();
        edges_[0] = source.pixelColor(0, source.height() / 2);
        edges_[1] = source.pixelColor(source.width() - 1, source.height() / 2);
    }
    bl->addWidget(banner_);
    auto* siteRow = new QHBoxLayout;
    siteRow->setContentsMargins(12, 0, 12, 0);
    auto* globe = new QLabel(QStringLiteral("🌐"), bannerCard);
    siteRow->addWidget(globe);
    const QString home = BuildSettings::webUrl() + QLatin1Char('/');
    // Only the host is shown, while a click opens the whole address.
    siteLink_ = new LinkLabel(QUrl(home).host(), [this, home] { _launchURL(home); }, bannerCard);
    siteLink_->setObjectName(QStringLiteral("AboutUsSiteLink"));
    siteRow->addWidget(siteLink_);
    siteRow->addWidget(new QLabel(QStringLiteral("↗"), bannerCard));
    siteRow->addStretch(1);
    bl->addLayout(siteRow);
    col->addWidget(bannerCard);

    auto* section = new QFrame(page);
    section->setObjectName(QStringLiteral("AboutUsSection"));
    auto* sl = new QVBoxLayout(section);
    auto* connectTitle = new QLabel(QStringLiteral("Connect with us"), section);
    connectTitle->setObjectName(QStringLiteral("AboutUsSectionTitle"));
    sl->addWidget(connectTitle);
    auto* follow = new QLabel(QStringLiteral("Follow our social pages for updates, offers, and announcements."), section);
    follow->setWordWrap(true);
    sl->addWidget(follow);
    col->addWidget(section);

    const struct {
        const char* label;
        const char* icon;
        QString address;
    } pages[] = {
        {"Facebook", "assets/icons/facebook.png", BuildSettings::socialFacebook()},
        {"Instagram", "assets/icons/instagram.png", BuildSettings::socialInstagram()},
        {"Twitter", "assets/icons/twitter.png", BuildSettings::socialTwitter()},
        {"YouTube", "assets/icons/youtube.png", BuildSettings::socialYoutube()},
    };
    for (const auto& entry : pages) {
        // The lambda needs its own copy, because the array is local to the constructor and a click
        // comes later.
        const QString address = entry.address;
        auto* b = new SocialMediaButton(QPixmap(Assets::path(QString::fromLatin1(entry.icon)), "PNG"),
                                        QString::fromLatin1(entry.label), [this, address] { _launchURL(address); }, page);
        b->setObjectName(QStringLiteral("AboutUs") + QString::fromLatin1(entry.label));
        auto* row = new QHBoxLayout;
        row->setContentsMargins(12, 0, 12, 0);
        row->addWidget(b);
        col->addLayout(row);
        social_ << b;
    }
    col->addStretch(1);
    // The scroll area takes ownership of the page here, which was created without a parent. The
    // page's layout must already be set at this point.
    scroll->setWidget(page);
    fitBanner();
}

// Integer arithmetic: a width of 400 gives 168, while 300 gives 126, raised to 140, and 700 gives
// 294, cut to 260.
int AboutUsTab::bannerHeight(int width) { return std::clamp(width * 42 / 100, 140, 260); }

void AboutUsTab::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    fitBanner();
}

// Scaling starts from the kept source each time, so repeated resizes do not add up to a blurred
// picture. Without a source only the height is set.
void AboutUsTab::fitBanner() {
    // At least 1, so that the pixmap made below is never empty in width.
    const int w = std::max(1, width());
    const int h = bannerHeight(w);
    banner_->setFixedHeight(h);
    if (bannerSource_.isNull()) return;
    // The whole picture, fitted into the box at its aspect and set in its
    // middle; the room left at either side takes the colour of the picture's
    // edge there, so the box reads as one band.
    const QPixmap fit = bannerSource_.scaled(w, h, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // For an 800 by 400 source in a 400 by 168 box, the fitted picture is 336 by 168 and stands at
    // x = 32.
    picture_ = QRect((w - fit.width()) / 2, (h - fit.height()) / 2, fit.width(), fit.height());
    QPixmap band(w, h);
    QPainter p(&band);
    // Each side fill runs one column under the picture, leaving no seam; in the same example they
    // cover 0 to 32 and 367 to 399. The picture must therefore be drawn after them.
    p.fillRect(QRect(0, 0, picture_.left() + 1, h), edges_[0]);
    p.fillRect(QRect(picture_.right(), 0, w - picture_.right(), h), edges_[1]);
    p.drawPixmap(picture_.topLeft(), fit);
    // The painter must let go of the pixmap before the label takes its copy.
    p.end();
    banner_->setPixmap(band);
}

// Only valid http and https addresses reach the launcher; an empty string or another scheme gets
// the notice at once.
void AboutUsTab::_launchURL(QString address) {
    const QUrl url(address, QUrl::StrictMode);
    const bool web = url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
    if (!web) {
        showPlainNotice(this, QStringLiteral("Could not open the link."));
        return;
    }
    // The launcher's answer comes through a task, so a failed opening is reported in this callback
    // and not by a return value.
    startDetached(this, UrlLauncher::open(address), [this](bool opened) {
        if (!opened) showPlainNotice(this, QStringLiteral("Could not open the link."));
    });
}

}  // namespace app
