/*
 * Builds the dashboard's small dialogs: the exit question, the star rating, a broadcast message,
 * the share sheet and the permission notice. The constructors only lay out widgets and connect
 * buttons; showing a dialog and acting on its answer is left to the caller. The answer travels as
 * the QDialog result: 0 for reject, Escape or closing the window, 1 for accept, and 2 where a
 * dialog offers a further choice. Two local helpers give the labels and push buttons a common
 * look.
 */
#include "menus/dashboard_dialogs.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>


namespace app {

namespace {
// Plain text format keeps Qt from reading a title or message as rich text: a message holding
// <b>Hi</b> shows these characters as they are. Word wrap lets long texts grow downwards instead
// of widening the dialog.
QLabel* plainLabel(const QString& text, QWidget* parent, const QString& style = {}) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

QPushButton* button(const QString& text, QWidget* parent, const QString& colour) {
    auto* b = new QPushButton(text, parent);
    // The label doubles as the object name, so changing a button's text also changes the name by
    // which findChild finds it.
    b->setObjectName(text);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;padding:8px 16px;font-weight:600;}").arg(colour));
    return b;
}
}  // namespace

ExitQuestionDialog::ExitQuestionDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ExitQuestionDialog"));
    setWindowTitle(kTitle);
    auto* col = new QVBoxLayout(this);
    col->addWidget(plainLabel(kTitle, this, QStringLiteral("font-weight:bold;font-size:16px;")));
    col->addWidget(plainLabel(QStringLiteral("Do you really want to exit?"), this));
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* no = button(QStringLiteral("No"), this, theme::kDarkGrey.name());
    auto* yes = button(QStringLiteral("Yes"), this, theme::kCrimson.name());
    connect(no, &QPushButton::clicked, this, &QDialog::reject);
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(no);
    row->addWidget(yes);
    col->addLayout(row);
}

