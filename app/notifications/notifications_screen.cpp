#include "notifications/notifications_screen.h"

#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "session/notification_badge_provider.h"
#include "shell/write_check.h"
#include "shell/api_client.h"
#include "shell/app_globals.h"
#include "shell/detached_task.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "shell/theme.h"
#include "ui/busy_view.h"
#include "ui/gradient_bar.h"
#include "shell/routes.h"
#include "shell/safe_net.h"

namespace app {

namespace {
std::chrono::milliseconds gListLimit = std::chrono::seconds(15);
std::chrono::milliseconds gMarkLimit = std::chrono::seconds(12);

// A marked notice: true, or "success" or "already_read" in any case.
const SuccessTest kMarkedRead{true, {QStringLiteral("success"), QStringLiteral("already_read")}, false, true};

bool isSuccess(const RawJson& status, bool alreadyReadToo) {
    return alreadyReadToo ? kMarkedRead(status) : success::kTrueOrSuccessAnyCase(status);
}

QString glyphFor(const QString& icon) {
    if (icon == QLatin1String("shopping_bag")) return QStringLiteral("🛍");
    if (icon == QLatin1String("check_circle")) return QStringLiteral("✔");
    if (icon == QLatin1String("cancel")) return QStringLiteral("✖");
    if (icon == QLatin1String("currency_rupee")) return QStringLiteral("₹");
    return QStringLiteral("🔔");
}

QColor tint(const QColor& c, double alpha) {
    QColor t = c;
    t.setAlphaF(alpha);
    return t;
}

// A plain-text label cut to a number of lines with an ellipsis.
class ElidedLabel : public QLabel {
public:
    ElidedLabel(const QString& text, int maxLines, QWidget* parent) : QLabel(parent), full_(text), lines_(maxLines) {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(full_);
    }
    const QString& fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        const QString cut = elideToLines(full_, font(), std::max(40, width()), lines_);
        if (cut != text()) setText(cut);
    }

private:
    QString full_;
    int lines_;
};

// One notification as a card; a click anywhere on it taps it, and so do
// Return, Enter and Space while it has the focus (Tab reaches each row). A tap
// is a press and its release on the card: a release whose press went elsewhere
// does nothing, and a double click taps once.
class NotificationRow : public QFrame {
public:
    NotificationRow(std::function<void()> onTap, std::function<void()> onFocus, QWidget* parent)
        : QFrame(parent), onTap_(std::move(onTap)), onFocus_(std::move(onFocus)) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    QVBoxLayout* side = nullptr;  // the time, then the chevron or the busy mark
    QLabel* time = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && !e->isAutoRepeat() &&
            (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && onTap_) {
            onTap_();
            return;
        }
        QFrame::keyPressEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override {
        QFrame::mousePressEvent(e);
        pressed_ = e->button() == Qt::LeftButton;
    }
    void focusInEvent(QFocusEvent* e) override {
        QFrame::focusInEvent(e);
        if (onFocus_) onFocus_();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        QFrame::mouseReleaseEvent(e);
        const bool tap = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
        pressed_ = false;
        if (tap && onTap_) onTap_();
    }

private:
    std::function<void()> onTap_;
    std::function<void()> onFocus_;
    bool pressed_ = false;
};

// Whether two records show the same: a card made for one shows the other.
bool sameRecord(const RawJson& a, const RawJson& b) { return a.toJson() == b.toJson(); }

}  // namespace

void NotificationsScreenState::setLimitsForTesting(std::chrono::milliseconds list, std::chrono::milliseconds markRead) {
    gListLimit = list;
    gMarkLimit = markRead;
}

NotificationsScreenState::NotificationsScreenState(UserContext context, NotificationsScreen* screen)
    : QObject(screen), ctx_(std::move(context)), screen_(screen) {}

QString NotificationsScreenState::textOf(const RawJson& n, QStringView key) { return n.value(key).text(); }

std::optional<QString> NotificationsScreenState::kindOf(const RawJson& n) {
    for (const QStringView key : {u"noti_type", u"type"}) {
        const RawJson v = n.value(key);
        if (!v.isNone()) return v.text();
    }
    return std::nullopt;
}

