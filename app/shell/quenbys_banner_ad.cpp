#include "shell/quenbys_banner_ad.h"

#include <QDebug>
#include <QTimer>

#include "shell/build_settings.h"

namespace app {

QuenbysBannerAd::QuenbysBannerAd(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("QuenbysBannerAd"));
    setVisible(false);  // an empty box of no size until an advert loads
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    hasBanner_ = true;
    // Ask the advert service for one banner; there is none on this desktop.
    const QString unit = BuildSettings::adUnitId();
    QTimer::singleShot(0, this, [this, unit] {
        onAdFailed(unit.isEmpty() ? QStringLiteral("no advert unit configured")
                                  : QStringLiteral("no advert service on this platform"));
    });
}

QSize QuenbysBannerAd::sizeHint() const { return loaded_ ? QSize(320, 50) : QSize(0, 0); }

void QuenbysBannerAd::onAdLoaded() {
    if (!hasBanner_) return;
    loaded_ = true;
    setFixedSize(320, 50);
    setVisible(true);
    updateGeometry();
}

void QuenbysBannerAd::onAdFailed(const QString& error) {
    hasBanner_ = false;
    loaded_ = false;
    qDebug().noquote() << QStringLiteral("Banner Ad failed: ") + error;
}

}  // namespace app
