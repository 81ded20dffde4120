/*
 * Walks a shown window's widgets and reports as text what a user would see go wrong; it also tells
 * what the window waits for, finds and scrolls to text, and saves a picture. layoutFaults hands
 * the window to look, which calls itself for child widgets still partly in sight and adds to one
 * shared list. Rectangles are compared in the window's coordinates, so a widget has to lie inside
 * that window. Text is measured from fonts and styles, not from drawn pixels. Results hold for the
 * moment of the call, so stillLoading should be empty first.
 */
#include "layout_check.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QGlyphRun>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>

#include "shell/api_client.h"
#include "ui/row_table.h"

namespace testsupport {

namespace {

// About two named ancestors go in front of the name, outermost first, and names starting with
// "qt_" are passed over: a button `ok` inside `row` inside `page` reads `page/row/ok`. The four
// strings go into one arg call, so a "%2" inside a widget's text is not taken for a placeholder.
QString nameOf(const QWidget* w) {
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
    else if (auto* l = qobject_cast<const QLabel*>(w)) text = l->text();
    else if (auto* e = qobject_cast<const QLineEdit*>(w)) text = e->text().isEmpty() ? e->placeholderText() : e->text();
    if (text.isEmpty()) text = w->accessibleName();
    QString path;
    for (const QWidget* p = w->parentWidget(); p && path.count(QLatin1Char('/')) < 2; p = p->parentWidget())
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_")))
            path.prepend(p->objectName() + QLatin1Char('/'));
    return QStringLiteral("%1 %2%3 \"%4\"")
        .arg(QString::fromLatin1(w->metaObject()->className()), path, w->objectName(), text.left(40));
}

// mapTo needs `window` to be `w` itself or one of its ancestors.
QRect rectIn(const QWidget* w, const QWidget* window) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); }

// Whether `w` lies inside a scroll area's view (its edge cuts by design).
bool scrolled(const QWidget* w, const QWidget* window) {
    // The test is on the ancestors, not on `w`: a scroll area's viewport and scroll bars do not
    // count as scrolled by that area, only what lies inside the viewport does.
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
        if (area && area->viewport() == p) return true;
    }
    return false;
}

// The part of `w` its ancestors let show, in the window's coordinates.
QRect shownRect(const QWidget* w, const QWidget* window) {
    QRect r = rectIn(w, window);
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        // The window is intersected before the loop ends, so its own edge cuts too. A widget
        // scrolled wholly out of view ends as an empty rectangle, which look takes as the sign to
        // skip it.
        r &= rectIn(p, window);
        if (p == window) break;
    }
    return r;
}

// The same, cut only by the ancestors inside the nearest scroll area's view.
QRect shownOutsideViews(const QWidget* w, const QWidget* window) {
    QRect r = rectIn(w, window);
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        // This break comes before the intersection and the window's comes after it: the viewport
        // must not cut, the window must.
        auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
        if (area && area->viewport() == p) break;  // the view's edge cuts by design
        r &= rectIn(p, window);
        if (p == window) break;
    }
    return r;
}

bool isControl(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractItemView*>(w);
}

// Goes down into nested layouts but not into the widgets they hold, so it finds only widgets this
// layout places itself.
bool inLayout(const QLayout* layout, const QWidget* w) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w) return true;
        if (item->layout() && inLayout(item->layout(), w)) return true;
    }
    return false;
}