QString NotificationsScreenState::_formatTimestamp(const RawJson& createdAt) {
    return _formatTimestamp(createdAt, QDateTime::currentDateTime());
}

QString NotificationsScreenState::_formatTimestamp(const RawJson& v, const QDateTime& now) {
    constexpr double kMaxMs = 8.64e15;  // the range of a date-time
    QDateTime dt;
    auto fromMs = [&dt](double ms) {
        if (std::abs(ms) <= kMaxMs) dt = QDateTime::fromMSecsSinceEpoch(qint64(ms));
    };
    if (v.isNone()) return {};
    const double number = v.isNumber() ? v.text().toDouble() : 0;
    if (v.isNumber() && std::floor(number) == number && std::isfinite(number)) {
        fromMs(number);  // a whole number is always milliseconds
    } else {
        const QString text = v.text().trimmed();
        QString iso = text;
        const int blank = iso.indexOf(QLatin1Char(' '));
        if (blank > 0) iso[blank] = QLatin1Char('T');
        dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(iso, Qt::ISODate);
            if (d.isValid()) dt = d.startOfDay();
        }
        if (!dt.isValid()) {
            static const QRegularExpression digits(QStringLiteral("^\\d{10,13}$"));
            if (digits.match(text).hasMatch()) {
                const double n = text.toDouble();
                fromMs(text.size() == 13 ? n : n * 1000.0);
            }
        }
    }
    if (!dt.isValid()) return {};
    const QDateTime local = dt.toLocalTime();
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    if (local.date() == now.toLocalTime().date()) return english.toString(local, QStringLiteral("hh:mm AP"));
    return english.toString(local, QStringLiteral("dd MMM, hh:mm AP"));
}

QString NotificationsScreenState::_typeIcon(const std::optional<QString>& kind) {
    const QString k = kind.value_or(QString()).toLower();
    if (k == QLatin1String("new_booking") || k == QLatin1String("booking")) return QStringLiteral("shopping_bag");
    if (k == QLatin1String("approved") || k == QLatin1String("accepted")) return QStringLiteral("check_circle");
    if (k == QLatin1String("rejected") || k == QLatin1String("cancelled")) return QStringLiteral("cancel");
    if (k == QLatin1String("payment")) return QStringLiteral("currency_rupee");
    return QStringLiteral("notifications");
}

QColor NotificationsScreenState::_typeColor(const std::optional<QString>& kind) {
    const QString icon = _typeIcon(kind);
    if (icon == QLatin1String("shopping_bag")) return theme::kTealMid;    // teal
    if (icon == QLatin1String("check_circle")) return theme::kSuccess;    // green
    if (icon == QLatin1String("cancel")) return theme::kRedAccent;          // red accent
    if (icon == QLatin1String("currency_rupee")) return theme::kAmber;  // orange
    return theme::kSlate;                                               // blue grey
}

QString NotificationsScreenState::kindChip(const QString& kind) {
    return kind.toUpper().replace(QLatin1Char('_'), QLatin1Char(' '));
}

QCoro::Task<> NotificationsScreenState::fetchNotifications() {
    if (!screen_) co_return;
    QPointer<NotificationsScreenState> self(this);
    const int generation = ++generation_;
    loading_ = true;
    emit changed();
    // Built before the co_await: GCC 12 mishandles such temporaries inside one. The whole unread
    // list comes in one answer: a shop that never opened it may have a hundred thousand.
    const FormFields fields = listFields(ctx_.branchCode);
    const ApiResult r =
        co_await ApiClient::instance().postRead(kListPath, fields, gListLimit, ApiClient::kListMaxAnswer);
    if (!self || generation != generation_) co_return;  // closed, or a newer load decides
    QString failure;
    QString shown;  // what the screen says when the list could not be read
    if (!r.answered()) {
        failure = r.errorText;
        shown = SafeNet::friendlyNetworkMessage(r, FailureProfile::standardList());
    } else if (r.status != 200) {
        failure = QStringLiteral("HTTP ") + QString::number(r.status);
        shown = SafeNet::kNotRespondingText;
    } else {
        // Read off the UI thread; a newer load meanwhile drops what it gives.
        QFuture<ListRead> reading = QtConcurrent::run([body = r.body] { return readAnswer(body); });
        ListRead read = co_await reading;
        if (!self || generation != generation_) co_return;
        if (read.read) {
            notifications_ = std::move(read.rows);
        } else {
            failure = read.failure;
            shown = SafeNet::kInvalidAnswerText;
        }
    }
    if (!failure.isEmpty()) qDebug().noquote() << QStringLiteral("Fetch notifications error: ") + failure;
    // A list that could not be read is never "all caught up": the screen says why, and a list read
    // before stays as it was.
    error_ = shown;
    if (!shown.isEmpty() && !notifications_.isEmpty() && screen_) showCustomSnackBar(screen_, shown, NoticeKind::failure);
    if (screen_) loading_ = false;
    emit changed();
}

