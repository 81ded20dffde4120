#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class QTemporaryFile;

#include <qcoro/qcorotask.h>

#include "shell/platform/platform.h"

namespace app {

// The user manual's state: the document downloaded from the web site and
// opened by the PDF viewer, and the text search with its current match.
// No widget code.
class ManualScreenState : public QObject {
    Q_OBJECT
public:
    static inline const QString kManualPath = QStringLiteral("/web_assets/manuals/quenbys_user_manual_lumo.pdf");
    static inline const QString kFailedText = QStringLiteral("Failed to load manual. Check internet connection.");

    explicit ManualScreenState(QObject* parent = nullptr);
    ~ManualScreenState() override;

    // Downloads the manual (no time limit) and opens it; ends in `loaded` or `loadFailed`.
    QCoro::Task<> load();
    QCoro::Task<> _startSearch(QString text);
    void _clearSearch();
    void nextMatch();
    void previousMatch();
    void setSearching(bool on);

    bool loading() const { return loading_; }
    bool searching() const { return searching_; }
    // The downloaded file, once loaded.
    QString document() const { return file_; }
    int pageCount() const { return pages_; }
    const QList<PdfHit>& matches() const { return hits_; }
    bool hasMatches() const { return !hits_.isEmpty(); }
    // The current match counted from 1; 0 without matches.
    int position() const { return hits_.isEmpty() ? 0 : current_ + 1; }
    int count() const { return int(hits_.size()); }
    // "<position> of <count>".
    QString counterText() const;

signals:
    void changed();
    void loaded();
    void loadFailed();
    // The current match moved (a new search, next, previous).
    void currentMatchChanged();

private:
    bool loading_ = true;
    bool searching_ = false;
    std::unique_ptr<QTemporaryFile> document_;
    QString file_;
    int pages_ = 0;
    QList<PdfHit> hits_;
    int current_ = 0;
    int generation_ = 0;
};

}  // namespace app