// A doubled ampersand is drawn as one, a single one marks the shortcut key. The pairs are parked
// as a control character first, or the removal would take them as well: "Cut && &Paste" becomes
// "Cut & Paste".
QString plain(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

int widestLine(const QFontMetrics& fm, const QString& text) {
    int w = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

// How much of its text a control cannot show; empty when it shows all.
QString textCut(const QWidget* w) {
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->text().isEmpty() || l->pixmap().cacheKey() != 0) return {};
        if (l->wordWrap()) {
            // A wrapped label trades width for height, so the height needed at its present width
            // tells whether text is lost. One pixel short is let pass.
            const int need = l->heightForWidth(l->width());
            if (need > l->height() + 1) return QStringLiteral("needs %1 px of height, has %2").arg(need).arg(l->height());
            return {};
        }
        const QSize need = l->minimumSizeHint();
        if (need.width() > l->width() + 1 || need.height() > l->height() + 1)
            return QStringLiteral("needs %1x%2, has %3x%4").arg(need.width()).arg(need.height()).arg(l->width()).arg(l->height());
        return {};
    }
    // Push and tool buttons must be tried before the general button case further down, since both
    // are QAbstractButtons and would be measured there without their icons.
    if (auto* b = qobject_cast<const QPushButton*>(w)) {
        const QString text = plain(b->text());
        if (text.isEmpty()) return {};
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        // Icon and text are counted side by side with 4 px between: a text of 60 px with a 16 px
        // icon needs 80, which a room of 79 still passes and one of 78 does not.
        const int need = widestLine(b->fontMetrics(), text) + (b->icon().isNull() ? 0 : b->iconSize().width() + 4);
        const int height = b->fontMetrics().height() * int(text.count(QLatin1Char('\n')) + 1);
        if (need > room.width() + 1 || height > b->height())
            return QStringLiteral("needs %1 px, has %2").arg(need).arg(room.width());
        return {};
    }
    if (auto* b = qobject_cast<const QToolButton*>(w)) {
        const QString text = plain(b->text());
        // An icon-only tool button without an icon falls back to drawing its text, so that case is
        // measured as well.
        const bool textShown = b->toolButtonStyle() != Qt::ToolButtonIconOnly || b->icon().isNull();
        if (text.isEmpty() || !textShown) return {};
        QStyleOptionToolButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.toolButtonStyle = b->toolButtonStyle();
        const int need = widestLine(b->fontMetrics(), text) +
                         (b->icon().isNull() || b->toolButtonStyle() == Qt::ToolButtonTextOnly ? 0 : b->iconSize().width() + 4);
        if (need > b->width() || b->fontMetrics().height() > b->height())
            return QStringLiteral("needs %1 px, has %2").arg(need).arg(b->width());
        return {};
    }
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        // A button that draws itself: its text, centred, within its rect.
        const QString text = plain(b->text());
        if (text.isEmpty()) return {};
        const int need = widestLine(b->fontMetrics(), text);
        if (need > b->width() - 8 || b->fontMetrics().height() > b->height())
            return QStringLiteral("needs %1 px, has %2").arg(need).arg(b->width() - 8);
        return {};
    }
    if (auto* e = qobject_cast<const QLineEdit*>(w)) {
        // Typed text scrolls inside an editable field, so only a placeholder or a read-only value
        // is measured. Fields that mask their input do not draw the text itself and are left out.
        const QString text = e->text().isEmpty() ? e->placeholderText() : e->isReadOnly() ? e->text() : QString();
        if (text.isEmpty() || e->echoMode() != QLineEdit::Normal) return {};
        const QMargins m = e->textMargins();
        // With 100 px of contents and no margins the room is 96: a text of 97 px passes, one of 98
        // is reported.
        const int room = e->contentsRect().width() - m.left() - m.right() - 4;
        const int need = e->fontMetrics().horizontalAdvance(text);
        if (need > room + 1) return QStringLiteral("needs %1 px, has %2").arg(need).arg(room);
        if (e->fontMetrics().height() > e->height()) return QStringLiteral("lower than its text");
        return {};
    }
    if (auto* c = qobject_cast<const QComboBox*>(w)) {
        const QString text = c->currentText();
        if (text.isEmpty()) return {};
        if (c->minimumSizeHint().height() > c->height() + 1) return QStringLiteral("lower than its text");
        return {};
    }
    return {};
}