NotificationsScreenState::ListRead NotificationsScreenState::readAnswer(const QByteArray& body) {
    ListRead out;
    const auto doc = JsonValue::parse(body);
    const RawJson answer = doc ? RawJson(*doc) : RawJson();
    if (!answer.isObject()) {
        out.failure = QStringLiteral("the answer is not a JSON object");
        return out;
    }
    out.read = true;
    if (!isSuccess(answer.value(u"status"), false)) return out;  // none unread
    const RawJson list = answer.value(u"notifications");
    if (list.isNone()) return out;
    if (!list.isArray()) {
        out.read = false;
        out.failure = QStringLiteral("notifications is not a list");
        return out;
    }
    for (const RawJson& v : list.elements()) out.rows.append(v);
    return out;
}

FormFields NotificationsScreenState::listFields(const QString& branchCode) {
    return {{QStringLiteral("receiver_type"), QStringLiteral("shop")},
            {QStringLiteral("receiver_id"), branchCode},
            {QStringLiteral("mark_read"), QStringLiteral("0")}};
}

namespace {

// Whether a mark-read's answer says it is marked.
bool markedIn(const ApiResult& r) {
    if (!r.answered()) {
        qDebug().noquote() << QStringLiteral("Mark read error: ") + r.errorText;
        return false;
    }
    if (r.status != 200) return false;
    const auto doc = JsonValue::parse(r.body);
    if (!doc || !doc->isObject()) {
        qDebug().noquote() << QStringLiteral("Mark read error: the answer is not a JSON object");
        return false;
    }
    return isSuccess(RawJson(*doc).value(u"status"), true);
}

}  // namespace

QCoro::Task<std::optional<bool>> NotificationsScreenState::markedRead(FormFields listFields, QString notifId) {
    // The whole unread list, as the screen reads it: with the list's cap, parsed off the UI thread.
    const ApiResult r =
        co_await ApiClient::instance().postRead(kListPath, listFields, gListLimit, ApiClient::kListMaxAnswer);
    if (!r.answered() || r.status != 200) co_return std::nullopt;
    QFuture<std::optional<bool>> reading = QtConcurrent::run([body = r.body, notifId]() -> std::optional<bool> {
        const auto doc = JsonValue::parse(body);
        const RawJson answer = doc ? RawJson(*doc) : RawJson();
        if (!answer.isObject() || !isSuccess(answer.value(u"status"), false)) return std::nullopt;
        const RawJson list = answer.value(u"notifications");
        if (list.isNone()) return true;
        if (!list.isArray()) return std::nullopt;
        for (const RawJson& n : list.elements())
            if (textOf(n, u"notif_id") == notifId) return false;
        return true;
    });
    co_return co_await reading;
}

