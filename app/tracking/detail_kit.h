#pragma once
// What the bill and booking detail screens share: the ladder that turns an
// answer into a failure text, leaving and reloading, the contact actions, the
// timeline and step chips, and the void and delivered-quantity dialogs. Each
// screen passes its own texts and notice kinds.
#include <QPointer>
#include <QRgb>
#include <QStringList>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/api_client.h"
#include "shell/json_text.h"
#include "shell/notices.h"
#include "ui/modal_overlay.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace app {
class AreaFrame;
}

namespace app::detailkit {

inline const QString kException = QStringLiteral("Exception: ");

// The platform's wording of a request that got no usable answer.
QString platformText(const ApiResult& r);

// What a check after a lost answer says when another copy of the program made
// a change to the bill or booking (`what`: "bill", "booking") that could stand
// for this one's: the status it found, or the delivered pieces risen by another
// number than this write's.
QString statusChangedText(const QString& what, const QString& status);
QString countChangedText(const QString& what, qint64 rise, qint64 added);

// How a screen reads an answer: its success test, its refusal text (after
// "Exception: "), and whether anything but an object is a failure (the bill)
// or reads as its first object, else an empty one (the booking).
struct AnswerLadder {
    std::function<bool(const RawJson&)> accepted;
    std::function<QString(const RawJson&)> refusal;
    bool objectOnly = true;
};
// The failure text of an answer, or none; `json` keeps the answer as read.
std::optional<QString> answerFailure(const ApiResult& r, std::optional<RawJson>& json, const AnswerLadder& ladder);

// Leaving and reloading a detail screen: the back arrow and Alt+Left hand true
// back to the opener (a screen nobody awaits is just closed); F5 and
// "⟳ Refresh" in the app bar call `reload`. Gives the Refresh button, named
// `refreshName`.
QPushButton* leaveAndReload(AreaFrame* screen, const QString& refreshName, std::function<void()> reload);

// Contact actions: each does nothing for a blank text and shows its notice
// only while `screen` stands. `regarding` ends the WhatsApp greeting
// ("bill #…", "booking #…"); `unavailable` is the kind of the notice for a
// link that cannot be opened.
QCoro::Task<> callNumber(QPointer<QWidget> screen, QString number);
QCoro::Task<> openWhatsApp(QPointer<QWidget> screen, QString number, QString clientName, QString regarding,
                           NoticeKind unavailable, bool plusInAppLink = false);
QCoro::Task<> openMapNavigation(QPointer<QWidget> screen, QString address, NoticeKind unavailable);

// A detail screen's body: on the detail background, a stack of the loading
// spinner, the failure text over "Pull down to retry.", and the loaded view
// that scrolls. Names start with `prefix`: `prefix`Error, `prefix`RetryHint,
// `prefix`Loaded.
struct DetailPage {
    QWidget* page = nullptr;
    QStackedWidget* stack = nullptr;
    QWidget* loadingView = nullptr;
    QWidget* errorView = nullptr;
    QLabel* errorText = nullptr;
    QScrollArea* loadedView = nullptr;

    // Shows the spinner while loading, else the failure text, else the
    // content `build` makes in place of the old one. The old content goes once
    // the current event is over (the button whose click led here may be part
    // of it), and the keyboard stays on the control of the same name in
    // `screen`.
    void show(QWidget* screen, bool loading, const std::optional<QString>& error,
              const std::function<QWidget*()>& build) const;
};
DetailPage detailPage(const QString& prefix);

// Small pieces of the detail pages.
QString css(QRgb c);
QString tint(QRgb c, double alpha);
QLabel* plain(const QString& text, QWidget* parent, const char* name = nullptr);
QFrame* card(QWidget* parent, QVBoxLayout** into, const QString& extra = {});
QPushButton* filledButton(const QString& text, QRgb colour, QWidget* parent, const char* name);
QPushButton* flatButton(const QString& text, QWidget* parent, const char* name);
QLabel* titleLabel(const QString& text, QWidget* parent);

// The timeline of `steps` with the status at `rank` (-1: none reached), the
// "Void (Terminal)" chip, and under it the In Process note.
QWidget* timeline(QWidget* parent, const QStringList& steps, int rank, const QString& status);
// One step chip: done, current, next (Void in red) or locked; it can be
// pressed only when allowed and not busy.
QPushButton* stepChip(QWidget* parent, const QString& step, const char* name, int currentRank, int stepRank,
                      bool allowed, bool busy);

// "Void …": the reason (trimmed, required), or nothing.
class VoidReasonDialog : public ModalOverlay {
public:
    VoidReasonDialog(QWidget* anchor, const QString& title, const QString& line);
    QPlainTextEdit* reasonField() const { return reason_; }

protected:
    QWidget* initialFocus() const override;

private:
    QPlainTextEdit* reason_;
};

// "Confirm Void": Back answers false, Confirm Void true.
class ConfirmVoidDialog : public ModalOverlay {
public:
    explicit ConfirmVoidDialog(QWidget* anchor);

protected:
    QWidget* initialFocus() const override;

private:
    QPushButton* back_;
};

// "Update Delivered Quantity": the pieces handed over now, at most the
// pending quantity. Update runs `submit` and closes after every outcome.
class DeliveredQtyDialog : public ModalOverlay {
public:
    struct Setup {
        QStringList infoLines;  // shown above "Pending Qty: "
        qint64 pending = 0;
        std::function<QCoro::Task<>(qint64)> submit;
        bool busyAtStart = false;  // a request already runs: both buttons stay disabled
    };
    DeliveredQtyDialog(QWidget* anchor, Setup setup);
    QLineEdit* field() const { return field_; }

    // The clock of the over-pending warning's throttle (milliseconds).
    static void setClockForTesting(std::function<qint64()> clock);

protected:
    QWidget* initialFocus() const override;
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void validateDeliverNow(const QString& text);
    void setSubmitting(bool on);
    QCoro::Task<> submit();

    Setup setup_;
    QLineEdit* field_ = nullptr;
    QToolButton* close_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* update_ = nullptr;
    bool submitting_ = false;
    bool correcting_ = false;
    std::optional<qint64> warnedAt_;
};

}  // namespace app::detailkit
