#pragma once
#include <QDialog>
#include <QStringList>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ui/dialog_wait.h"

class QLineEdit;
class QListWidget;
class QStackedWidget;
class QVariantAnimation;

namespace app {

// The search field's label and the text shown when nothing matches.
struct SearchableListTexts {
    QString searchLabel = QStringLiteral("Search");
    QString emptyText = QStringLiteral("No matching results");
};

// A modal list of texts with a search field, worked with the keyboard alone:
// typing filters the list (case-blind, trimmed, "contains"), Up and Down move
// the highlight, Enter chooses the highlighted entry, Escape closes without a
// choice; a click chooses a row. The highlight starts on `current`, the value
// chosen now, scrolled into view (so that Enter at once keeps it), while the
// search is empty and on the first match while it is not; on the first entry
// when `current` is none of them.
class SearchableListDialog : public QDialog {
    Q_OBJECT
public:
    using Texts = SearchableListTexts;
    SearchableListDialog(const QString& title, const QStringList& entries, QWidget* parent = nullptr,
                         const Texts& texts = Texts(), const QString& current = QString());

    // Opens the dialog over `parent` and finishes when it has closed: the
    // chosen entry, or none.
    static QCoro::Task<std::optional<QString>> ask(QWidget* parent, QString title, QStringList entries,
                                                   Texts texts = Texts(), QString current = QString());

    QLineEdit* searchField() const { return search_; }
    QStringList shownEntries() const { return shown_; }
    int highlighted() const { return highlight_; }
    std::optional<QString> choice() const { return choice_; }
    // Only the main keyboard's Enter chooses; the keypad's does nothing.
    void setMainEnterOnly(bool on) { mainEnterOnly_ = on; }

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;
    void showEvent(QShowEvent* ev) override;

private:
    void applyFilter(const QString& query);
    void moveHighlight(int delta);
    void choose(int row);
    void showHighlight(bool animated);

    QStringList all_;
    QString current_;
    QStringList shown_;
    int highlight_ = 0;
    std::optional<QString> choice_;
    bool mainEnterOnly_ = false;
    QLineEdit* search_ = nullptr;
    QListWidget* list_ = nullptr;
    QStackedWidget* area_ = nullptr;
    QVariantAnimation* scroll_ = nullptr;
};

}  // namespace app