QCoro::Task<> NotificationsScreenState::openNotification(RawJson n) {
    QPointer<NotificationsScreenState> self(this);
    const QString id = textOf(n, u"notif_id");
    const QString bookingNo = textOf(n, u"booking_no");
    if (!id.isEmpty()) {
        if (marking_.contains(id)) co_return;  // one mark-read per row at a time
        marking_.insert(id);
        emit changed();
        const FormFields fields{{QStringLiteral("receiver_type"), QStringLiteral("shop")},
                                {QStringLiteral("receiver_id"), ctx_.branchCode},
                                {QStringLiteral("notif_id"), id}};
        // The list says a mark by dropping the row, and nothing else: a lost answer is checked
        // quietly by reading the unread list again (a read that listed the row showed it unread),
        // and a tap on the same notification here or on a new list meanwhile waits for it.
        const QPointer<QObject> owner(this);
        const WriteCheck::Post quiet = [](const Notice&) {};
        const QString target = WriteGate::targetOf(QStringLiteral("notification"), {ctx_.branchCode, id});
        WriteGate::Write write;
        write.target = target;
        write.description = QStringLiteral("a notification marked as read");
        write.key = WriteGate::keyOf(fields);
        write.limit = gMarkLimit;
        write.probe = [list = listFields(ctx_.branchCode), id] { return markedRead(list, id); };
        write.send = [fields] { return ApiClient::instance().postForm(kMarkReadPath, fields, gMarkLimit); };
        const WriteGate::Outcome sent = co_await WriteGate::send(owner, quiet, write);
        // A check that could not read the list (its reads past the mark's time all failed) holds
        // nothing back: marked twice, a notification is "already_read", which counts as marked.
        // The next tap on it sends the mark again.
        if (sent.found == WriteFound::Unknown && !sent.unclear) WriteGate::forget(target);
        if (!self || !screen_) co_return;  // closed meanwhile: nothing opens
        marking_.remove(id);
        const bool marked = sent.found ? *sent.found == WriteFound::Saved : markedIn(sent.result);
        if (marked) {
            for (int i = 0; i < notifications_.size(); ++i)
                if (textOf(notifications_[i], u"notif_id") == id) {
                    notifications_.removeAt(i);
                    break;
                }
            emit changed();
        } else if (sent.found) {
            // Not marked, or could not tell: the list read again shows it as the server has it.
            emit changed();
            co_await fetchNotifications();
            if (!self || !screen_) co_return;
        } else {
            emit changed();
        }
        if (marked || sent.found) {
            co_await notificationBadgeProvider().refreshUnreadFromServer();
            if (!self || !screen_) co_return;
        }
    }
    if (bookingNo.isEmpty()) co_return;
    emit bookingOpened(bookingNo);
}

// ---------------------------------------------------------------------------

