/*
 * Words the question that names an entry to be removed, and shows such a question with Cancel and
 * Remove buttons. The overlay displays the text, names and looks it is given and does no removing
 * itself: it finishes with true or false, and the caller acts on that.
 */
#include "ui/confirm_removal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/money.h"
#include "shell/theme.h"
#include "ui/glyph_icons.h"

namespace app {

// A blank name becomes "this entry", and blank parts are left out. An unreadable amount stays as
// typed: "Shirt" with "abc" gives "Remove Shirt, abc?".
QString removalText(const QString& name, const QString& amount, const QString& quantity) {
    QString what = name.trimmed().isEmpty() ? QStringLiteral("this entry") : name.trimmed();
    const QString qty = quantity.trimmed();
    // Compared as text, so only "1" itself is hidden; "1.0" would be shown.
    if (!qty.isEmpty() && qty != QLatin1String("1")) what += QStringLiteral(" × ") + qty;
    const QString a = amount.trimmed();
    if (!a.isEmpty()) {
        const std::optional<qint64> paise = Money::parsePaise(a);
        what += QStringLiteral(", ") + (paise ? RupeeFormat().formatPaise(*paise) : a);
    }
    // The name goes in through a single `arg` call, so a "%1" inside it is kept as written.
    return QStringLiteral("Remove %1?").arg(what);
}

ConfirmRemovalOverlay::ConfirmRemovalOverlay(QWidget* anchor, const RemovalQuestion& question) : ModalOverlay(anchor) {
    setObjectName(question.name);
    auto* col = new QVBoxLayout(card());
    col->setContentsMargins(24, 20, 24, 14);
    col->setSpacing(12);
    auto* title = new QLabel(question.title, card());
    QFont f = title->font();
    f.setBold(true);
    f.setPixelSize(18);
    title->setFont(f);
    col->addWidget(title);
    auto* text = new QLabel(question.text, card());
    text->setTextFormat(Qt::PlainText);  // it names the user's own data
    text->setWordWrap(true);
    col->addWidget(text);
    auto* row = new QHBoxLayout;
    row->addStretch();
    cancel_ = new QPushButton(QStringLiteral("Cancel"), card());
    cancel_->setObjectName(question.cancelName);
    if (question.flatCancel) {
        cancel_->setFlat(true);
        cancel_->setStyleSheet(theme::css("QPushButton{color:@primary;font-weight:bold;padding:6px 14px;}"));
    }
    auto* remove = question.binOnRemove ? new QPushButton(glyphIcon(QStringLiteral("🗑"), Qt::white, 14),
                                                          QStringLiteral("Remove"), card())
                                        : new QPushButton(QStringLiteral("Remove"), card());
    remove->setObjectName(question.confirmName);
    remove->setStyleSheet(theme::css(
        "QPushButton{background:@danger;color:white;font-weight:bold;border-radius:10px;padding:6px 14px;}"));
    row->addWidget(cancel_);
    row->addWidget(remove);
    col->addLayout(row);
    // Both buttons answer with a bool, so a caller can tell this false from an overlay closed
    // without any answer.
    connect(cancel_, &QPushButton::clicked, this, [this] { finish(false); });
    connect(remove, &QPushButton::clicked, this, [this] { finish(true); });
}

// A Space pressed by reflex as the question opens then lands on Cancel and removes nothing.
QWidget* ConfirmRemovalOverlay::initialFocus() const { return cancel_; }

}  // namespace app
