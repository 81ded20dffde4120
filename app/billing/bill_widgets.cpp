/*
 * Turns server JSON into text and network failures into notices, and builds or draws the cards,
 * icons, offline banner and action button used for bills. The two state methods that touch the
 * offline spell update it first and then rebuild; a failure's message, if there is one, follows
 * the rebuild. The card builders return a widget parented to the caller's `parent` and hand an
 * inner label or layout out through an optional pointer, to be filled by the caller. The banner
 * and the button each hold a few flags, and their animations write numbers into heights or paint
 * fields. A press on the button passes its active and busy flags before `onClick` runs, unless
 * `onEnter` has taken over the Enter key.
 */
#include "billing/bill_widgets.h"
#include "ui/focus_mark.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtMath>

#include <qcoro/qcorosignal.h>

namespace app {

// ---- Answers and failures ---------------------------------------------------

namespace billnet {

// Gives the answer's top-level object, or none when the body is empty, is not JSON, or holds an
// array at the top. Going through QString first matters because Qt's parser rejects invalid UTF-8:
// one broken byte in a name would otherwise lose the whole answer.
std::optional<QJsonObject> decodeObject(const QByteArray& body) {
    // fromUtf8 puts U+FFFD in place of malformed sequences.
    const QByteArray clean = QString::fromUtf8(body).toUtf8();
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(clean, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

// Null and undefined both give an empty string, so a caller cannot tell a missing key from a null
// one. A number loses its trailing zeros (12.50 becomes "12.5"), while a string keeps its digits
// exactly as sent; arrays and objects come back as one line of JSON.
QString text(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::String: return v.toString();
        case QJsonValue::Double: return v.toVariant().toString();
        case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
        default: return {};
    }
}

}  // namespace billnet

// Drops the message silently when `screen_` is null, so callers need no check of their own.
void BillScreenState::notice(const QString& text, NoticeKind kind) {
    if (screen_) showCustomSnackBar(screen_, text, kind);
}

void BillScreenState::setOffline(bool value) {
    spell_.setOffline(value);
    rebuild();
}

// The spell decides whether this failure deserves a message; an empty result means the screen is
// only redrawn. The rebuild comes before the notice, so the new state is already on the screen
// when the message appears.
void BillScreenState::handleNetworkError(const ApiResult& failure) {
    const auto n = spell_.handle(failure);
    rebuild();
    if (n) notice(n->message, n->kind);
}

// ---- Look ------------------------------------------------------------------

QColor withAlpha(QRgb rgb, double alpha) {
    // Any alpha carried in `rgb` is replaced, not multiplied; `alpha` runs from 0 to 1.
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(alpha);
    return c;
}

QPixmap billKindIcon(BillKind kind, const QColor& colour, int size) {
    // The pixmap is sized in device pixels and then told its ratio, which keeps the icon sharp on
    // dense displays: size 30 at ratio 2 gives 60x60 pixels, still painted and laid out as 30x30.
    // Without an application object the ratio falls back to 1.
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    // A new pixmap's content is uninitialised, so it has to be cleared before painting.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);  // drawn on a 24-unit grid
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    QPainterPath path;
    switch (kind) {
        case BillKind::DryClean: {  // a shirt on a hanger
            // The hook is an open line and needs a stroke with no fill; pen and brush are swapped
            // back afterwards so that the shirt is filled without an outline.
            p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            QPainterPath hook;
            hook.moveTo(10.5, 4.5);
            hook.cubicTo(10.5, 2.5, 13.5, 2.5, 13.5, 4.5);
            hook.cubicTo(13.5, 5.8, 12, 6, 12, 7.5);
            p.drawPath(hook);
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            path.moveTo(12, 7.5);
            path.lineTo(20, 11);
            path.lineTo(18.5, 13.5);
            path.lineTo(17, 12.8);
            path.lineTo(17, 21);
            path.lineTo(7, 21);
            path.lineTo(7, 12.8);
            path.lineTo(5.5, 13.5);
            path.lineTo(4, 11);
            path.closeSubpath();
            p.drawPath(path);
            break;
        }
        case BillKind::Press: {  // an iron
            path.moveTo(2, 18);
            path.lineTo(22, 18);
            path.lineTo(22, 13);
            path.cubicTo(22, 10, 20, 9, 17, 9);
            path.lineTo(8, 9);
            path.cubicTo(4.5, 9, 2, 13, 2, 18);
            path.closeSubpath();
            path.addRoundedRect(QRectF(9, 4.5, 11, 2.2), 1.1, 1.1);
            path.addRect(QRectF(17.5, 5.5, 2, 4));
            p.drawPath(path);
            break;
        }
        case BillKind::Washing: {  // a washing machine
            path.addRoundedRect(QRectF(4, 2, 16, 20), 2.5, 2.5);
            QPainterPath hole;
            hole.addEllipse(QPointF(12, 13.5), 5, 5);
            hole.addEllipse(QRectF(6, 4, 2, 2));
            hole.addEllipse(QRectF(9, 4, 2, 2));
            // Subtracting the holes leaves them transparent, so whatever lies behind the icon
            // shows through. The disc of radius 3 then drawn inside the hole of radius 5 leaves a
            // clear ring 2 units wide.
            p.drawPath(path.subtracted(hole));
            p.drawEllipse(QPointF(12, 13.5), 3, 3);
            break;
        }
        case BillKind::Other: {  // a gear
            const QPointF c(12, 12);
            // Eight teeth, 45 degrees apart. Save and restore keep each rotation counted from
            // zero, so tooth 3 sits at 135 degrees. A tooth spans 6.5 to 10.5 units from the
            // centre and so overlaps the body of radius 7.5, leaving no gap between them.
            for (int i = 0; i < 8; ++i) {
                p.save();
                p.translate(c);
                p.rotate(i * 45.0);
                p.drawRoundedRect(QRectF(-1.8, -10.5, 3.6, 4), 0.8, 0.8);
                p.restore();
            }
            path.addEllipse(c, 7.5, 7.5);
            QPainterPath hole;
            hole.addEllipse(c, 3, 3);
            p.drawPath(path.subtracted(hole));
            break;
        }
    }
    return pm;
}

QLabel* billGlyph(const QString& symbol, const QColor& colour, int pixelSize, QWidget* parent) {
    auto* l = new QLabel(symbol, parent);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    l->setFont(f);
    // HexArgb keeps the colour's alpha, which the default form of `name()` would drop.
    l->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(colour.name(QColor::HexArgb)));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QIcon billGlyphIcon(const QString& symbol, const QColor& colour, int pixelSize) {
    // Four pixels more than the font size leave a small margin around the glyph: 16 gives a 20x20
    // pixmap.
    QPixmap pm(pixelSize + 4, pixelSize + 4);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(pm.rect(), Qt::AlignCenter, symbol);
    return QIcon(pm);
}

// `content` may be null; otherwise it receives the card's column, which already holds the title
// row, so whatever the caller adds lands below the title.
QWidget* billSectionCard(const QString& title, const QString& symbol, const QColor& accent, QWidget* parent,
                         QVBoxLayout** content) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("BillCard"));
    // The selector by object name confines the border and background to the card itself; a bare
    // rule would also be inherited by the labels inside it.
    card->setStyleSheet(QStringLiteral("#BillCard{background:white;border-radius:16px;border:1px solid #e3e8ef;}"));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(16, 14, 16, 16);
    col->setSpacing(10);
    auto* row = new QHBoxLayout;
    auto* icon = billGlyph(symbol, accent, 14, card);
    icon->setFixedSize(28, 28);
    // Replaces the style set by `billGlyph`, so the text colour has to be given again. A radius of
    // 14 on the 28-pixel square makes a circle, tinted with the accent at 12 percent.
    icon->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:14px;")
                            .arg(accent.name(), withAlpha(accent.rgba(), 0.12).name(QColor::HexArgb)));
    row->addWidget(icon);
    auto* t = new QLabel(title, card);
    t->setTextFormat(Qt::PlainText);
    QFont f = t->font();
    f.setBold(true);
    t->setFont(f);
    row->addWidget(t, 1);
    col->addLayout(row);
    if (content) *content = col;
    return card;
}