NotificationsScreen::NotificationsScreen(QString userId, QString branchCode, QString loginType, QString userType,
                                         QWidget* parent)
    : QWidget(parent),
      ctx_{std::move(userId), std::move(branchCode), std::move(loginType), std::move(userType)},
      state_(new NotificationsScreenState(ctx_, this)) {
    setObjectName(QStringLiteral("NotificationsScreen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme::kFieldFill);
    setPalette(pal);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* bar = new GradientBar(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 6, 8, 6);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("BackButton"));
    back->setText(QStringLiteral("←"));
    back->setToolTip(QStringLiteral("Back"));
    back->setAutoRaise(true);
    back->setProperty("look", "barBack");
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this)) nav->pop();
    });
    row->addWidget(back);
    auto* title = new QLabel(QStringLiteral("Notifications"), bar);
    title->setProperty("look", "barTitle");
    row->addWidget(title, 1);
    auto* refresh = new QToolButton(bar);
    refresh->setObjectName(QStringLiteral("RefreshButton"));
    refresh->setText(QStringLiteral("⟳"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setAutoRaise(true);
    refresh->setProperty("look", "barAction");
    connect(refresh, &QToolButton::clicked, state_, [this] { startDetached(state_->fetchNotifications()); });
    row->addWidget(refresh);
    outer->addWidget(bar);

    pages_ = new QStackedWidget(this);
    pages_->addWidget(busyView(pages_, 160, QStringLiteral("NotificationsLoading")));

    auto* emptyPage = new QWidget(pages_);
    emptyPage->setObjectName(QStringLiteral("NotificationsEmpty"));
    emptyPage->setFocusPolicy(Qt::ClickFocus);  // the focus rests here when the last row is opened
    auto* ec = new QVBoxLayout(emptyPage);
    ec->addStretch();
    auto* bellOff = new QLabel(QStringLiteral("🔕"), emptyPage);
    bellOff->setFixedSize(88, 88);
    bellOff->setAlignment(Qt::AlignCenter);
    bellOff->setObjectName(QStringLiteral("NoNotificationsBell"));
    ec->addWidget(bellOff, 0, Qt::AlignHCenter);
    auto* emptyTitle = new QLabel(QStringLiteral("No notifications"), emptyPage);
    emptyTitle->setObjectName(QStringLiteral("NoNotificationsTitle"));
    ec->addWidget(emptyTitle, 0, Qt::AlignHCenter);
    ec->addWidget(new QLabel(QStringLiteral("You’re all caught up! Pull down to refresh."), emptyPage), 0, Qt::AlignHCenter);
    ec->addStretch();
    pages_->addWidget(emptyPage);

    // A list that could not be read: why, and a way to read it again.
    auto* errorPage = new QWidget(pages_);
    errorPage->setObjectName(QStringLiteral("NotificationsError"));
    auto* errorColumn = new QVBoxLayout(errorPage);
    errorColumn->addStretch();
    errorText_ = new QLabel(errorPage);
    errorText_->setObjectName(QStringLiteral("NotificationsErrorText"));
    errorText_->setTextFormat(Qt::PlainText);
    errorText_->setWordWrap(true);
    errorText_->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(errorText_);
    auto* retry = new QPushButton(QStringLiteral("↻  Retry"), errorPage);
    retry->setObjectName(QStringLiteral("NotificationsRetry"));
    connect(retry, &QPushButton::clicked, state_, [this] { startDetached(state_->fetchNotifications()); });
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    errorColumn->addStretch();

    auto* scroll = new QScrollArea(pages_);
    scroll->setObjectName(QStringLiteral("NotificationsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    listHolder_ = new QWidget(scroll);
    listHolder_->setObjectName(QStringLiteral("NotificationsList"));
    listLayout_ = new QVBoxLayout(listHolder_);
    listLayout_->setContentsMargins(12, 12, 12, 12);
    listLayout_->setSpacing(8);
    listLayout_->addStretch();  // under the cards and the count
    scroll->setWidget(listHolder_);
    scroll_ = scroll;
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fillSoon(); });
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { fillSoon(); });
    pages_->addWidget(scroll);
    pages_->addWidget(errorPage);
    outer->addWidget(pages_, 1);

    connect(state_, &NotificationsScreenState::changed, this, &NotificationsScreen::render);
    connect(state_, &NotificationsScreenState::bookingOpened, this, [this](const QString& bookingNo) {
        if (Navigator* nav = Navigator::of(this)) nav->push(makeBookingDetail(ctx_, bookingNo));
    });
    render();
    startDetached(state_->fetchNotifications());
}

void NotificationsScreen::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F5) {  // the desktop's pull-to-refresh
        startDetached(state_->fetchNotifications());
        return;
    }
    QWidget::keyPressEvent(e);
}

