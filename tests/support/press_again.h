#pragma once
// A second press of a write's action while its lost answer is being checked.
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <functional>

#include "shell/notices.h"
#include "shell/write_check.h"

namespace testsupport {

// Presses once more the moment `host` posts `text` (by default the notice
// that starts the check of a lost write), when the check has surely not
// ended: a scripted server on the test's own thread could otherwise answer
// and end the whole check inside one wait. Presses at most once; stops
// listening when it goes away.
class PressAgainOn {
public:
    PressAgainOn(app::NoticeHost* host, std::function<void()> press, QString text = app::WriteCheck::kCheckingText)
        : press_(std::move(press)), text_(std::move(text)) {
        connection_ = QObject::connect(host, &app::NoticeHost::posted, host, [this](const QString& message) {
            if (message != text_ || pressed_) return;
            pressed_ = true;
            press_();
        });
    }
    ~PressAgainOn() { QObject::disconnect(connection_); }
    PressAgainOn(const PressAgainOn&) = delete;
    PressAgainOn& operator=(const PressAgainOn&) = delete;

    bool pressed() const { return pressed_; }

private:
    std::function<void()> press_;
    QString text_;
    bool pressed_ = false;
    QMetaObject::Connection connection_;
};

}  // namespace testsupport