// The subtitle starts empty and is reached through `subtitle`, which may be null. The icon takes
// the kind's accent, while the circle behind it takes `badgeTint`, so the two colours can differ.
QWidget* billHeaderCard(BillKind kind, QRgb badgeTint, const QString& title, QLabel** subtitle, QWidget* parent) {
    const BillKindInfo& k = BillKinds::of(kind);
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("BillCard"));
    card->setStyleSheet(QStringLiteral("#BillCard{background:white;border-radius:16px;border:1px solid #e3e8ef;}"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    auto* badge = new QLabel(card);
    badge->setFixedSize(52, 52);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(billKindIcon(kind, QColor::fromRgba(k.accent), 30));
    badge->setStyleSheet(QStringLiteral("background:%1;border-radius:26px;").arg(withAlpha(badgeTint, 0.10).name(QColor::HexArgb)));
    row->addWidget(badge);
    auto* col = new QVBoxLayout;
    auto* t = new QLabel(title, card);
    t->setObjectName(QStringLiteral("HeaderTitle"));
    t->setTextFormat(Qt::PlainText);
    QFont f = t->font();
    f.setBold(true);
    f.setPixelSize(18);
    t->setFont(f);
    col->addWidget(t);
    auto* s = new QLabel(card);
    s->setObjectName(QStringLiteral("HeaderSubtitle"));
    s->setTextFormat(Qt::PlainText);
    s->setStyleSheet(QStringLiteral("color:#5f6b7a;"));
    col->addWidget(s);
    row->addLayout(col, 1);
    if (subtitle) *subtitle = s;
    return card;
}

// Comes back without text; the caller writes the hint and decides when it shows.
QLabel* billRequiredHint(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(QStringLiteral("RequiredHint"));
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral(
        "QLabel{background:rgba(255,152,0,0.12);color:#e65100;border:1px solid rgba(255,152,0,0.45);"
        "border-radius:10px;padding:8px 10px;}"));
    return l;
}

