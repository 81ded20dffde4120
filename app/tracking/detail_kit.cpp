/*
 * Common parts for detail screens: leaving and reloading, turning an ApiResult into JSON or a
 * failure text, launching call, chat and map links, and building the page, its widgets and its
 * dialogs. An answer passes through answerFailure, whose message or nullopt fits the error
 * argument of DetailPage::show, and show then picks the spinner, the failure or freshly built
 * content. The coroutines hold their widget in a QPointer and test it after waiting, since the
 * screen can be destroyed meanwhile. The dialogs report through finish(), and the quantity dialog
 * also runs its request itself before closing.
 */
#include "tracking/detail_kit.h"

#include <QApplication>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "shell/detached_task.h"
#include "shell/navigator.h"
#include "shell/platform/platform.h"
#include "shell/safe_net.h"
#include "shell/theme.h"
#include "ui/area_frame.h"
#include "ui/busy_action.h"
#include "ui/busy_view.h"

namespace app::detailkit {

namespace {
// One clock for the whole process, replaced through DeliveredQtyDialog::setClockForTesting. While
// it is empty, now() reads the system time in milliseconds; setting an empty function brings that
// back.
std::function<qint64()> gClock;
qint64 now() { return gClock ? gClock() : QDateTime::currentMSecsSinceEpoch(); }

// Hands true back to the opener, or closes a screen nobody awaits.
void leave(QWidget* screen) {
    // The plain pop runs only when popWithResult returns false, so a screen is never popped twice.
    // Without a Navigator nothing happens.
    if (!Navigator::popWithResult(screen, true))
        if (Navigator* nav = Navigator::of(screen)) nav->pop();
}

// F5 and Alt+Left on the screen itself, before its own keys (a focused
// control that does not take them passes them up to it).
class LeaveAndReloadKeys : public QObject {
public:
    // The screen is the parent, so the filter is deleted with it and the raw screen_ pointer does
    // not outlive its target.
    LeaveAndReloadKeys(QWidget* screen, std::function<void()> reload)
        : QObject(screen), screen_(screen), reload_(std::move(reload)) {}

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (obj != screen_ || ev->type() != QEvent::KeyPress) return false;
        auto* e = static_cast<QKeyEvent*>(ev);
        // Holding F5 down reloads once: the auto-repeated presses fall through to the final return
        // and reach the screen as ordinary keys.
        if (e->key() == Qt::Key_F5 && !e->isAutoRepeat()) {
            reload_();
            return true;
        }
        // The modifiers are compared for equality, so Alt+Shift+Left does not leave the screen.
        if (e->key() == Qt::Key_Left && e->modifiers() == Qt::AltModifier) {
            leave(screen_);
            return true;
        }
        return false;
    }

private:
    QWidget* screen_;
    std::function<void()> reload_;
};

}  // namespace

// ---- Leave and reload ------------------------------------------------------------

QPushButton* leaveAndReload(AreaFrame* screen, const QString& refreshName, std::function<void()> reload) {
    screen->setBackHandler([screen] { leave(screen); });
    // Pull-down is F5 and Refresh.
    auto* refresh = new QPushButton(QStringLiteral("⟳ Refresh"), screen);
    refresh->setObjectName(refreshName);
    refresh->setToolTip(QStringLiteral("Refresh (F5)"));
    refresh->setStyleSheet(
        QStringLiteral("QPushButton{color:white;background:transparent;border:2px solid transparent;"
                       "border-radius:8px;padding:4px 10px;}QPushButton:focus{border-color:white;}"));
    screen->actions()->addWidget(refresh);
    // The button takes a copy of reload, and the key filter on the next line takes the original by
    // move. Swapping the two lines would connect the button to a moved-from function.
    QObject::connect(refresh, &QPushButton::clicked, screen, reload);
    screen->installEventFilter(new LeaveAndReloadKeys(screen, std::move(reload)));
    return refresh;
}

// ---- Answers -------------------------------------------------------------------

QString statusChangedText(const QString& what, const QString& status) {
    // A blank status reads as "changed"; otherwise " Void " for a "bill" gives "The bill is Void
    // now". Both values go into one arg call, so a "%2" inside what is not taken for a
    // placeholder.
    return QStringLiteral("The %1 is %2 now: another change was made. Look at it before sending yours again.")
        .arg(what, status.trimmed().isEmpty() ? QStringLiteral("changed") : status.trimmed());
}