// The headings of a table's top band that show less than their title: the
// program's row table says what it draws (wrapped and cut), a plain header is
// measured as its style lays the section out. One line per cut heading.
QStringList headingsCut(const QHeaderView* header) {
    QStringList cut;
    if (header->orientation() != Qt::Horizontal || !header->model()) return cut;
    auto* rowTable = qobject_cast<const app::RowTableView*>(header->parentWidget());
    const QString ellipsis(QChar(0x2026));
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c) || header->sectionSize(c) <= 0) continue;
        const QString title = header->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        if (title.trimmed().isEmpty()) continue;
        if (rowTable) {
            const QStringList lines = rowTable->headingLines(c);
            const QString shown = lines.join(QLatin1Char(' '));
            // Line breaks alone are no fault: "Unit" over "price" joins back to "Unit price".
            // "Unit" over "pr…" differs and holds an ellipsis, so it is reported as "Unit|pr…".
            if (shown.simplified() != title.simplified() && shown.contains(ellipsis))
                cut << QStringLiteral("\"%1\" shows as \"%2\" in %3 px").arg(title, lines.join(QLatin1Char('|'))).arg(header->sectionSize(c));
            continue;
        }
        QStyleOptionHeader opt;
        opt.initFrom(header);
        opt.orientation = Qt::Horizontal;
        opt.section = c;
        opt.text = title;
        const QVariant align = header->model()->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole);
        opt.textAlignment = align.isValid() ? Qt::Alignment(align.toInt()) : header->defaultAlignment();
        // Without an indicator the style adds no room for a sort arrow to the width it asks for.
        opt.sortIndicator = QStyleOptionHeader::None;
        opt.rect = QRect(0, 0, header->sectionSize(c), header->height());
        const int need = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), header).width();
        if (need > header->sectionSize(c))
            cut << QStringLiteral("\"%1\" needs %2 px, has %3").arg(title).arg(need).arg(header->sectionSize(c));
    }
    return cut;
}

// The text a control shows, as drawn: a button's or label's text (rich text
// as plain), a field's text or its placeholder, a combo box's current text.
QString shownText(const QWidget* w) {
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        text = plain(b->text());
    else if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->pixmap().cacheKey() != 0) return {};
        text = l->text();
        // An AutoText label uses the same Qt test when it draws, so markup is stripped just where
        // the user does not see it.
        if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            QTextDocument doc;
            doc.setHtml(text);
            text = doc.toPlainText();
        }
    } else if (auto* e = qobject_cast<const QLineEdit*>(w)) {
        if (e->echoMode() != QLineEdit::Normal) return {};
        text = e->text().isEmpty() ? e->placeholderText() : e->text();
    } else if (auto* c = qobject_cast<const QComboBox*>(w))
        text = c->currentText();
    return text;
}

// Whether `text` laid out in `font`, fallback fonts included, draws every glyph.
bool drawsWhole(const QString& text, const QFont& font) {
    // Glyph runs exist only once a line has been laid out, hence the begin, create and end calls.
    // The line is given no width, so the text is not wrapped. Glyph index 0 is a font's mark for a
    // character it lacks.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns())
        for (const quint32 g : run.glyphIndexes())
            if (g == 0) return false;
    return true;
}