QWidget* NotificationsScreen::buildRow(const RawJson& n) {
    const auto kind = NotificationsScreenState::kindOf(n);
    const QColor colour = NotificationsScreenState::_typeColor(kind);
    const QString icon = NotificationsScreenState::_typeIcon(kind);
    const QString id = NotificationsScreenState::textOf(n, u"notif_id");
    auto* row = new NotificationRow([this, n] { startDetached(state_->openNotification(n)); }, [this] { fillSoon(); },
                                    listHolder_);
    row->setObjectName(QStringLiteral("NotificationRow"));
    // The time column's stretch would make the card grow with the list: a card
    // is as tall as its lines, and the list's own stretch takes the rest.
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    row->setProperty("notifId", id);
    row->setStyleSheet(QStringLiteral("#NotificationRow{background:white;border-radius:12px;border-left:4px solid %1;}")
                           .arg(colour.name()));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(12);
    auto* badge = new QLabel(glyphFor(icon), row);
    badge->setObjectName(QStringLiteral("KindIcon"));
    badge->setProperty("icon", icon);
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:20px;font-size:18px;")
                             .arg(tint(colour, 0.15).name(QColor::HexArgb), colour.name()));
    h->addWidget(badge, 0, Qt::AlignTop);

    auto* col = new QVBoxLayout;
    col->setSpacing(4);
    auto* title = new ElidedLabel(NotificationsScreenState::textOf(n, u"title"), 2, row);
    title->setObjectName(QStringLiteral("NotificationTitle"));
    col->addWidget(title);
    const QString body = NotificationsScreenState::textOf(n, u"body");
    if (!body.isEmpty()) {
        auto* text = new ElidedLabel(body, 3, row);
        text->setObjectName(QStringLiteral("NotificationBody"));
        col->addWidget(text);
    }
    auto* chips = new QHBoxLayout;
    const QString bookingNo = NotificationsScreenState::textOf(n, u"booking_no");
    auto chip = [&](const QString& text, const QColor& c, const QString& name) {
        auto* l = new QLabel(text, row);
        l->setObjectName(name);
        l->setTextFormat(Qt::PlainText);
        // A radius above half the chip's one line of height would draw square corners.
        l->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:8px;padding:2px 8px;font-size:11px;")
                             .arg(tint(c, 0.12).name(QColor::HexArgb), c.name()));
        chips->addWidget(l);
    };
    if (!bookingNo.isEmpty()) chip(QStringLiteral("Booking: ") + bookingNo, theme::kPrimary, QStringLiteral("BookingChip"));
    if (kind) chip(glyphFor(icon) + QLatin1Char(' ') + NotificationsScreenState::kindChip(*kind), colour, QStringLiteral("KindChip"));
    chips->addStretch();
    col->addLayout(chips);
    col->addStretch();  // a card as tall as its badge keeps its lines at the top
    h->addLayout(col, 1);

    auto* right = new QVBoxLayout;
    auto* time = new QLabel(NotificationsScreenState::_formatTimestamp(n.value(u"created_at")), row);
    time->setObjectName(QStringLiteral("NotificationTime"));
    time->setTextFormat(Qt::PlainText);
    right->addWidget(time, 0, Qt::AlignRight);
    right->addStretch();
    h->addLayout(right);
    row->side = right;
    row->time = time;
    showMarking(row);
    return row;
}

void NotificationsScreen::showMarking(QWidget* card) {
    auto* row = static_cast<NotificationRow*>(card);
    const bool marking = state_->isMarking(row->property("notifId").toString());
    const QString name = marking ? QStringLiteral("MarkingProgress") : QStringLiteral("Chevron");
    QWidget* shown = row->side->count() > 2 ? row->side->itemAt(1)->widget() : nullptr;
    if (shown && shown->objectName() == name) return;
    if (shown) {
        row->side->removeWidget(shown);
        delete shown;
    }
    QWidget* mark = nullptr;
    if (marking) {
        auto* progress = new QProgressBar(row);
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedSize(22, 8);
        mark = progress;
    } else {
        mark = new QLabel(QStringLiteral("›"), row);
    }
    mark->setObjectName(name);
    row->side->insertWidget(1, mark, 0, Qt::AlignRight);
    mark->show();
}