// Each arg call fills the lowest numbered marker left, so the order rise, added, what must match
// %1, %2, %3. The free text goes in last, which keeps a percent sign in it from being filled by a
// later number.
QString countChangedText(const QString& what, qint64 rise, qint64 added) {
    return QStringLiteral("The delivered count changed by %1, not by your %2: another change was made. Look at the "
                          "%3 before sending yours again.")
        .arg(rise)
        .arg(added)
        .arg(what);
}

// Words a request that got no answer; answerFailure calls it before looking at status or body. A
// timeout has a fixed text, while the other failures prefer the result's own error text, cut to
// 200 characters, and fall back to a constant when it is empty.
QString platformText(const ApiResult& r) {
    if (r.failure == ApiFailure::Timeout) return QStringLiteral("TimeoutException: ") + SafeNet::kTimeoutText;
    if (r.failure == ApiFailure::Network)
        return QStringLiteral("SocketException: ") + (r.errorText.isEmpty() ? SafeNet::kNetworkText : r.errorText.left(200));
    return QStringLiteral("ClientException: ") + (r.errorText.isEmpty() ? SafeNet::kOtherText : r.errorText.left(200));
}

// Runs the checks in order and returns the text of the first that fails, or nullopt when all pass.
// Read json only after nullopt: an unanswered or non-200 result leaves it as the caller had it, a
// body that does not parse empties it, and a refused answer still leaves its parsed value there.
std::optional<QString> answerFailure(const ApiResult& r, std::optional<RawJson>& json, const AnswerLadder& ladder) {
    if (!r.answered()) return platformText(r);
    // Only 200 itself passes; a 201 or 204 is reported as a failure too, with its number.
    if (r.status != 200) return kException + QStringLiteral("HTTP ") + QString::number(r.status);
    json = RawJson::parse(r.body);
    if (!json) return QStringLiteral("FormatException: Invalid server response.");
    if (!json->isObject()) {
        if (ladder.objectOnly) return QStringLiteral("FormatException: Invalid server response.");
        // An array reads as its first object; anything else as an empty one.
        std::optional<RawJson> first;
        // For example [3, {"a":1}, {"b":2}] becomes {"a":1}, while [] and [3] become {}. The
        // element is copied into first before json, which is being walked, is assigned anew.
        if (json->isArray())
            for (const RawJson& e : json->elements())
                if (e.isObject()) {
                    first = e;
                    break;
                }
        json = first ? first : RawJson::parse("{}");
    }
    // By now json is an object in each case, so accepted and refusal need not handle other kinds.
    if (!ladder.accepted(*json)) return kException + ladder.refusal(*json);
    return std::nullopt;
}

// ---- Contact actions ---------------------------------------------------------------

QCoro::Task<> callNumber(QPointer<QWidget> screen, QString number) {
    // The parameters are taken by value so that they live in the coroutine's frame while it waits.
    // A blank number ends the call without a notice.
    const QString n = number.trimmed();
    if (n.isEmpty()) co_return;
    const bool opened = co_await UrlLauncher::open(QStringLiteral("tel:") + n);
    if (screen && !opened) showCustomSnackBar(screen, QStringLiteral("Cannot open dialer."), NoticeKind::failure);
}

// Tries the app link, then the web link, and opens the first one the platform says it can launch.
// A failed opening is reported and ends the call; it does not move on to the next link. The
// unavailable kind is used only when neither link can be launched.
QCoro::Task<> openWhatsApp(QPointer<QWidget> screen, QString number, QString clientName, QString regarding,
                           NoticeKind unavailable, bool plusInAppLink) {
    if (number.trimmed().isEmpty()) co_return;
    QString digits;
    // Keeps ASCII digits only, so "+1 (555) 010" becomes "1555010". QChar::isDigit would let
    // digits of other scripts into the link.
    for (QChar c : number)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    const QString name = clientName.trimmed();
    // The name is trimmed first, so the part before the first space cannot be empty: " Mary Ann"
    // greets "Mary", and a blank name greets "there".
    const QString first = name.isEmpty() ? QStringLiteral("there") : name.split(QLatin1Char(' ')).first();
    const QString message = QStringLiteral("Hi ") + first + QStringLiteral(", regarding ") + regarding;
    // Encoding the whole message keeps a "&", "#" or space in the name or subject from ending the
    // text parameter early.
    const QString text = QString::fromLatin1(QUrl::toPercentEncoding(message));
    const QString app = QStringLiteral("whatsapp://send?phone=") + (plusInAppLink ? QStringLiteral("+") : QString()) + digits + QStringLiteral("&text=") + text;
    const QString web = QStringLiteral("https://wa.me/") + digits + QStringLiteral("?text=") + text;
    for (const QString& link : {app, web}) {
        if (!co_await UrlLauncher::canLaunch(link)) continue;
        // If the screen went away during the check, nothing is launched at all.
        if (!screen) co_return;
        const bool opened = co_await UrlLauncher::open(link);
        if (screen && !opened) showCustomSnackBar(screen, QStringLiteral("Failed to open WhatsApp."), NoticeKind::failure);
        co_return;
    }
    if (screen) showCustomSnackBar(screen, QStringLiteral("WhatsApp not available on this device."), unavailable);
}

