#include "login/splash_screen.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyle>
#include <QVBoxLayout>

#include "shell/assets.h"

namespace app {

SplashScreenState::SplashScreenState(SplashScreen* screen) : QObject(screen), screen_(screen) {}

void SplashScreenState::start() {}

void SplashScreenState::setOffline(bool offline) {
    if (offline_ == offline) return;
    offline_ = offline;
    emit changed();
}

SplashScreen::SplashScreen(QWidget* parent) : QWidget(parent), state_(new SplashScreenState(this)) {
    setObjectName(QStringLiteral("SplashScreen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xECEFF4));
    setPalette(pal);
    pages_ = new QStackedLayout(this);
    loading_ = _buildLoadingSplash();
    offlinePage_ = _buildOfflineSplash();
    pages_->addWidget(loading_);
    pages_->addWidget(offlinePage_);
    connect(state_, &SplashScreenState::changed, this, &SplashScreen::render);
    render();
    state_->start();
}

QWidget* SplashScreen::_buildLoadingSplash() {
    auto* page = new QWidget(this);
    auto* lay = new QVBoxLayout(page);
    lay->addStretch();
    auto* banner = new ScaledImage(Assets::path(QStringLiteral("assets/images/banner.png")), 0.80, 0.40, page);
    lay->addWidget(banner, 0, Qt::AlignHCenter);
    auto* text = new QLabel(QStringLiteral("Loading ..."), page);
    QFont f = text->font();
    f.setBold(true);
    text->setFont(f);
    text->setAlignment(Qt::AlignCenter);
    lay->addWidget(text);
    auto* bar = new QProgressBar(page);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(240);
    lay->addWidget(bar, 0, Qt::AlignHCenter);
    lay->addStretch();
    return page;
}

QWidget* SplashScreen::_buildOfflineSplash() {
    auto* page = new QWidget(this);
    auto* lay = new QVBoxLayout(page);
    lay->addStretch();
    auto* banner = new ScaledImage(Assets::path(QStringLiteral("assets/images/banner.png")), 0.85, 0.32, page);
    lay->addWidget(banner, 0, Qt::AlignHCenter);
    auto* icon = new QLabel(QStringLiteral("📶̸"), page);
    icon->setAlignment(Qt::AlignCenter);
    lay->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("No internet connection"), page);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    lay->addWidget(title);
    auto* hint = new QLabel(QStringLiteral("Please check your Wi\u2011Fi/mobile data.\nThen tap Retry."), page);
    hint->setAlignment(Qt::AlignCenter);
    lay->addWidget(hint);
    auto* retry = new QPushButton(QStringLiteral("Retry"), page);
    retry->setObjectName(QStringLiteral("RetryButton"));
    retry->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    lay->addWidget(retry, 0, Qt::AlignHCenter);
    lay->addStretch();
    return page;
}

void SplashScreen::render() { pages_->setCurrentWidget(state_->offline() ? offlinePage_ : loading_); }

}  // namespace app
