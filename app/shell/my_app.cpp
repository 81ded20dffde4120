/*
 * Builds the application frame: a navigator in a margin-free holder, the notice host, the key and
 * click watchers, then the home screen if one is given.
 */
#include "shell/my_app.h"

#include <QVBoxLayout>

#include "shell/navigator.h"
#include "shell/notices.h"
#include "ui/click_guard.h"
#include "ui/focus_mark.h"

namespace app {

MyApp::MyApp(std::function<QWidget*()> home, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MyApp"));
    auto* stackHolder = new QWidget(this);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(stackHolder);
    navigator_ = new Navigator(stackHolder, this);
    // Navigator marks only its container, a child of this frame; Navigator::of walks up the
    // parents, so the frame needs the mark too.
    setProperty("appNavigator", QVariant::fromValue(static_cast<QObject*>(navigator_)));
    notices_ = new NoticeHost(this);
    focusmark::watchKeys();
    clickguard::watch();
    if (home) navigator_->push(home());
}

void MyApp::keyPressEvent(QKeyEvent* e) {
    if (focusmark::activateFocusedButton(this, e)) return;
    QWidget::keyPressEvent(e);
}

}  // namespace app