// Goes through the links in order of preference and stops at the first one that can be launched,
// whether or not opening it works. Success is silent; both kinds of failure show the same sentence
// and differ only in the notice kind.
QCoro::Task<> openMapNavigation(QPointer<QWidget> screen, QString address, NoticeKind unavailable) {
    const QString a = address.trimmed();
    if (a.isEmpty()) co_return;
    const QString q = QString::fromLatin1(QUrl::toPercentEncoding(a));
    const QStringList links{QStringLiteral("comgooglemaps://?q=") + q, QStringLiteral("google.navigation:q=") + q,
                            QStringLiteral("https://www.google.com/maps/search/?api=1&query=") + q};
    NoticeKind kind = unavailable;
    for (const QString& link : links) {
        if (!co_await UrlLauncher::canLaunch(link)) continue;
        if (!screen) co_return;
        if (co_await UrlLauncher::open(link)) co_return;
        // Leaving the loop here means a later link is not tried after a failed opening.
        kind = NoticeKind::failure;  // the attempt failed
        break;
    }
    if (screen) showCustomSnackBar(screen, QStringLiteral("Could not open Google Maps."), kind);
}

// ---- Pieces of the pages -----------------------------------------------------------

QString css(QRgb c) { return QColor::fromRgba(c).name(QColor::HexArgb); }

// The given alpha replaces the colour's own: opaque red with 0.12 gives "rgba(255,0,0,0.12)".
QString tint(QRgb c, double alpha) {
    const QColor q = QColor::fromRgba(c);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(q.red()).arg(q.green()).arg(q.blue()).arg(alpha);
}