// Tests one character at a time, so `allowed` must be a pattern that a single character can
// satisfy. Only the user's edits are filtered: `textEdited` is not emitted for `setText`, so
// values set by code pass unchanged.
void filterTyping(QLineEdit* field, const QRegularExpression& allowed) {
    QObject::connect(field, &QLineEdit::textEdited, field, [field, allowed](const QString& typed) {
        QString kept;
        // Setting the text moves the cursor to the end, so its place is worked out beforehand, one
        // step back for each rejected character in front of it. With digits allowed, "12a3" and
        // the cursor at 3 become "123" and the cursor at 2.
        int cursor = field->cursorPosition();
        for (int i = 0; i < typed.size(); ++i) {
            if (allowed.match(typed.mid(i, 1)).hasMatch())
                kept += typed.at(i);
            else if (i < field->cursorPosition())
                --cursor;
        }
        if (kept == typed) return;
        field->setText(kept);
        field->setCursorPosition(qBound(0, cursor, kept.size()));
        // `setText` does not emit this signal, so it is sent by hand to give listeners the
        // filtered text. It also runs this handler again, which ends at the comparison above
        // because nothing is left to remove.
        emit field->textEdited(kept);
    });
}

// ---- Offline banner -------------------------------------------------------------

OfflineBanner::OfflineBanner(QWidget* parent) : QWidget(parent), anim_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("OfflineBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    auto* icon = billGlyph(QStringLiteral("⚠"), QColor(0xC6, 0x28, 0x28), 16, this);
    row->addWidget(icon);
    auto* text = new QLabel(QStringLiteral("No internet connection"), this);
    text->setObjectName(QStringLiteral("OfflineText"));
    text->setStyleSheet(QStringLiteral("color:#b71c1c;font-weight:600;"));
    row->addWidget(text, 1);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#OfflineBanner{background:rgba(229,57,53,0.12);border-radius:10px;}"));
    setMaximumHeight(0);
    hide();
    anim_->setDuration(250);
    anim_->setEasingCurve(QEasingCurve::OutCubic);
    // Minimum and maximum move together, which forces the layout to give the banner exactly the
    // animated height.
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        setMaximumHeight(v.toInt());
        setMinimumHeight(v.toInt());
    });
    // Hiding waits for the end of the slide. The flag is checked because the opening slide
    // finishes here too.
    connect(anim_, &QVariantAnimation::finished, this, [this] {
        if (!offline_) hide();
    });
}

void OfflineBanner::setOffline(bool offline) {
    if (offline == offline_) return;
    offline_ = offline;
    anim_->stop();
    // Starting from the present height lets a change in mid-slide turn round without a jump: going
    // online at height 30 slides from 30 to 0. The banner must be shown before an opening slide,
    // or nothing of it would be seen.
    anim_->setStartValue(maximumHeight());
    anim_->setEndValue(offline ? 44 : 0);
    if (offline) show();
    anim_->start();
}

// ---- Action button -------------------------------------------------------------