void NotificationsScreen::render() {
    if (state_->loading()) {
        pages_->setCurrentIndex(0);
        return;
    }
    // A row that holds the focus (opened from the keyboard) may be removed: the focus goes on to the
    // same row if it stays, else the one now in its place (the previous one after the last), else
    // the empty list, so it never stays on a card about to go.
    const QWidget* focus = QApplication::focusWidget();
    int focusedAt = -1;
    for (int i = 0; i < rows_.size() && focus; ++i)
        if (rows_[i] == focus || rows_[i]->isAncestorOf(focus)) focusedAt = i;
    const QVariant focusedId = focusedAt >= 0 ? rows_[focusedAt]->property("notifId") : QVariant();
    const QList<RawJson>& all = state_->notifications();
    // A card is a dozen widgets: a list of many thousands shows its first cards and says how many
    // there are; each one opened makes room for the next. The cards still showing the same
    // notifications in the same order stay (a mark that starts or ends, a notification marked
    // read, a reload of the same list); the others go.
    wanted_ = std::min<int>(int(all.size()), NotificationsScreenState::kShownCards);
    QList<QWidget*> kept;
    QList<RawJson> keptRecords;
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        const qsizetype next = kept.size();
        if (next < wanted_ && sameRecord(rowRecords_[i], all[next])) {
            kept << rows_[i];
            keptRecords << all[next];
            continue;
        }
        listLayout_->removeWidget(rows_[i]);
        rows_[i]->hide();
        rows_[i]->deleteLater();
    }
    rows_ = kept;
    rowRecords_ = keptRecords;
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        showMarking(rows_[i]);
        static_cast<NotificationRow*>(rows_[i])->time->setText(
            NotificationsScreenState::_formatTimestamp(rowRecords_[i].value(u"created_at")));
    }
    if (all.isEmpty()) {
        if (more_) more_->deleteLater();
        errorText_->setText(state_->error());
        pages_->setCurrentIndex(state_->error().isEmpty() ? 1 : 3);
        if (focusedAt >= 0) {
            QWidget* page = pages_->currentWidget();
            auto* retry = page->findChild<QPushButton*>();
            (retry ? retry : page)->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    // The first cards now, the rest as the list nears its end in view.
    while (rows_.size() < std::min(wanted_, kFirstCards)) {
        const RawJson& n = all[rows_.size()];
        QWidget* row = buildRow(n);
        listLayout_->insertWidget(int(rows_.size()), row);
        rows_ << row;
        rowRecords_ << n;
    }
    if (wanted_ < all.size()) {
        const QLocale english(QLocale::English, QLocale::India);
        const QString text = QStringLiteral("Showing %1 of %2 unread notifications.")
                                 .arg(english.toString(wanted_), english.toString(qsizetype(all.size())));
        if (!more_) {
            auto* more = new QLabel(listHolder_);
            more->setObjectName(QStringLiteral("NotificationsMore"));
            more->setAlignment(Qt::AlignCenter);
            more_ = more;
            listLayout_->insertWidget(listLayout_->count() - 1, more);  // before the closing stretch
        }
        more_->setText(text);
    } else if (more_) {
        listLayout_->removeWidget(more_);
        more_->deleteLater();
        more_ = nullptr;
    }
    pages_->setCurrentIndex(2);
    if (focusedAt >= 0) {
        QWidget* next = rows_[std::min<int>(focusedAt, int(rows_.size()) - 1)];
        for (QWidget* r : rows_)
            if (r->property("notifId") == focusedId) next = r;
        next->show();  // the layout shows a new card only on the next turn: too late for the focus
        next->setFocus(Qt::OtherFocusReason);
    }
    fillSoon();
}

void NotificationsScreen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    fillSoon();
}

void NotificationsScreen::fillSoon() {
    if (fillQueued_) return;
    fillQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        fillQueued_ = false;
        fill();
    });
}

void NotificationsScreen::fill() {
    const QList<RawJson>& all = state_->notifications();
    if (state_->loading() || rows_.size() >= std::min<qsizetype>(wanted_, all.size()) || !scroll_->isVisible()) return;
    // The cards made last turn placed first, so that the scroll range counts them.
    listLayout_->activate();
    const QScrollBar* bar = scroll_->verticalScrollBar();
    const bool nearEnd = bar->maximum() - bar->value() < scroll_->viewport()->height();
    bool focusNearEnd = false;
    for (qsizetype i = std::max<qsizetype>(0, rows_.size() - 2); i < rows_.size(); ++i) focusNearEnd |= rows_[i]->hasFocus();
    if (!nearEnd && !focusNearEnd) return;
    const qsizetype until = std::min<qsizetype>(wanted_, rows_.size() + kCardsPerTurn);
    while (rows_.size() < until) {
        const RawJson& n = all[rows_.size()];
        QWidget* row = buildRow(n);
        listLayout_->insertWidget(int(rows_.size()), row);
        rows_ << row;
        rowRecords_ << n;
    }
    fillSoon();
}

}  // namespace app