QLabel* plain(const QString& text, QWidget* parent, const char* name) {
    auto* l = new QLabel(text, parent);
    // A QLabel guesses its format by default and would render text that looks like HTML as markup;
    // here the text shows exactly as given.
    l->setTextFormat(Qt::PlainText);
    if (name) l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Builds the three views that DetailPage::show switches between. The page has no parent, so the
// caller must place it in a layout or otherwise own it. The spinner is added to the stack first
// and is therefore current until show is called. With prefix "Order" the views get names such as
// "OrderError" and "OrderLoaded".
DetailPage detailPage(const QString& prefix) {
    DetailPage d;
    d.page = new QWidget;
    d.page->setObjectName(QStringLiteral("DetailBody"));
    d.page->setStyleSheet(theme::css("#DetailBody{background:@detailBack;}"));
    auto* col = new QVBoxLayout(d.page);
    col->setContentsMargins(12, 8, 12, 8);
    d.stack = new QStackedWidget(d.page);

    d.loadingView = busyView(d.stack);
    d.stack->addWidget(d.loadingView);

    d.errorView = new QWidget(d.stack);
    auto* errorCol = new QVBoxLayout(d.errorView);
    // The temporary Latin-1 bytes last until the end of this statement, which is enough because
    // plain copies the name into a QString.
    d.errorText = plain(QString(), d.errorView, (prefix + QStringLiteral("Error")).toLatin1().constData());
    d.errorText->setWordWrap(true);
    d.errorText->setAlignment(Qt::AlignCenter);
    d.errorText->setStyleSheet(theme::css("color:@redAccent;font-weight:600;"));
    auto* retry = plain(QStringLiteral("Pull down to retry."), d.errorView,
                        (prefix + QStringLiteral("RetryHint")).toLatin1().constData());
    retry->setAlignment(Qt::AlignCenter);
    errorCol->addStretch();
    errorCol->addWidget(d.errorText);
    errorCol->addWidget(retry);
    errorCol->addStretch();
    d.stack->addWidget(d.errorView);

    d.loadedView = new QScrollArea(d.stack);
    d.loadedView->setObjectName(prefix + QStringLiteral("Loaded"));
    d.loadedView->setWidgetResizable(true);
    d.loadedView->setFrameShape(QFrame::NoFrame);
    d.stack->addWidget(d.loadedView);
    col->addWidget(d.stack, 1);
    return d;
}

// Shows the spinner, the failure or new content, with loading winning over an error. build runs
// only in the last case and must return a new widget, which the scroll area then owns. Until then
// the old content stays in the scroll area, hidden behind the other view. The rest of the method
// carries the keyboard focus across these changes.
void DetailPage::show(QWidget* screen, bool loading, const std::optional<QString>& error,
                      const std::function<QWidget*()>& build) const {
    // The control that had the focus when the spinner or the failure took the content's place (a status
    // chip whose change is reloaded, checked) takes it again once the content is back.
    static const char* const kHeldFocus = "heldFocusName";
    // Only while the window's focus is in the screen: an overlay open over it (a dialog whose request
    // rebuilt the content) keeps its own, and gives it back by name when it closes.
    const QWidget* now = QApplication::focusWidget();
    // No focus widget at all, as when the window is inactive, counts as focus here, so the name is
    // still remembered for later.
    const bool focusHere = !now || now == screen || screen->isAncestorOf(now);
    QWidget* focused = screen->focusWidget();
    const bool inContent = focusHere && focused && loadedView->isAncestorOf(focused);
    if (loading || error) {
        // Must come before the switch, because hiding the current view moves the focus away.
        // Nothing is stored when the focus is outside the content, so a spinner followed by a
        // failure keeps the name saved by the first call.
        if (inContent) stack->setProperty(kHeldFocus, focused->objectName());
        if (error) errorText->setText(*error);
        stack->setCurrentWidget(loading ? loadingView : errorView);
        return;
    }
    // False when the user has moved on to a control outside the stack, such as the refresh button;
    // the focus is then left where it is.
    const bool held = focusHere && (!focused || focused == screen || focused == stack || stack->isAncestorOf(focused));
    const QString focusName = inContent ? focused->objectName()
                              : held    ? stack->property(kHeldFocus).toString()
                                        : QString();
    // The name is used once. Left in place, it could pull the focus back on a later, unrelated
    // rebuild.
    stack->setProperty(kHeldFocus, QVariant());
    // The name of the focused control has to be read before this point, since the old content goes
    // away just below.
    QWidget* content = build();
    // Taking the old widget out first matters: setWidget would delete it on the spot, while show
    // may be running from a signal of one of its own buttons. deleteLater waits until control is
    // back in the event loop.
    if (QWidget* old = loadedView->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    loadedView->setWidget(content);
    stack->setCurrentWidget(loadedView);
    if (!focusName.isEmpty()) {
        // Gone (a step now passed): the content keeps the focus, never the next control of the chain.
        auto* again = loadedView->findChild<QWidget*>(focusName);
        // A step chip rebuilt as not allowed has Qt::NoFocus, so it counts as gone even though its
        // name is found.
        if (again && again->isEnabled() && again->focusPolicy() != Qt::NoFocus)
            again->setFocus();
        else
            loadedView->setFocus();
    }
}

// Returns the frame and hands its layout back through into, which must not be null. The extra text
// lands inside the braces of the rule, so it has to be plain declarations, each closed by a
// semicolon. Selecting by object name keeps the style off the child widgets.
QFrame* card(QWidget* parent, QVBoxLayout** into, const QString& extra) {
    auto* f = new QFrame(parent);
    f->setObjectName(QStringLiteral("DetailCard"));
    f->setStyleSheet(QStringLiteral("#DetailCard{background:white;border-radius:14px;") + extra + QStringLiteral("}"));
    *into = new QVBoxLayout(f);
    (*into)->setContentsMargins(14, 12, 14, 12);
    (*into)->setSpacing(6);
    return f;
}

QPushButton* filledButton(const QString& text, QRgb colour, QWidget* parent, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // theme::css works on the template first and the colour is filled in afterwards. Disabled and
    // busy buttons share the same grey.
    b->setStyleSheet(theme::css("QPushButton{background:%1;color:white;font-weight:bold;border-radius:10px;"
                                "padding:6px 14px;}QPushButton:focus{border:2px solid @navy;}"
                                "QPushButton:disabled,QPushButton[busy=\"true\"]{background:@grey400;}")
                         .arg(css(colour)));
    return b;
}

QPushButton* flatButton(const QString& text, QWidget* parent, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // The border is there from the start but transparent, so gaining the focus changes only its
    // colour and the button keeps its size.
    b->setStyleSheet(theme::css("QPushButton{color:@primary;font-weight:bold;padding:6px 14px;border:2px solid transparent;"
                                "border-radius:10px;}QPushButton:focus{border-color:@primary;}"));
    return b;
}

QLabel* titleLabel(const QString& text, QWidget* parent) {
    auto* title = plain(text, parent, "DialogTitle");
    QFont f = title->font();
    f.setBold(true);
    f.setPixelSize(18);
    title->setFont(f);
    return title;
}

// Draws the steps in a row, with r as the index of the current one and -1 when there is none. For
// four steps and r = 2 the marks are ✓ ✓ ◉ • and the three lines between them green, green, blue.
// With -1 every mark is muted and every line grey.
QWidget* timeline(QWidget* parent, const QStringList& steps, int r, const QString& status) {
    QVBoxLayout* col = nullptr;
    QFrame* f = card(parent, &col);
    f->setObjectName(QStringLiteral("Timeline"));
    auto* nodes = new QHBoxLayout;
    const int n = int(steps.size());
    for (int k = 0; k < n; ++k) {
        QRgb c = theme::kMuted.rgba();
        QString mark = QStringLiteral("•");
        if (r != -1 && k < r) c = theme::kGreen.rgba(), mark = QStringLiteral("✓");
        else if (r != -1 && k == r) c = theme::kBlue.rgba(), mark = QStringLiteral("◉");
        auto* node = new QVBoxLayout;
        auto* dot = plain(mark, f, "TimelineNode");
        // The state is otherwise carried by mark and colour alone, so the colour is also put into
        // the accessible name as text.
        dot->setAccessibleName(steps[k] + QStringLiteral(": ") + css(c));
        // The fixed 28 pixels and the 14 pixel radius belong together: they make the dot a circle.
        dot->setFixedSize(28, 28);
        dot->setAlignment(Qt::AlignCenter);
        dot->setStyleSheet(QStringLiteral("background:white;border:2px solid %1;border-radius:14px;color:%1;font-size:%2px;")
                               .arg(css(c))
                               .arg(r != -1 && k == r ? 14 : 10));
        node->addWidget(dot, 0, Qt::AlignHCenter);
        auto* name = plain(steps[k], f);
        name->setStyleSheet(QStringLiteral("font-size:11px;"));
        node->addWidget(name, 0, Qt::AlignHCenter);
        nodes->addLayout(node, 1);
        // A line follows each step but the last, so n steps have n - 1 lines and a single step has
        // none.
        if (k < n - 1) {
            const QRgb line = r == -1 ? theme::kGrey400.rgba() : k < r ? theme::kGreen.rgba() : k == r ? theme::kBlue.rgba() : theme::kGrey400.rgba();
            auto* bar = new QFrame(f);
            bar->setObjectName(QStringLiteral("TimelineLine"));
            bar->setAccessibleName(css(line));
            bar->setFixedHeight(3);
            bar->setStyleSheet(QStringLiteral("background:%1;").arg(css(line)));
            nodes->addWidget(bar, 1, Qt::AlignTop);
        }
    }
    col->addLayout(nodes);
    const QString lower = status.toLower();
    auto* chip = plain(QStringLiteral("✕ Void (Terminal)"), f, "TimelineVoid");
    // The chip is on the card for every status and only turns red for void, in any letter case. It
    // does not depend on r.
    const bool isVoid = lower == QLatin1String("void");
    chip->setAccessibleDescription(isVoid ? QStringLiteral("void") : QStringLiteral("grey"));
    chip->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:10px;padding:3px 10px;")
                            .arg(isVoid ? css(theme::kRedAccent.rgba()) : theme::kGrey600.name(),
                                 isVoid ? tint(theme::kRedAccent.rgba(), 0.12) : theme::kGrey200.name()));
    col->addWidget(chip, 0, Qt::AlignHCenter);
    if (lower == QLatin1String("in process")) {
        auto* note = plain(QStringLiteral("available now from In Process"), f, "TimelineNote");
        note->setStyleSheet(theme::css("color:@grey600;font-size:11px;"));
        col->addWidget(note, 0, Qt::AlignHCenter);
    }
    return f;
}

// Here a is the index of the current step and b that of this chip, with -1 for unknown. With a =
// 2, chip 1 is done, chip 2 current, and chip 3 allowed or locked. If either is -1, only allowed
// decides.
QPushButton* stepChip(QWidget* parent, const QString& step, const char* name, int a, int b, bool allowed, bool busy) {
    QRgb c, fill;
    QString icon, look;
    const bool isVoid = step.compare(QLatin1String("Void"), Qt::CaseInsensitive) == 0;
    // The order of the tests matters: a passed or current step keeps that look even when allowed
    // is true.
    if (a != -1 && b != -1 && b < a) c = theme::kGreenMid.rgba(), fill = theme::kGreen.rgba(), icon = QStringLiteral("✔"), look = QStringLiteral("done");
    else if (a == b && a != -1) c = theme::kAction.rgba(), fill = theme::kBlue.rgba(), icon = QStringLiteral("◉"), look = QStringLiteral("current");
    else if (allowed && isVoid) c = theme::kRedAccent.rgba(), fill = c, icon = QStringLiteral("✕"), look = QStringLiteral("allowed");
    else if (allowed) c = theme::kAmberDark.rgba(), fill = theme::kGold.rgba(), icon = QStringLiteral("☑"), look = QStringLiteral("allowed");
    else c = theme::kGrey600.rgba(), fill = theme::kMuted.rgba(), icon = QStringLiteral("🔒"), look = QStringLiteral("locked");
    auto* chip = new QPushButton(icon + QStringLiteral(" ") + step, parent);
    chip->setObjectName(QString::fromLatin1(name));
    chip->setProperty("look", look);
    chip->setAccessibleDescription(look);
    // Focus follows allowed and not the look, so a chip drawn as done can still be reached by
    // keyboard if the step is allowed.
    chip->setFocusPolicy(allowed ? Qt::StrongFocus : Qt::NoFocus);
    chip->setStyleSheet(theme::css("QPushButton{color:%1;background:%2;border:1px solid %3;border-radius:14px;"
                                   "padding:6px 14px;font-weight:600;}QPushButton:focus{border:2px solid @navy;}"
                                   "QPushButton[busy=\"true\"]{color:@grey600;}")
                            .arg(css(c), tint(fill, 0.12), tint(c, 0.35)));
    // While a status request runs the chips are busy: the focused one keeps the focus and takes the keys.
    BusyAction::show(chip, allowed && busy, allowed, QString());
    return chip;
}

// ---- Dialogs ---------------------------------------------------------------------

VoidReasonDialog::VoidReasonDialog(QWidget* anchor, const QString& title, const QString& line) : ModalOverlay(anchor) {
    // Inside the dialogs card() is the overlay's own member, which hides the free function card of
    // this namespace. Cancel finishes without a value, and Void finishes with the trimmed reason.
    setObjectName(QStringLiteral("VoidReasonDialog"));
    auto* col = new QVBoxLayout(card());
    col->setContentsMargins(24, 20, 24, 14);
    col->addWidget(titleLabel(title, card()));
    col->addWidget(plain(line, card()));
    reason_ = new QPlainTextEdit(card());
    reason_->setObjectName(QStringLiteral("VoidReason"));
    reason_->setPlaceholderText(QStringLiteral("Reason (required)"));
    // Tab moves on to the buttons instead of typing a tab character into the reason.
    reason_->setTabChangesFocus(true);
    // Room for three lines of text plus 16 pixels: a line spacing of 17 gives a height of 67.
    reason_->setFixedHeight(reason_->fontMetrics().lineSpacing() * 3 + 16);
    col->addWidget(reason_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = flatButton(QStringLiteral("Cancel"), card(), "VoidCancel");
    auto* submit = filledButton(QStringLiteral("Void"), theme::kRedAccent.rgba(), card(), "VoidSubmit");
    row->addWidget(cancel);
    row->addWidget(submit);
    col->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, [this] { finish(); });
    // The notice is shown on the anchor and not on the dialog, and the anchor is tracked because
    // the dialog does not own it.
    QPointer<QWidget> screen(anchor);
    connect(submit, &QPushButton::clicked, this, [this, screen] {
        const QString text = reason_->toPlainText().trimmed();
        // A reason of spaces or line breaks only counts as empty, and the dialog stays open for
        // another try.
        if (text.isEmpty()) {
            if (screen) showCustomSnackBar(screen, QStringLiteral("Please enter a reason"), NoticeKind::warning);
            return;
        }
        finish(text);
    });
}

QWidget* VoidReasonDialog::initialFocus() const { return reason_; }

ConfirmVoidDialog::ConfirmVoidDialog(QWidget* anchor) : ModalOverlay(anchor) {
    setObjectName(QStringLiteral("ConfirmVoidDialog"));
    auto* col = new QVBoxLayout(card());
    col->setContentsMargins(24, 20, 24, 14);
    col->addWidget(titleLabel(QStringLiteral("Confirm Void"), card()));
    auto* text =
        plain(QStringLiteral("This will end the process. You cannot proceed to Workdone or Delivered afterward."), card());
    text->setWordWrap(true);
    col->addWidget(text);
    auto* row = new QHBoxLayout;
    row->addStretch();
    back_ = flatButton(QStringLiteral("Back"), card(), "ConfirmVoidBack");
    auto* confirm = filledButton(QStringLiteral("Confirm Void"), theme::kRedAccent.rgba(), card(), "ConfirmVoidYes");
    row->addWidget(back_);
    row->addWidget(confirm);
    col->addLayout(row);
    // Both buttons pass a value, so backing out here gives an explicit false and not an empty
    // result.
    connect(back_, &QPushButton::clicked, this, [this] { finish(false); });
    connect(confirm, &QPushButton::clicked, this, [this] { finish(true); });
}

// With the focus on Back, a Space pressed straight away backs out and does not void.
QWidget* ConfirmVoidDialog::initialFocus() const { return back_; }

void DeliveredQtyDialog::setClockForTesting(std::function<qint64()> clock) { gClock = std::move(clock); }

// The field starts with the whole pending quantity. validateDeliverNow lowers larger values while
// the user types, and submit checks the value again before it goes out. Since setup is moved from,
// the body must read setup_.
DeliveredQtyDialog::DeliveredQtyDialog(QWidget* anchor, Setup setup) : ModalOverlay(anchor), setup_(std::move(setup)) {
    setObjectName(QStringLiteral("DeliveredQtyDialog"));
    auto* col = new QVBoxLayout(card());
    col->setContentsMargins(24, 20, 24, 14);
    auto* top = new QHBoxLayout;
    top->addWidget(plain(QStringLiteral("📦"), card()));
    top->addWidget(titleLabel(QStringLiteral("Update Delivered Quantity"), card()), 1);
    close_ = new QToolButton(card());
    close_->setObjectName(QStringLiteral("QtyClose"));
    close_->setText(QStringLiteral("✕"));
    close_->setToolTip(QStringLiteral("Close"));
    close_->setAutoRaise(true);
    top->addWidget(close_);
    col->addLayout(top);
    auto* box = new QFrame(card());
    box->setObjectName(QStringLiteral("QtyBox"));
    box->setStyleSheet(theme::css("#QtyBox{background:@fieldFill;border-radius:10px;}"));
    auto* boxCol = new QVBoxLayout(box);
    for (const QString& line : setup_.infoLines) boxCol->addWidget(plain(line, box));
    auto* pending = plain(QStringLiteral("Pending Qty: ") + QString::number(setup_.pending), box, "QtyPending");
    QFont bold = pending->font();
    bold.setBold(true);
    pending->setFont(bold);
    boxCol->addWidget(pending);
    col->addWidget(box);
    col->addWidget(plain(QStringLiteral("Deliver now (pending qty)"), card()));
    field_ = new QLineEdit(QString::number(setup_.pending), card());
    field_->setObjectName(QStringLiteral("QtyField"));
    field_->setMaxLength(6);
    // An empty text also satisfies the pattern. That matters for Enter, because returnPressed is
    // emitted only for acceptable text, and so an empty field still reaches submit and its notice.
    field_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field_));
    field_->addAction(QIcon(), QLineEdit::LeadingPosition)->setText(QStringLiteral("🚚"));
    col->addWidget(field_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    cancel_ = flatButton(QStringLiteral("Cancel"), card(), "QtyCancel");
    update_ = filledButton(QStringLiteral("Update"), theme::kPrimary.rgba(), card(), "QtyUpdate");
    row->addWidget(cancel_);
    row->addWidget(update_);
    col->addLayout(row);
    connect(close_, &QToolButton::clicked, this, [this] { finish(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { finish(); });
    connect(update_, &QPushButton::clicked, this, [this] { startDetached(submit()); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { startDetached(submit()); });
    // Connected after the field got its first text, so filling it in does not run the check.
    connect(field_, &QLineEdit::textChanged, this, [this] { validateDeliverNow(field_->text()); });
    field_->installEventFilter(this);
    // Disabling the button alone would not stop Enter in the field, so submit tests busyAtStart as
    // well. The close button stays usable.
    if (setup_.busyAtStart) {
        cancel_->setEnabled(false);
        update_->setEnabled(false);
        update_->setText(QStringLiteral("…"));
    }
}

QWidget* DeliveredQtyDialog::initialFocus() const { return field_; }

bool DeliveredQtyDialog::eventFilter(QObject* obj, QEvent* ev) {
    // Entering the field selects its whole text.
    if (obj == field_ && (ev->type() == QEvent::FocusIn || ev->type() == QEvent::MouseButtonRelease))
        QTimer::singleShot(0, field_, [f = field_] { f->selectAll(); });
    return ModalOverlay::eventFilter(obj, ev);
}

// Brings a too large number down to the pending quantity: with 40 pending, typing 45 puts 40 back
// and warns. Blank text counts as 0 and is left alone, so the field can be cleared before typing a
// new number.
void DeliveredQtyDialog::validateDeliverNow(const QString& text) {
    if (correcting_) return;
    const qint64 value = text.trimmed().isEmpty() ? 0 : text.trimmed().toLongLong();
    if (value <= setup_.pending) return;
    // setText emits textChanged at once and re-enters this method; the flag makes that inner call
    // return.
    correcting_ = true;
    field_->setText(QString::number(setup_.pending));
    field_->setCursorPosition(field_->text().size());
    correcting_ = false;
    const qint64 t = now();
    // Limits the warnings while someone keeps typing. After one at 1000 ms, another attempt at
    // 2200 is corrected silently and one at 2201 warns again. The time moves only when a notice is
    // shown.
    if (!warnedAt_ || t - *warnedAt_ > 1200) {
        warnedAt_ = t;
        showCustomSnackBar(this,
                           QStringLiteral("Deliver now cannot be greater than pending qty (") +
                               QString::number(setup_.pending) + QStringLiteral(")."),
                           NoticeKind::warning);
    }
}

// Puts the dialog into or out of its sending state. The field itself stays editable, which does
// not affect the running request because submit has already read the value.
void DeliveredQtyDialog::setSubmitting(bool on) {
    submitting_ = on;
    close_->setEnabled(!on);
    cancel_->setEnabled(!on);
    BusyAction::show(update_, on, true, QString());
    update_->setText(on ? BusyAction::kBusyText : QStringLiteral("Update"));
}

QCoro::Task<> DeliveredQtyDialog::submit() {
    // Stops a second request when Enter is pressed again during the first, and does nothing when
    // no submit function was given.
    if (submitting_ || setup_.busyAtStart || !setup_.submit) co_return;
    bool ok = false;
    const qint64 value = field_->text().trimmed().toLongLong(&ok);
    // Blank text fails the conversion and "0" passes it, so both tests are needed to turn away an
    // empty or zero delivery.
    if (!ok || value <= 0) {
        showCustomSnackBar(this, QStringLiteral("Enter a valid qty to deliver."), NoticeKind::help);
        co_return;
    }
    if (value > setup_.pending) {
        showCustomSnackBar(this,
                           QStringLiteral("Cannot deliver more than pending qty (") + QString::number(setup_.pending) +
                               QStringLiteral(")."),
                           NoticeKind::warning);
        co_return;
    }
    // The dialog can be destroyed while the request runs, so this pointer has to be taken before
    // the wait and tested before any member is touched.
    QPointer<DeliveredQtyDialog> self(this);
    setSubmitting(true);
    co_await setup_.submit(value);
    if (!self) co_return;
    // The dialog may have been closed by other means during the wait, and finish must not run a
    // second time. No outcome of the request is read here: the dialog closes either way. The call
    // after it still uses members, so finish has to leave the object alive.
    if (!isClosed()) finish();
    setSubmitting(false);
}

}  // namespace app::detailkit