// The caller reads stars() after the dialog has closed. The number counts only with an accepted
// result, since stars_ follows the clicks and keeps its last value after "Not now" or Escape too.
StarRatingDialog::StarRatingDialog(const QString& title, const QString& message, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("StarRatingDialog"));
    setWindowTitle(title);
    auto* col = new QVBoxLayout(this);
    auto* t = plainLabel(title, this, QStringLiteral("font-weight:bold;font-size:18px;"));
    t->setObjectName(QStringLiteral("StarTitle"));
    t->setAlignment(Qt::AlignCenter);
    col->addWidget(t);
    auto* m = plainLabel(message, this);
    m->setObjectName(QStringLiteral("StarMessage"));
    m->setAlignment(Qt::AlignCenter);
    col->addWidget(m);
    auto* stars = new QHBoxLayout;
    stars->addStretch();
    for (int n = 1; n <= 5; ++n) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("Star%1").arg(n));
        b->setAutoRaise(true);
        // n is captured by value, so a button keeps its own number after the loop has moved on. A
        // reference would dangle once the loop ends.
        connect(b, &QToolButton::clicked, this, [this, n] { choose(n); });
        starButtons_ << b;
        stars->addWidget(b);
    }
    stars->addStretch();
    col->addLayout(stars);
    choice_ = plainLabel(QString(), this);
    choice_->setObjectName(QStringLiteral("StarChoice"));
    choice_->setAlignment(Qt::AlignCenter);
    col->addWidget(choice_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    notNow_ = button(QStringLiteral("Not now"), this, theme::kMuted.name());
    submit_ = button(QStringLiteral("Submit"), this, theme::kAction.name());
    // Result 2 tells "Not now" apart from closing the window, which gives 0. QDialog emits neither
    // accepted nor rejected for it, only finished, so the caller has to look at the result number.
    connect(notNow_, &QPushButton::clicked, this, [this] { done(2); });
    connect(submit_, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(notNow_);
    row->addWidget(submit_);
    col->addLayout(row);
    // Draws the starting choice. It has to come last, because choose() fills the star buttons and
    // writes to choice_, which must exist by then.
    choose(5);
}

// Stores the choice and redraws the whole row, so going down from a higher number empties the
// stars above it. With choose(3) the buttons at index 0 to 2 are filled, those at 3 and 4 become
// outlines, and the label reads "3/5".
void StarRatingDialog::choose(int stars) {
    stars_ = stars;
    for (int i = 0; i < starButtons_.size(); ++i) {
        const bool filled = stars_ >= i + 1;
        starButtons_[i]->setText(filled ? QStringLiteral("★") : QStringLiteral("☆"));
        starButtons_[i]->setStyleSheet(QStringLiteral("QToolButton{font-size:30px;border:none;color:%1;}")
                                           .arg(filled ? theme::kGold.name() : theme::kMuted.name()));
    }
    choice_->setText(choiceText());
}

QString StarRatingDialog::choiceText() const { return QString::number(stars_) + QStringLiteral("/5"); }

BroadcastDialog::BroadcastDialog(const QString& title, const QString& message, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("BroadcastDialog"));
    setWindowTitle(title);
    auto* col = new QVBoxLayout(this);
    auto* t = plainLabel(title, this, QStringLiteral("font-weight:bold;font-size:17px;"));
    t->setObjectName(QStringLiteral("BroadcastDialogTitle"));
    col->addWidget(t);
    auto* scroll = new QScrollArea(this);
    // Lets the label take the width of the view, so that its text wraps there and a long message
    // scrolls downwards. Without it the label would keep its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = plainLabel(message, scroll);
    body->setObjectName(QStringLiteral("BroadcastDialogMessage"));
    body->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // The scroll area takes ownership of the label here and deletes it with itself.
    scroll->setWidget(body);
    col->addWidget(scroll, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* close = button(QStringLiteral("Close"), this, theme::kPrimary.name());
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(close);
    col->addLayout(row);
    resize(420, 320);
}

// The result is one of the Entry values. ProgramEntry equals QDialog::Accepted and BookingAppEntry
// is 2, so testing for accepted alone would miss the second invitation.
ShareAppSheet::ShareAppSheet(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ShareAppSheet"));
    setWindowTitle(QStringLiteral("Share Quenby's Sorvel Mirado App"));
    auto* col = new QVBoxLayout(this);
    auto* handle = new QWidget(this);
    handle->setFixedSize(48, 5);
    handle->setObjectName(QStringLiteral("ShareHandle"));
    col->addWidget(handle, 0, Qt::AlignHCenter);
    auto* top = new QHBoxLayout;
    auto* title = plainLabel(QStringLiteral("Share Quenby's Sorvel Mirado App"), this,
                             QStringLiteral("color:white;font-weight:bold;font-size:17px;"));
    title->setObjectName(QStringLiteral("ShareTitle"));
    top->addWidget(title, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("ShareClose"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    // Reject gives result 0, the same as Entry::None, so the cross and Escape both mean that
    // nothing was chosen.
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    top->addWidget(close);
    col->addLayout(top);

    // shareTile: an icon on a tinted square, a title, a subtitle and a chevron.
    auto shareTile = [this, col](const QString& icon, const QString& colour, const QString& title, const QString& subtitle,
                                 int entry) {
        auto* tile = new QPushButton(this);
        tile->setObjectName(title);
        tile->setCursor(Qt::PointingHandCursor);
        // A push button takes its size hint from its own text, which is empty here, and not from
        // the layout placed inside it. The fixed minimum makes room for the 40 pixel badge and the
        // two lines of text.
        tile->setMinimumHeight(64);
        tile->setStyleSheet(QStringLiteral("QPushButton{background:white;border-radius:14px;text-align:left;}"));
        auto* row = new QHBoxLayout(tile);
        auto* badge = plainLabel(icon, tile, QStringLiteral("background:%1;color:white;border-radius:8px;font-size:18px;").arg(colour));
        badge->setFixedSize(40, 40);
        badge->setAlignment(Qt::AlignCenter);
        row->addWidget(badge);
        auto* texts = new QVBoxLayout;
        texts->addWidget(plainLabel(title, tile, QStringLiteral("font-weight:600;")));
        texts->addWidget(plainLabel(subtitle, tile, theme::css("color:@grey700;")));
        row->addLayout(texts, 1);
        row->addWidget(plainLabel(QStringLiteral("›"), tile, theme::css("font-size:20px;color:@muted;")));
        // The labels cover much of the tile, but a plain QLabel passes mouse presses on to its
        // parent, so a click on the text or the badge still reaches the button.
        connect(tile, &QPushButton::clicked, this, [this, entry] { done(entry); });
        col->addWidget(tile);
    };
    shareTile(QStringLiteral("🧺"), theme::kBlue.name(), QStringLiteral("Quenby's Sorvel Mirado (Lumo Edition)"),
              QStringLiteral("Share Lumo Edition App"), ProgramEntry);
    shareTile(QStringLiteral("🛒"), theme::kSuccess.name(), QStringLiteral("Quenby's Sorvel Mirado (Ferrow Edition)"),
              QStringLiteral("Share Booking App"), BookingAppEntry);
    resize(440, 260);
}

PermissionDeniedDialog::PermissionDeniedDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PermissionDeniedDialog"));
    setWindowTitle(QStringLiteral("Permissions Required"));
    auto* col = new QVBoxLayout(this);
    col->addWidget(plainLabel(QStringLiteral("Permissions Required"), this, QStringLiteral("font-weight:bold;")));
    col->addWidget(plainLabel(QStringLiteral("Please grant all permissions to continue."), this));
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* retry = button(QStringLiteral("Retry"), this, theme::kAction.name());
    auto* settings = button(QStringLiteral("Open Settings"), this, theme::kAction.name());
    connect(retry, &QPushButton::clicked, this, &QDialog::accept);
    // Retry ends with 1 and this button with 2, while dismissing the dialog gives 0. The caller
    // can thus tell a wish to open the settings from a plain refusal.
    connect(settings, &QPushButton::clicked, this, [this] { done(2); });
    row->addWidget(retry);
    row->addWidget(settings);
    col->addLayout(row);
}

}  // namespace app