BillActionButton::BillActionButton(const QString& label, double entryScale, QWidget* parent)
    : QAbstractButton(parent), entryFrom_(entryScale), entryAnim_(new QVariantAnimation(this)),
      busyAnim_(new QVariantAnimation(this)) {
    setText(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    focusmark::keepOwnEnter(this);  // the main Enter only (keyPressEvent)
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(16);
    setFont(f);
    entryAnim_->setDuration(800);
    entryAnim_->setStartValue(entryScale);
    entryAnim_->setEndValue(1.0);
    // This curve overshoots its end value, so the button briefly grows past full size before
    // settling at 1.0.
    entryAnim_->setEasingCurve(QEasingCurve::OutElastic);
    connect(entryAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        entry_ = v.toDouble();
        update();
    });
    busyAnim_->setDuration(900);
    // Whole numbers from 0 to 3 over 900 ms give each of the phases 0, 1 and 2 about 300 ms. The
    // loop has no end of its own and runs until `setBusy(false)`.
    busyAnim_->setStartValue(0);
    busyAnim_->setEndValue(3);
    busyAnim_->setLoopCount(-1);
    connect(busyAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        phase_ = v.toInt();
        update();
    });
    // An inactive or busy button stays enabled for Qt and still emits `clicked`, so the flags are
    // checked here. Mouse and Space arrive this way; Enter calls `onClick` from `keyPressEvent`
    // without the signal.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (active_ && !busy_ && onClick) onClick();
    });
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

// Changes only the flag, the cursor and the look; the widget is not disabled and can keep the
// keyboard focus.
void BillActionButton::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    setCursor(active ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    update();
}

void BillActionButton::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    if (busy)
        busyAnim_->start();
    else
        busyAnim_->stop();
    update();
}

QSize BillActionButton::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 48, 50};
}

// With `onEnter` set, that callback alone handles the main Enter, and its result says whether the
// key stops here or travels on to the parent. Without it the key is always consumed, even while
// the button is inactive or busy.
void BillActionButton::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return && !(e->modifiers() & Qt::KeypadModifier)) {
        const bool consumed = onEnter ? onEnter() : true;
        if (!onEnter && active_ && !busy_ && onClick) onClick();
        if (consumed) {
            e->accept();
            return;
        }
        e->ignore();
        return;
    }
    if (e->key() == Qt::Key_Enter) {  // the keypad's Enter passes on
        e->ignore();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

void BillActionButton::enterEvent(QEnterEvent* e) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(e);
}

void BillActionButton::leaveEvent(QEvent* e) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void BillActionButton::showEvent(QShowEvent* e) {
    // The entry animation plays on the first show only. `entry_` is set before the start so that
    // the first paint already uses the small scale.
    if (!entered_) {
        entered_ = true;
        entry_ = entryFrom_;
        entryAnim_->start();
    }
    QAbstractButton::showEvent(e);
}

void BillActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the shadow, which is drawn 3 pixels lower. At the hinted height of
    // 50 the body is 41 high, so the radius is 20.5 and the ends are fully round.
    const QRectF r = QRectF(rect()).adjusted(4, 3, -4, -6);
    const double scale = entry_ * (isDown() ? 0.97 : hovered_ ? 1.02 : 1.0);
    // Moving the centre to the origin and back makes the button scale about its middle instead of
    // its top left corner.
    p.translate(r.center());
    p.scale(scale, scale);
    p.translate(-r.center());
    const double radius = qMin(30.0, r.height() / 2);
    QColor shadow(0, 0, 0, active_ ? 60 : 25);
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawRoundedRect(r.translated(0, 3), radius, radius);
    if (active_) {
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, QColor::fromRgba(BillColours::kBrandBlue));
        g.setColorAt(1, QColor::fromRgba(BillColours::kBrandTeal));
        p.setBrush(g);
    } else {
        QColor grey(Qt::gray);
        grey.setAlphaF(0.55);
        p.setBrush(grey);
    }
    p.drawRoundedRect(r, radius, radius);
    if (hasFocus()) focusmark::paint(p, r, radius);
    if (busy_) {  // three bouncing dots
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        for (int i = 0; i < 3; ++i) {
            // The modulo folds the animation's end value 3 back to dot 0. The raised dot sits 4
            // pixels higher, and returning below keeps the label from being drawn over the dots.
            const double lift = (i == phase_ % 3) ? -4 : 0;
            p.drawEllipse(QPointF(r.center().x() + (i - 1) * 14, r.center().y() + lift), 4, 4);
        }
        return;
    }
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(r, Qt::AlignCenter, text());
}

}  // namespace app
