#pragma once
#include <QWidget>

namespace app {

// The banner advert (320 by 50). It takes no room until an advert has
// loaded; this desktop build has no advert service, so none ever loads.
class QuenbysBannerAd : public QWidget {
    Q_OBJECT
public:
    explicit QuenbysBannerAd(QWidget* parent = nullptr);
    bool loaded() const { return loaded_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Called by the advert service.
    void onAdLoaded();
    void onAdFailed(const QString& error);

private:
    bool loaded_ = false;
    bool hasBanner_ = false;
};

}  // namespace app