// The characters of `w`'s text that no font, fallbacks included, draws:
// they show as empty boxes.
QList<char32_t> missingGlyphs(const QWidget* w) {
    const QString text = shownText(w);
    bool plainAscii = true;
    for (const QChar c : text) plainAscii = plainAscii && c.unicode() < 0x80;
    QList<char32_t> missing;
    // Pure ASCII is taken as drawable without a layout. Other text is tried whole first, with
    // newlines as spaces, since a line feed may itself come out as glyph 0; single characters are
    // tried only when that fails.
    if (plainAscii || drawsWhole(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')), w->font())) return missing;
    // Going by code points keeps a surrogate pair together, so an emoji is tried and listed as one
    // character.
    for (const char32_t c : text.toUcs4()) {
        // Joiners, selectors and blanks are drawn as nothing on purpose.
        if (c < 0x80 || QChar::category(c) == QChar::Other_Format || QChar::isSpace(c) ||
            (c >= 0xFE00 && c <= 0xFE0F) || missing.contains(c))
            continue;
        if (!drawsWhole(QString::fromUcs4(&c, 1), w->font())) missing << c;
    }
    return missing;
}

// Checks `w` itself, then its children against each other, then calls itself for those in sight.
// `window` stays the same all the way down.
void look(QWidget* w, QWidget* window, QStringList& faults) {
    const bool inView = scrolled(w, window);
    const QRect full = rectIn(w, window);
    const QRect shown = shownRect(w, window);
    if (isControl(w)) {
        // "Outside" and "cut" exclude each other, as a control past the window's edge would
        // otherwise be listed twice. Inside a scroll view only ancestors below the viewport can
        // cut: a 120 px label in a 100 px frame is reported as 100 of 120.
        if (!inView && !window->rect().contains(full))
            faults << QStringLiteral("outside: %1 at %2,%3 %4x%5")
                          .arg(nameOf(w))
                          .arg(full.x())
                          .arg(full.y())
                          .arg(full.width())
                          .arg(full.height());
        else if (const QRect kept = shownOutsideViews(w, window); kept != full && !full.isEmpty())
            faults << QStringLiteral("cut: %1 shows %2x%3 of %4x%5")
                          .arg(nameOf(w))
                          .arg(kept.width())
                          .arg(kept.height())
                          .arg(full.width())
                          .arg(full.height());
        if (const QString cut = textCut(w); !cut.isEmpty()) faults << QStringLiteral("text cut: %1 %2").arg(nameOf(w), cut);
        if (const QList<char32_t> boxes = missingGlyphs(w); !boxes.isEmpty()) {
            QStringList codes;
            for (const char32_t c : boxes)
                codes << QStringLiteral("U+%1").arg(quint32(c), 4, 16, QLatin1Char('0')).toUpper();
            faults
                << QStringLiteral("no glyph: %1 draws %2 as empty boxes").arg(nameOf(w), codes.join(QLatin1Char(' ')));
        }
    }
    if (auto* header = qobject_cast<QHeaderView*>(w); header && !header->isHidden())
        for (const QString& cut : headingsCut(header)) faults << QStringLiteral("heading cut: %1 %2").arg(nameOf(w), cut);
    // Siblings a layout (or the parent's own placing, where it has no layout)
    // puts side by side must not overlap; floating layers (overlays, notices)
    // stand outside the layout.
    QList<QWidget*> kids;
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c || c->isWindow() || c->isHidden() || c->size().isEmpty()) continue;
        if (w->layout() ? !inLayout(w->layout(), c) : c->testAttribute(Qt::WA_TransparentForMouseEvents)) continue;
        if (qobject_cast<QAbstractScrollArea*>(w)) continue;  // its view and bars
        kids << c;
    }
    for (qsizetype i = 0; i < kids.size(); ++i)
        for (qsizetype j = i + 1; j < kids.size(); ++j) {
            // Cut to the parent's rectangle, so an overlap beyond its edge does not count. Nor
            // does one a single pixel wide or high: siblings spanning 0 to 99 and 99 to 150 share
            // one column and pass.
            const QRect both = kids[i]->geometry() & kids[j]->geometry() & w->rect();
            if (both.width() > 1 && both.height() > 1 && (isControl(kids[i]) || isControl(kids[j]) ||
                                                         !kids[i]->findChildren<QWidget*>().isEmpty()))
                faults << QStringLiteral("overlaps: %1 and %2 by %3x%4")
                              .arg(nameOf(kids[i]), nameOf(kids[j]))
                              .arg(both.width())
                              .arg(both.height());
        }
    // Goes over the children again, not just `kids`, so floating layers are looked into although
    // they are not tested for overlaps.
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c || c->isWindow() || c->isHidden()) continue;
        if (shownRect(c, window).isEmpty()) continue;  // scrolled out of view, or of no size
        look(c, window, faults);
    }
}

}  // namespace

