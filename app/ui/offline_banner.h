#pragma once
#include <QColor>
#include <QFrame>
#include <QMargins>
#include <QString>

class QVariantAnimation;

namespace app {

// The "No internet connection" strip. Animated, it grows to 44 px while
// offline (250 ms) and shrinks away after; otherwise it shows or hides at once.
class OfflineBanner : public QFrame {
    Q_OBJECT
public:
    struct Look {
        QString icon;
        QColor iconColour;
        QString frameStyle;  // the strip's own style sheet rule body
        QString textStyle;
        QMargins margins;
        bool animated = true;
        bool centred = false;
        QString textName = QStringLiteral("OfflineText");

        // The bill and client-edit screens: a rounded red tint.
        static Look rounded();
        // The registration form: a flat pale red strip.
        static Look flat();
        // The new-client form: a fixed centred strip.
        static Look fixed();
    };

    explicit OfflineBanner(QWidget* parent = nullptr, const Look& look = Look::rounded());
    void setOffline(bool offline);
    bool isOffline() const { return offline_; }

private:
    bool offline_ = false;
    bool animated_;
    QVariantAnimation* anim_ = nullptr;
};

}  // namespace app
