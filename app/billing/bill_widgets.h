#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QJsonObject>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "billing/bill_kind.h"
#include "shell/notices.h"
#include "shell/safe_net.h"
#include "ui/modal_overlay.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QVariantAnimation;
class QRegularExpression;

namespace app {

// ---- Answers and failures of the bill screens ------------------------------

namespace billnet {

// The body read as UTF-8 (malformed sequences replaced) and parsed as JSON;
// only a JSON object counts, never the first element of a list.
std::optional<QJsonObject> decodeObject(const QByteArray& body);
// Any JSON value as text: texts as they are, numbers in decimal, truth values
// as "true"/"false"; missing or null gives the empty text.
QString text(const QJsonValue& v);

using app::OfflineSpell;

}  // namespace billnet

// What the states of the bill screens share: the screen they belong to, its
// offline spell, notices, and the signal their screens redraw on.
class BillScreenState : public QObject {
    Q_OBJECT
signals:
    void changed();

protected:
    explicit BillScreenState(QWidget* screen) : QObject(screen), screen_(screen) {}
    void rebuild() { emit changed(); }
    void notice(const QString& text, NoticeKind kind);
    void setOffline(bool value);
    // Offline for a network failure (warned once per spell), a failure notice otherwise.
    void handleNetworkError(const ApiResult& failure);

    QPointer<QWidget> screen_;
    billnet::OfflineSpell spell_;
};

// ---- Look ------------------------------------------------------------------

// The kind's icon, drawn in `colour`.
QPixmap billKindIcon(BillKind kind, const QColor& colour, int size);
// A small symbol in a colour (field and card icons).
QLabel* billGlyph(const QString& symbol, const QColor& colour, int pixelSize, QWidget* parent);
// The same symbol as an icon (for actions inside text fields).
QIcon billGlyphIcon(const QString& symbol, const QColor& colour, int pixelSize);
QColor withAlpha(QRgb rgb, double alpha);

// A white rounded card with a title row (icon in a tinted circle, bold
// title); returns the card and its content column.
QWidget* billSectionCard(const QString& title, const QString& symbol, const QColor& accent, QWidget* parent,
                         QVBoxLayout** content);
// The header card: the kind's icon on a tinted badge, a title and a subtitle.
QWidget* billHeaderCard(BillKind kind, QRgb badgeTint, const QString& title, QLabel** subtitle, QWidget* parent);
// The orange "Required: ..." box.
QLabel* billRequiredHint(QWidget* parent);

// Keeps only the characters that `allowed` matches (one character each) in
// whatever is typed or pasted into `field`.
void filterTyping(QLineEdit* field, const QRegularExpression& allowed);

// The red "No internet connection" strip; grows to 44 px while offline.
class OfflineBanner : public QWidget {
    Q_OBJECT
public:
    explicit OfflineBanner(QWidget* parent = nullptr);
    void setOffline(bool offline);
    bool isOffline() const { return offline_; }

private:
    bool offline_ = false;
    QVariantAnimation* anim_;
};

// A full-width rounded action button of the bill screens. It stays focusable
// when inactive (Enter on it may still mean something); a click acts only
// while it is active and not busy. The main Enter key goes to `onEnter`,
// which says whether the key is consumed; the keypad's Enter never acts.
class BillActionButton : public QAbstractButton {
    Q_OBJECT
public:
    BillActionButton(const QString& label, double entryScale, QWidget* parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return active_; }
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }

    std::function<void()> onClick;
    std::function<bool()> onEnter;  // default: click when active and not busy; consumed

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    bool active_ = true;
    bool busy_ = false;
    bool hovered_ = false;
    bool entered_ = false;
    double entry_ = 1.0;
    double entryFrom_;
    int phase_ = 0;
    QVariantAnimation* entryAnim_;
    QVariantAnimation* busyAnim_;
};

}  // namespace app