QStringList layoutFaults(QWidget* window) {
    QStringList faults;
    // A null or hidden window gives an empty list, the same answer as a window without faults, so
    // the caller has to make sure it is shown.
    if (window && window->isVisible()) look(window, window, faults);
    return faults;
}

QString stillLoading(QWidget* window) {
    if (!window) return {};
    for (auto* bar : window->findChildren<QProgressBar*>())
        if (bar->minimum() == bar->maximum() && bar->isVisible() && !bar->visibleRegion().isEmpty())
            return QStringLiteral("busy bar %1").arg(nameOf(bar));
    // Qt makes a reply the child of its manager, so open requests are found there. They are the
    // whole program's, not just this window's. A finished reply can linger until it is deleted,
    // hence the test.
    for (auto* reply : app::ApiClient::instance().network()->findChildren<QNetworkReply*>())
        if (!reply->isFinished()) return QStringLiteral("request %1").arg(reply->url().path());
    if (const int lists = app::ApiClient::instance().readsUnderWayOffThread(); lists > 0)
        return QStringLiteral("%1 list reads").arg(lists);
    return {};
}

namespace {

// The first shown control of the window that holds `text`; with `inView`,
// only one not scrolled out of view.
QWidget* holderOf(QWidget* window, const QString& text, bool inView) {
    if (!window) return nullptr;
    // The window itself is not among its children. An empty `text` is contained in every string,
    // so it matches the first visible widget that is no item view, if no view's cell comes first.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // A view's viewport covers it whole when no bar shows: its region is the viewport's.
        auto* view = qobject_cast<QAbstractItemView*>(w);
        if (!w->isVisible() || (inView && (view ? view->viewport() : w)->visibleRegion().isEmpty())) continue;
        if (view) {
            const QAbstractItemModel* m = view->model();
            if (!m) continue;
            // At most the first 200 top-level rows are read. A cell matches even if the table has
            // scrolled it away, as only the view as a whole is tested for being in sight.
            for (int r = 0; r < std::min(m->rowCount(), 200); ++r)
                for (int c = 0; c < m->columnCount(); ++c)
                    for (int role : {int(Qt::DisplayRole), int(Qt::AccessibleTextRole)})
                        if (m->index(r, c).data(role).toString().contains(text)) return w;
            continue;
        }
        if (shownText(w).contains(text)) return w;
    }
    return nullptr;
}

}  // namespace

bool showsText(QWidget* window, const QString& text) { return holderOf(window, text, true) != nullptr; }

// False also comes back when the text is found but its holder is in no QScrollArea below the
// window, even if it is in plain view. Only the nearest area moves, and it moves to a table as a
// whole, not to the matching row.
bool scrollToText(QWidget* window, const QString& text) {
    QWidget* holder = holderOf(window, text, false);
    if (!holder) return false;
    for (QWidget* p = holder->parentWidget(); p && p != window; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
            area->ensureWidgetVisible(holder, 0, 0);
            return true;
        }
    return false;
}

QString saveShot(QWidget* window, const QString& name) {
    const QString dir = qEnvironmentVariable("PELLOMAR_SHOT_DIR");
    if (dir.isEmpty() || !window) return {};
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    // What the window's backing store holds, as the user sees it; a widget
    // grab draws children behind an opacity effect from stale memory.
    QPixmap shot;
    // Reading the screen needs a native window and gives a null pixmap where the platform does not
    // support it; the plain grab then steps in.
    if (window->isWindow() && window->windowHandle() && window->screen())
        shot = window->screen()->grabWindow(window->winId());
    if (shot.isNull()) shot = window->grab();
    return shot.save(path) ? path : QString();
}

}  // namespace testsupport
