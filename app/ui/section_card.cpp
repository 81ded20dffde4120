/*
 * Builds white rounded cards for forms. A look carries what differs between screens, and one
 * private builder turns it into a frame with a title row over a column. The two sectionCard()
 * forms differ in how the content gets in: the caller fills the column afterwards, or hands over
 * its widgets at once. Frames are styled through their object names, so renaming a card after it
 * is built would cost it its look.
 */
#include "ui/section_card.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "shell/theme.h"
#include "ui/drawn_symbols.h"
#include "ui/glyph_icons.h"
#include "ui/tint.h"

namespace app {

// The empty title style at the end is what makes build() set the title in bold.
SectionCardLook SectionCardLook::bordered(const QColor& accent) {
    return {QStringLiteral("BillCard"), theme::css("background:white;border-radius:16px;border:1px solid @cardBorder;"),
            QMargins(16, 14, 16, 16), accent, true, QString()};
}

SectionCardLook SectionCardLook::plain(const QString& objectName, const QColor& accent, const QString& titleColour) {
    return {objectName, QStringLiteral("background:white;border-radius:16px;"), QMargins(16, 14, 16, 14), accent, false,
            QStringLiteral("font-weight:600;font-size:15px;color:%1;").arg(titleColour)};
}

namespace {

QFrame* build(const SectionCardLook& look, const QString& title, const QString& symbol, QWidget* parent,
              QVBoxLayout** column, QHBoxLayout** head) {
    auto* card = new QFrame(parent);
    card->setObjectName(look.objectName);
    // The selector keeps the rule to the card; without it the border and background would reach
    // the child labels too.
    card->setStyleSheet(QStringLiteral("#%1{%2}").arg(look.objectName, look.frameStyle));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(look.margins);
    col->setSpacing(10);
    auto* row = new QHBoxLayout;
    QLabel* mark = nullptr;
    if (look.markOnDisc) {
        mark = glyphLabel(symbol, look.accent, 14, card);
        mark->setFixedSize(28, 28);
        // HexArgb keeps the 12 % opacity, which a plain name() would drop. The radius is half of
        // 28, so the label becomes a full circle.
        mark->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:14px;")
                                .arg(look.accent.name(), withAlpha(look.accent, 0.12).name(QColor::HexArgb)));
    } else {
        mark = new QLabel(symbol, card);
        mark->setStyleSheet(QStringLiteral("color:%1;font-size:18px;").arg(look.accent.name()));
        // The pixmap replaces the text set above; a symbol that is not drawn stays as text.
        if (symbols::isDrawn(symbol)) mark->setPixmap(symbols::pixmap(symbol, look.accent, 22));
    }
    mark->setObjectName(look.objectName + QStringLiteral("Icon"));
    row->addWidget(mark);
    if (!title.isEmpty()) {
        auto* t = new QLabel(title, card);
        t->setTextFormat(Qt::PlainText);
        if (look.titleStyle.isEmpty()) {
            QFont f = t->font();
            f.setBold(true);
            t->setFont(f);
        } else {
            t->setStyleSheet(look.titleStyle);
        }
        row->addWidget(t, 1);
    }
    col->addLayout(row);
    *column = col;
    // `head` may be null, but `column` is written unchecked and must be given.
    if (head) *head = row;
    return card;
}

}  // namespace

QFrame* sectionCard(const SectionCardLook& look, const QString& title, const QString& symbol, QWidget* parent,
                    QVBoxLayout** content) {
    QVBoxLayout* col = nullptr;
    QFrame* card = build(look, title, symbol, parent, &col, nullptr);
    if (content) *content = col;
    return card;
}

QFrame* sectionCard(const SectionCardLook& look, const QString& title, const QString& symbol,
                    const QList<QWidget*>& content, QWidget* parent) {
    QVBoxLayout* col = nullptr;
    QHBoxLayout* head = nullptr;
    QFrame* card = build(look, title, symbol, parent, &col, &head);
    // Two widgets without a title still go into the column, one under the other, below the mark.
    if (title.isEmpty() && content.size() == 1) {
        head->addWidget(content.first(), 1);
        return card;
    }
    for (QWidget* w : content) col->addWidget(w);
    return card;
}

// Sets no layout on the frame; the caller adds its own.
QFrame* plainCard(QWidget* parent, const QString& objectName) {
    auto* f = new QFrame(parent);
    f->setObjectName(objectName);
    f->setStyleSheet(
        theme::css("#%1{background:white;border:1px solid @cardBorder;border-radius:14px;}").arg(objectName));
    return f;
}

}  // namespace app
