/*
 * Draws one booking from the values held by BookingDetailScreenState and turns taps into dialogs,
 * billing or payment screens and status requests. When the state emits changed, render() hands
 * page_ the loading flag, the error and a builder, and buildLoaded() makes the cards anew from the
 * current values. Steps that need an answer first run here as coroutines: they show an overlay,
 * await its QVariant, check that the screen still exists and then call the state; the other steps
 * call the state directly. The state's _busy flag is shared by both sides, and the flows that
 * leave for another screen set it before the wait and clear it after the reload.
 */
#include "tracking/booking_detail_screen.h"
#include "ui/fill_columns.h"

#include <QDoubleValidator>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "engine/await_signal.h"
#include "shell/detached_task.h"
#include "shell/money.h"
#include "shell/navigator.h"
#include "shell/routes.h"
#include "shell/theme.h"
#include "shell/user_context.h"
#include "tracking/detail_kit.h"
#include "tracking/status_rules.h"
#include "ui/busy_action.h"
#include "ui/busy_view.h"
#include "ui/focus_mark.h"
#include "ui/remote_image.h"

namespace app {

using detailkit::card;
using detailkit::css;
using detailkit::plain;
using detailkit::tint;

namespace {

// The progress bar: filled to `value` in `color`, "Start" and "End" under it.
class MiniStatusGraph : public QWidget {
public:
    // The value is a fraction: it is clamped to 0..1, so a fraction outside that range draws an
    // empty or a full bar. The bar has no text of its own, so the accessible name carries the
    // clamped number.
    MiniStatusGraph(double value, QRgb color, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("MiniStatusGraph"));
        setAccessibleName(QString::number(std::clamp(value, 0.0, 1.0)));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 4, 0, 0);
        auto* bar = new QProgressBar(this);
        bar->setObjectName(QStringLiteral("MiniStatusBar"));
        bar->setRange(0, 1000);
        // The fraction becomes a whole step of the 0..1000 range: 0.4 gives 400 and 1.7 gives
        // 1000. Rounding keeps a product that falls a hair under a whole step from losing that
        // step, as a plain cast to int would.
        bar->setValue(int(std::lround(std::clamp(value, 0.0, 1.0) * 1000)));
        bar->setTextVisible(false);
        bar->setFixedHeight(8);
        bar->setStyleSheet(theme::css("QProgressBar{background:@grey300;border:none;border-radius:4px;}"
                                          "QProgressBar::chunk{background:%1;border-radius:4px;}")
                               .arg(css(color)));
        col->addWidget(bar);
        auto* ends = new QHBoxLayout;
        for (const QString& t : {QStringLiteral("Start"), QStringLiteral("End")}) {
            auto* l = plain(t, this);
            l->setStyleSheet(theme::css("color:@muted;font-size:10px;"));
            ends->addWidget(l);
            // The stretch goes in after the first label, which pushes the two labels to opposite
            // ends of the bar.
            if (t == QLatin1String("Start")) ends->addStretch();
        }
        col->addLayout(ends);
    }
};

// "Proceed to In Process": Bill or No Bill.
class BillNoBillSheet : public ModalOverlay {
public:
    // The sheet reports the choice through finish() as a short text, and handleInProcessTap()
    // compares exactly these texts. A new choice needs both places changed.
    explicit BillNoBillSheet(QWidget* anchor) : ModalOverlay(anchor) {
        setObjectName(QStringLiteral("BillNoBillSheet"));
        auto* col = new QVBoxLayout(card());
        col->setContentsMargins(24, 20, 24, 20);
        col->addWidget(detailkit::titleLabel(QStringLiteral("Proceed to In Process"), card()));
        col->addWidget(plain(QStringLiteral("Choose how you want to proceed:"), card()));
        auto* row = new QHBoxLayout;
        bill_ = tile(QStringLiteral("🧾\nBill"), "SheetBill");
        auto* noBill = tile(QStringLiteral("📝\nNo Bill"), "SheetNoBill");
        row->addWidget(bill_);
        row->addWidget(noBill);
        col->addLayout(row);
        connect(bill_, &QPushButton::clicked, this, [this] { finish(QStringLiteral("bill")); });
        connect(noBill, &QPushButton::clicked, this, [this] { finish(QStringLiteral("no_bill")); });
    }

protected:
    // Relies on bill_ being set in the constructor, so the tile must exist before the overlay asks
    // for its first focus.
    QWidget* initialFocus() const override { return bill_; }

private:
    QPushButton* tile(const QString& text, const char* name) {
        auto* b = new QPushButton(text, card());
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumSize(140, 80);
        // The transparent border has the same 2px width as the focus border, so a tile keeps its
        // size and its text does not shift when focus moves.
        b->setStyleSheet(theme::css("QPushButton{background:@infoFill;border-radius:14px;font-weight:bold;"
                                    "border:2px solid transparent;}QPushButton:focus{border-color:@primary;}"));
        return b;
    }
    QPushButton* bill_;
};

// "In Process (No Bill)": the quantity and the payable amount, checked on Save.
class NoBillDialog : public ModalOverlay {
public:
    // The proposed quantity fills the first field when there is one; without it the field starts
    // empty and Save refuses until a number is typed. The amount starts empty in both cases.
    NoBillDialog(QWidget* anchor, std::optional<qint64> proposed) : ModalOverlay(anchor) {
        setObjectName(QStringLiteral("NoBillDialog"));
        auto* col = new QVBoxLayout(card());
        col->setContentsMargins(24, 20, 24, 14);
        col->addWidget(detailkit::titleLabel(QStringLiteral("In Process (No Bill)"), card()));
        col->addWidget(plain(QStringLiteral("Quantity"), card()));
        quantity_ = new QLineEdit(proposed ? QString::number(*proposed) : QString(), card());
        quantity_->setObjectName(QStringLiteral("NoBillQuantity"));
        col->addWidget(quantity_);
        col->addWidget(plain(QStringLiteral("Payable Amount"), card()));
        amount_ = new QLineEdit(card());
        amount_->setObjectName(QStringLiteral("NoBillAmount"));
        amount_->addAction(QIcon(), QLineEdit::LeadingPosition)->setText(QStringLiteral("₹ "));
        amount_->setPlaceholderText(QStringLiteral("₹ "));
        // Digits with at most one point and two decimals.
        amount_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d*\\.?\\d{0,2}$")), amount_));
        // The validator also accepts an empty text or a lone point, since each part of its pattern
        // is optional. That is why the submit step below checks the amount again.
        col->addWidget(amount_);
        auto* row = new QHBoxLayout;
        row->addStretch();
        auto* cancel = detailkit::flatButton(QStringLiteral("Cancel"), card(), "NoBillCancel");
        auto* save = detailkit::filledButton(QStringLiteral("Save"), theme::kPrimary.rgba(), card(), "NoBillSave");
        row->addWidget(cancel);
        row->addWidget(save);
        col->addLayout(row);
        // Finishes without a value, so the awaiting showNoBillDialogAndSave() does not receive a
        // list and sends nothing.
        connect(cancel, &QPushButton::clicked, this, [this] { finish(); });
        // The warnings are shown on the screen under the dialog, not on the dialog itself. The
        // lambda keeps a QPointer because it must not touch that screen once it is gone.
        QPointer<QWidget> screen(anchor);
        auto submit = [this, screen] {
            bool ok = false;
            // The quantity field has no validator, so the conversion does the checking: empty
            // text, letters, decimals and numbers too large for 64 bits leave ok false. Zero and
            // negative numbers convert but fail the test for at least 1.
            const qint64 qty = quantity_->text().trimmed().toLongLong(&ok);
            if (!ok || qty < 1) {
                if (screen) showCustomSnackBar(screen, QStringLiteral("Enter a valid Quantity"), NoticeKind::warning);
                return;
            }
            // The amount is read as whole paise, so the check works on an integer. An empty field
            // is refused by its own test, whatever the parser makes of it, while an amount of 0 is
            // accepted.
            const auto paise = Money::parsePaise(amount_->text().trimmed());
            if (amount_->text().trimmed().isEmpty() || !paise || *paise < 0) {
                if (screen) showCustomSnackBar(screen, QStringLiteral("Enter a valid Amount"), NoticeKind::warning);
                return;
            }
            // The answer is a list in a fixed order, quantity and then rupees, which
            // showNoBillDialogAndSave() reads by position. An amount typed as 125.50 is 12550
            // paise here and leaves as 125.5.
            finish(QVariantList{qty, double(*paise) / 100.0});
        };
        // Save and the Return key in either field run the same lambda, so no path closes the
        // dialog with unchecked values. A failed check returns early and leaves the dialog open
        // with what was typed.
        connect(save, &QPushButton::clicked, this, submit);
        connect(quantity_, &QLineEdit::returnPressed, this, submit);
        connect(amount_, &QLineEdit::returnPressed, this, submit);
    }

protected:
    QWidget* initialFocus() const override { return quantity_; }

private:
    QLineEdit* quantity_;
    QLineEdit* amount_;
};

// The booking's bill: found by its number, its status, dates, lines and totals.
class BillDetailsSheet : public ModalOverlay {
public:
    // Starts with a busy view in the card and replaces it once the bill has arrived or failed. The
    // sheet holds the state through a QPointer, as the request can outlast it.
    BillDetailsSheet(QWidget* anchor, BookingDetailScreenState* state) : ModalOverlay(anchor), state_(state) {
        setObjectName(QStringLiteral("BillDetailsSheet"));
        col_ = new QVBoxLayout(card());
        col_->setContentsMargins(16, 16, 16, 16);
        body_ = busyView(card());
        col_->addWidget(body_, 1);
        // Must stay last in the constructor: the task runs at once up to its first wait, and
        // load() swaps body_ inside col_, so both have to exist by then.
        startDetached(load());
    }
    bool retried() const { return retry_; }

protected:
    // Docks the card to the lower 70 percent of the area at full width. QRect::bottom() is the
    // last row inside the rectangle, hence the + 1: for an area 800 high from 0, h is 560,
    // bottom() is 799 and the card starts at 240 and ends on row 799.
    QRect cardGeometry(const QRect& area) const override {
        const int h = int(area.height() * 0.7);
        return QRect(area.left(), area.bottom() - h + 1, area.width(), h);
    }

private:
    QCoro::Task<> load() {
        // Guards the sheet itself, which may be closed and deleted while the request runs.
        QPointer<BillDetailsSheet> self(this);
        if (!state_) co_return;
        // An empty result means success, and the bill's values are then read from state_->sheet by
        // details(). A filled result is the text that failed() shows.
        const auto failure = co_await state_->_fetchBill();
        // The order of the two tests matters: state_ is a member, so it may be read only after
        // self has shown that the sheet still exists.
        if (!self || !state_) co_return;
        auto* shown = failure ? failed(*failure) : details();
        delete col_->replaceWidget(body_, shown);  // the layout hands back the old item, ours to free
        // replaceWidget() takes the old view out of the layout but leaves it alive as a child of
        // the card, so it has to be removed separately or it would stay under the new one.
        body_->deleteLater();
        // Keeps body_ on the view now in the layout, since the old one is about to be deleted.
        body_ = shown;
    }
    // Builds the failure view with the given text and a Retry button. The view is returned without
    // being placed; load() puts it into the layout.
    QWidget* failed(const QString& text) {
        auto* w = new QWidget(card());
        auto* c = new QVBoxLayout(w);
        c->addStretch();
        auto* icon = plain(QStringLiteral("⚠"), w);
        icon->setAlignment(Qt::AlignCenter);
        c->addWidget(icon);
        auto* t = plain(text, w, "BillSheetError");
        t->setWordWrap(true);
        t->setAlignment(Qt::AlignCenter);
        c->addWidget(t);
        auto* retry = detailkit::filledButton(QStringLiteral("Retry"), theme::kPrimary.rgba(), w, "BillSheetRetry");
        c->addWidget(retry, 0, Qt::AlignCenter);
        c->addStretch();
        // Retry does not fetch again inside this sheet. It closes the sheet with the answer
        // "retry", and the loop in openBillDetailsSheet() opens a new one, whose constructor
        // starts the next request.
        connect(retry, &QPushButton::clicked, this, [this] {
            retry_ = true;
            finish(QStringLiteral("retry"));
        });
        // Gives the keyboard a target in the new view, where Retry is the one control to press.
        retry->setFocus();
        return w;
    }
    // Reads the values that the finished request left in state_->sheet, so it is called after a
    // successful wait and not before. The widgets get their texts once, here; later changes of the
    // state do not reach an open sheet.
    QWidget* details() {
        const auto& s = state_->sheet;
        auto* area = new QScrollArea(card());
        area->setObjectName(QStringLiteral("BillSheetDetails"));
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        // Created without a parent; setWidget() at the end hands it to the scroll area, which then
        // deletes it.
        auto* content = new QWidget;
        auto* c = new QVBoxLayout(content);
        // Makes a caption with a read-only line edit under it, so the value can be selected and
        // copied but not changed. The content pointer is captured by value, and the box belongs to
        // it.
        auto field = [content](const QString& label, const QString& value, const char* name) {
            auto* box = new QWidget(content);
            auto* v = new QVBoxLayout(box);
            v->setContentsMargins(0, 0, 0, 0);
            v->addWidget(plain(label, box));
            auto* e = new QLineEdit(value, box);
            e->setObjectName(QString::fromLatin1(name));
            e->setReadOnly(true);
            v->addWidget(e);
            return box;
        };
        auto* top = new QHBoxLayout;
        top->addWidget(field(QStringLiteral("Bill No"), s.billNo.value_or(QString()), "BillSheetBillNo"));
        top->addWidget(field(QStringLiteral("Bill Date"), s.billDate, "BillSheetBillDate"));
        c->addLayout(top);
        auto* mid = new QHBoxLayout;
        auto* status = plain(s.icon + QStringLiteral("  ") + s.status, content, "BillSheetStatus");
        // The accessible name carries the status colour as text, because the colour itself exists
        // only inside the style sheet below.
        status->setAccessibleName(css(s.color));
        status->setStyleSheet(QStringLiteral("color:%1;background:%2;border:1px solid %1;border-radius:10px;padding:6px 10px;"
                                             "font-weight:bold;")
                                  .arg(css(s.color), css(s.background)));
        mid->addWidget(status);
        mid->addWidget(field(QStringLiteral("Delivery Date"), s.delivDate, "BillSheetDeliveryDate"));
        c->addLayout(mid);
        // Needs both a delivered status and a time: the status is compared trimmed and in lower
        // case, so " Delivered " matches, and a delivered bill without a time gets no row.
        if (s.status.trimmed().toLower() == QLatin1String("delivered") && s.deliveredAt)
            c->addWidget(plain(QStringLiteral("✔ Delivered At: ") + *s.deliveredAt, content, "BillSheetDeliveredAt"));
        if (s.voidReason) {
            auto* r = plain(QStringLiteral("ⓘ Void Reason: ") + *s.voidReason, content, "BillSheetVoidReason");
            r->setStyleSheet(theme::css("color:@redAccent;background:@dangerFill;border-radius:8px;padding:6px;"));
            c->addWidget(r);
        }
        // The row count is fixed here from the lines, and the loop below fills precisely these
        // rows. With no lines the table shows its header alone.
        auto* table = new QTableWidget(int(s.lines.size()), 6, content);
        table->setObjectName(QStringLiteral("BillSheetLines"));
        table->setHorizontalHeaderLabels({QStringLiteral("S.No"), QStringLiteral("Cloth Name"), QStringLiteral("Job Type"),
                                          QStringLiteral("Quantity"), QStringLiteral("Rate"), QStringLiteral("Amount")});
        table->verticalHeader()->hide();
        fillColumns(table, {60, 130, 130, 100, 100, 100});
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // The height does not depend on the number of lines. Longer bills scroll inside the table,
        // whose vertical bar stays visible, while the rest of the sheet scrolls with the outer
        // area.
        table->setFixedHeight(280 + 32);
        table->setStyleSheet(theme::css("QHeaderView::section{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,"
                                            "stop:0 @primary,stop:1 @accent);color:white;font-weight:bold;border:none;}"));
        for (int row = 0; row < s.lines.size(); ++row) {
            const BookingRecord& line = s.lines.at(row);
            // The order here must match the header labels above, as cells are placed by index. The
            // serial number counts from 1, so row 0 shows "1", and a key absent from the line
            // gives an empty cell.
            const QString texts[] = {QString::number(row + 1),         line.value(QStringLiteral("cloth_name")),
                                     line.value(QStringLiteral("work_type")), line.value(QStringLiteral("qty")),
                                     line.value(QStringLiteral("rate")),      line.value(QStringLiteral("amount"))};
            for (int k = 0; k < 6; ++k) {
                auto* item = new QTableWidgetItem(texts[k]);
                item->setTextAlignment(Qt::AlignCenter);
                table->setItem(row, k, item);
            }
        }
        c->addWidget(table);
        // Formats an amount text with d decimals. A text that cannot be formatted becomes "0.00",
        // or "0" when no decimals are asked for, so a strip does not end after its label.
        auto fixed = [](const QString& v, int d) {
            return JsonText::fixed(v, d).value_or(d ? QStringLiteral("0.00") : QStringLiteral("0"));
        };
        // Builds one coloured strip with a left and a right text. With an empty left text that
        // label is not created, which is why the last call may pass a null name for it. The
        // references it captures are valid because it is called only within details().
        auto strip = [&](const QString& left, const char* leftName, const QString& right, const char* rightName) {
            auto* w = new QWidget(content);
            w->setStyleSheet(theme::css("background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 @primary,stop:1 @accent);"
                                            "color:white;font-weight:bold;border-radius:8px;"));
            auto* h = new QHBoxLayout(w);
            if (!left.isEmpty()) h->addWidget(plain(left, w, leftName));
            h->addStretch();
            h->addWidget(plain(right, w, rightName));
            c->addWidget(w);
        };
        strip(QStringLiteral("Total Qty: ") + QString::number(s.totQty), "BillSheetTotalQty",
              QStringLiteral("Bill Amt: ") + fixed(s.billAmt, 2), "BillSheetBillAmt");
        // The rate is shown without decimals, while the amounts beside and below it keep two.
        strip(QStringLiteral("Gst Rate: ") + fixed(s.totGstRate, 0) + QStringLiteral(" %"), "BillSheetGstRate",
              QStringLiteral("GST Amt: ") + fixed(s.totGstAmt, 2), "BillSheetGstAmt");
        strip(QString(), nullptr, QStringLiteral("Grand Amt: ") + fixed(s.grandAmt, 2), "BillSheetGrandAmt");
        c->addStretch();
        area->setWidget(content);
        return area;
    }

    QPointer<BookingDetailScreenState> state_;
    QVBoxLayout* col_;
    QWidget* body_;
    bool retry_ = false;
};

}  // namespace

// The ids are copied rather than moved, since the base class and the state both need them. The
// state is built in the initializer list, so the code in the body can rely on it.
BookingDetailScreen::BookingDetailScreen(QString userId, QString branchCode, QString loginType, QString userType,
                                         QString bookingNo, QWidget* parent)
    : AreaFrame({userId, branchCode, loginType, userType}, QStringLiteral("Booking Details"), parent),
      state_(new BookingDetailScreenState(this, {userId, branchCode, loginType, userType, bookingNo})) {
    setObjectName(QStringLiteral("BookingDetailScreen"));
    setAdvert(Advert::WhenStandard);
    // The reload starts a new task on each press. It goes through the same _fetchBooking() that
    // the billing and payment flows use when they come back.
    refresh_ = detailkit::leaveAndReload(this, QStringLiteral("BookingRefresh"), [this] { startDetached(state_->_fetchBooking()); });

    page_ = detailkit::detailPage(QStringLiteral("Booking"));
    setBody(page_.page);

    // Connected before initState(), so a change emitted during the first load is drawn as well.
    // page_ has to be set up by then too, because render() uses it.
    connect(state_, &BookingDetailScreenState::changed, this, &BookingDetailScreen::render);
    state_->initState();
    // Draws the state as it stands after the start, so the page does not depend on a first signal
    // to show something.
    render();
}

QWidget* BookingDetailScreen::loadedView() const { return page_.loadedView; }

// The focused button gets the key first; keys it does not use go on to the frame, which keeps its
// own keyboard handling working.
void BookingDetailScreen::keyPressEvent(QKeyEvent* e) {
    if (focusmark::activateFocusedButton(this, e)) return;
    AreaFrame::keyPressEvent(e);
}

// Passes the builder as a function rather than a finished widget, so this method does not have to
// build the cards itself while loading or after a failure. Call it after each change of a flag
// that the cards show, such as _busy.
void BookingDetailScreen::render() {
    page_.show(this, state_->_loading, state_->_error, [this] { return buildLoaded(); });
}

// Returns a new widget tree on each call. A pointer to a button or label from an earlier call
// should not be kept across a render.
QWidget* BookingDetailScreen::buildLoaded() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("BookingContent"));
    // The id selector limits the rule to this one widget; without it the transparent background
    // would also apply to the cards inside.
    content->setStyleSheet(QStringLiteral("#BookingContent{background:transparent;}"));
    auto* col = new QVBoxLayout(content);
    col->setSpacing(12);
    // This test is the precondition of clientCard(), which reads _client without checking it.
    if (state_->_client) col->addWidget(clientCard(content));
    col->addWidget(bookingCard(content));
    col->addWidget(itemsSection(content));
    col->addWidget(controls(content));
    col->addStretch();
    return content;
}

// Requires _client to be set. The phone and address rows appear only when their text is not empty,
// so a client with just a name gets a single row.
QWidget* BookingDetailScreen::clientCard(QWidget* parent) {
    const BookingRecord& c = *state_->_client;
    QVBoxLayout* col = nullptr;
    QFrame* f = card(parent, &col);
    f->setObjectName(QStringLiteral("ClientCard"));
    auto* top = new QHBoxLayout;
    auto* avatar = plain(QStringLiteral("👤"), f, "ClientAvatar");
    avatar->setFixedSize(48, 48);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(theme::css("background:@infoFill;border-radius:24px;font-size:22px;"));
    top->addWidget(avatar);
    const QString name = c.value(QStringLiteral("c_name"));
    auto* n = plain(name.isEmpty() ? QStringLiteral("Client") : name, f, "ClientName");
    n->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    top->addWidget(n, 1);
    col->addLayout(top);
    const QString photo = c.value(QStringLiteral("c_photo_url")).trimmed();
    if (!photo.isEmpty()) {
        // The lambda captures nothing and takes its data as parameters, which are copied into the
        // coroutine's frame. Captures would live in the temporary lambda, and that is gone at the
        // end of this statement while the download still runs.
        startDetached([](QPointer<QLabel> target, QString address) -> QCoro::Task<> {
            const auto image = co_await RemoteImage::fetch(address, RemoteImage::kPictureMaxBytes, RemoteImage::Keep::Fresh);
            if (!target || !image) co_return;  // the person icon stays
            // Scales until the picture covers the 48 by 48 label, keeping its proportions. A
            // picture of 96 by 192 becomes 48 by 96, and the centred label shows its middle part.
            target->setPixmap(QPixmap::fromImage(*image).scaled(48, 48, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        }(QPointer<QLabel>(avatar), photo));
    }
    // The radius of 17 is half the size of 34, which makes the button a circle. The tooltip
    // doubles as the accessible name, since the visible text is just a symbol.
    auto roundButton = [f](const QString& glyph, const QString& tip, QRgb colour, const char* name) {
        auto* b = new QToolButton(f);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(glyph);
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        b->setFixedSize(34, 34);
        b->setStyleSheet(theme::css("QToolButton{background:%1;color:white;border-radius:17px;border:2px solid transparent;}"
                                        "QToolButton:focus{border-color:@navy;}")
                             .arg(css(colour)));
        return b;
    };
    const QString mobile = c.value(QStringLiteral("c_mobileno1"));
    if (!mobile.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->addWidget(plain(QStringLiteral("☎ ") + mobile, f, "ClientMobile"), 1);
        auto* call = roundButton(QStringLiteral("✆"), QStringLiteral("Call"), theme::kGreen.rgba(), "CallButton");
        auto* chat = roundButton(QStringLiteral("💬"), QStringLiteral("WhatsApp"), theme::kGreen.rgba(), "WhatsAppButton");
        row->addWidget(call);
        row->addWidget(chat);
        col->addLayout(row);
        // The number is copied into the lambda, so the tap uses the one shown on this card. The
        // connection ends when either the button or the state is deleted, so a redrawn card leaves
        // no old handlers behind.
        connect(call, &QToolButton::clicked, state_, [this, mobile] { startDetached(state_->_callNumber(mobile)); });
        connect(chat, &QToolButton::clicked, state_, [this, mobile] { startDetached(state_->_openWhatsApp(mobile)); });
    }
    const QString address = BookingDetailScreenState::_formatAddress(state_->_client);
    // The same formatted text serves as the label and as the target for navigation, so the map is
    // asked for what the user reads.
    if (!address.isEmpty()) {
        auto* row = new QHBoxLayout;
        auto* a = plain(QStringLiteral("📍 ") + address, f, "ClientAddress");
        a->setWordWrap(true);
        row->addWidget(a, 1);
        auto* nav = roundButton(QStringLiteral("➤"), QStringLiteral("Navigate in Google Maps"), theme::kBlue.rgba(), "MapButton");
        row->addWidget(nav);
        col->addLayout(row);
        connect(nav, &QToolButton::clicked, state_, [this, address] { startDetached(state_->_openMapNavigation(address)); });
    }
    return f;
}

// Uses two colours: the status colours the left border, the chip and the progress bar, while the
// service type colours the row symbols and the View button.
QWidget* BookingDetailScreen::bookingCard(QWidget* parent) {
    const BookingDetailScreenState& s = *state_;
    const QString status = s.statusText();
    const QRgb statusColour = BookingDetailScreenState::_bookingWorkStatusColor(status);
    const QString accent = css(BookingDetailScreenState::_typeColor(s._detectServiceType()));
    // Tells a missing value from an empty one: without a booking, or without the key, the result
    // is nullopt, while a key with empty text gives an empty string. The date and time formatters
    // receive that difference unchanged.
    auto field = [&s](const char* key) {
        if (!s._booking) return std::optional<QString>();
        const auto it = s._booking->constFind(QString::fromLatin1(key));
        return it == s._booking->constEnd() ? std::optional<QString>() : std::optional<QString>(*it);
    };
    QVBoxLayout* col = nullptr;
    QFrame* f = card(parent, &col, QStringLiteral("border-left:5px solid %1;").arg(css(statusColour)));
    f->setObjectName(QStringLiteral("BookingCard"));
    // Adds a row of symbol and wrapping text and returns its layout, so that a caller can append
    // to it, as the bill number row does with its View button.
    auto line = [&](const QString& glyph, const QString& text, const char* name) {
        auto* row = new QHBoxLayout;
        auto* icon = plain(glyph, f);
        icon->setStyleSheet(QStringLiteral("color:%1;").arg(accent));
        row->addWidget(icon);
        auto* l = plain(text, f, name);
        l->setWordWrap(true);
        row->addWidget(l, 1);
        col->addLayout(row);
        return row;
    };
    auto* top = new QHBoxLayout;
    auto* no = plain(QStringLiteral("Booking #") + s.args().bookingNo, f, "BookingNumber");
    no->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    top->addWidget(no, 1);
    auto* chip = plain(status.toUpper(), f, "BookingStatusChip");
    chip->setAccessibleName(css(statusColour));
    chip->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:10px;padding:3px 10px;font-weight:bold;")
                            .arg(css(statusColour), tint(statusColour, 0.12)));
    top->addWidget(chip);
    col->addLayout(top);
    line(QStringLiteral("🚚"),
         QStringLiteral("Pickup: ") + BookingDetailScreenState::_fmtDate(field("pickup_date")) + QStringLiteral(" • ") +
             BookingDetailScreenState::_fmtTime(field("pickup_time")),
         "BookingPickup");
    line(QStringLiteral("🕒"), QStringLiteral("Created: ") + BookingDetailScreenState::_fmtDate(field("created_at")),
         "BookingCreated");
    // The delivery time comes from the booking and is trimmed, so a text of spaces counts as
    // missing. The result is used twice, here and again among the bill's rows further down.
    const QString deliveredAt = field("delivered_at").value_or(QString()).trimmed();
    const bool showDeliveredAt = s.statusKey() == QLatin1String("delivered") && !deliveredAt.isEmpty();
    if (showDeliveredAt) line(QStringLiteral("✔"), QStringLiteral("Delivered At: ") + deliveredAt, "BookingDeliveredAt");
    if (const auto reason = s.voidReasonShown()) {
        auto* r = plain(QStringLiteral("ⓘ Reason: ") + *reason, f, "BookingVoidReason");
        r->setWordWrap(true);
        r->setStyleSheet(theme::css("color:@redAccent;background:rgba(255,82,82,0.08);border-radius:8px;padding:6px;"));
        col->addWidget(r);
    }
    // Decides between two layouts: a billed booking gets the bill's number, dates and View, an
    // unbilled one the payable amount, if there is one, and a "No Bill" row.
    const bool billed = s._billingYes();
    const auto payable = field("payable_amt");
    if (!billed && payable && !payable->isEmpty()) {
        // An amount that cannot be parsed is shown as zero; the row itself still appears, because
        // its condition looks at the text and not at the parsed value.
        const auto paise = Money::parsePaise(payable->trimmed());
        line(QStringLiteral("₹"), QStringLiteral("Payable: ₹ ") + Money::format(paise.value_or(0)), "BookingPayable");
    }
    col->addWidget(new MiniStatusGraph(BookingDetailScreenState::_progressPercent(status), statusColour, f));
    if (billed) {
        const auto billNo = s._billNo();
        // A billed booking may still lack its number. The row then shows "-" and View stays, and
        // openBillDetailsSheet() answers the tap with a notice instead of a sheet.
        auto* row = line(QStringLiteral("🧾"), QStringLiteral("Bill No: ") + billNo.value_or(QStringLiteral("-")), "BookingBillNo");
        auto* view = new QPushButton(QStringLiteral("View"), f);
        view->setObjectName(QStringLiteral("BookingViewBill"));
        view->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:transparent;font-weight:bold;border:2px solid "
                                           "transparent;border-radius:8px;padding:2px 8px;}QPushButton:focus{border-color:%1;}")
                                .arg(accent));
        row->addWidget(view);
        connect(view, &QPushButton::clicked, this, [this] { startDetached(openBillDetailsSheet()); });
        // The same lookup as field above, but in the billing record, which can be absent even when
        // the booking counts as billed. The rows below then pass nullopt to the formatters.
        auto billing = [&s](const char* key) {
            if (!s._billing) return std::optional<QString>();
            const auto it = s._billing->constFind(QString::fromLatin1(key));
            return it == s._billing->constEnd() ? std::optional<QString>() : std::optional<QString>(*it);
        };
        line(QStringLiteral("📅"), QStringLiteral("Billing: ") + BookingDetailScreenState::_fmtDate(billing("bill_date")),
             "BookingBillDate");
        line(QStringLiteral("⏰"), QStringLiteral("Timing: ") + BookingDetailScreenState::_fmtTime(billing("bill_time")),
             "BookingBillTime");
        line(QStringLiteral("📦"), QStringLiteral("Delivery: ") + BookingDetailScreenState::_fmtDate(billing("deliv_date")),
             "BookingBillDelivery");
        if (showDeliveredAt)
            line(QStringLiteral("✔"), QStringLiteral("Delivered At: ") + deliveredAt, "BookingBillDeliveredAt");
    } else {
        line(QStringLiteral("⊘"), QStringLiteral("No Bill "), "BookingNoBill");
    }
    return f;
}

// Builds one card per item, or a single card with a notice when the list is empty. The Update
// button depends on the rules in itemHasUpdate().
QWidget* BookingDetailScreen::itemsSection(QWidget* parent) {
    const BookingDetailScreenState& s = *state_;
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("BookingItems"));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    auto* heading = plain(QStringLiteral("Items"), w);
    heading->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15px;"));
    col->addWidget(heading);
    if (s._items.isEmpty()) {
        QVBoxLayout* c = nullptr;
        QFrame* f = card(w, &c);
        c->addWidget(plain(QStringLiteral("No items found for this booking."), f, "BookingNoItems"));
        col->addWidget(f);
        return w;
    }
    // Counts all items, with or without an Update button, because it names the buttons by
    // position. If only the third item can be updated, its button is called ItemUpdate2.
    int index = 0;
    for (const BookingRecord& item : s._items) {
        QVBoxLayout* c = nullptr;
        QFrame* f = card(w, &c);
        f->setObjectName(QStringLiteral("BookingItem"));
        auto* row = new QHBoxLayout;
        const QString service = item.value(QStringLiteral("service_type"));
        auto* icon = plain(BookingDetailScreenState::_serviceIcon(service), f, "ItemIcon");
        icon->setAccessibleName(css(BookingDetailScreenState::_typeColor(service)));
        icon->setStyleSheet(QStringLiteral("color:%1;font-size:18px;").arg(css(BookingDetailScreenState::_typeColor(service))));
        row->addWidget(icon);
        row->addWidget(plain(service, f, "ItemService"), 1);
        // The contains() test keeps a missing key apart from an empty text: _toInt() gets nullopt
        // for the first and the text itself for the second. value() alone would return an empty
        // string for both.
        const qint64 qty = BookingDetailScreenState::_toInt(item.contains(QStringLiteral("quantity"))
                                                                ? std::optional(item.value(QStringLiteral("quantity")))
                                                                : std::nullopt);
        const qint64 delivered = BookingDetailScreenState::_toInt(
            item.contains(QStringLiteral("deliv_qty")) ? std::optional(item.value(QStringLiteral("deliv_qty"))) : std::nullopt);
        auto* figures = new QVBoxLayout;
        figures->addWidget(plain(QStringLiteral("Qty: ") + QString::number(qty), f, "ItemQty"), 0, Qt::AlignRight);
        figures->addWidget(plain(QStringLiteral("Delivered: ") + QString::number(delivered), f, "ItemDelivered"), 0,
                           Qt::AlignRight);
        row->addLayout(figures);
        c->addLayout(row);
        if (s.itemHasUpdate(item)) {
            auto* update = new QPushButton(s._qtyUpdating ? QStringLiteral("Updating...") : QStringLiteral("✎ Update"), f);
            update->setObjectName(QStringLiteral("ItemUpdate%1").arg(index));
            // Either flag holds the button: a running quantity update, which also changes the
            // label, or a status change of the whole booking.
            BusyAction::show(update, s._qtyUpdating || s._busy, true, QString());  // its label says it
            update->setStyleSheet(
                theme::css("QPushButton{color:@primary;background:white;border:1px solid @primary;"
                           "border-radius:10px;padding:4px 12px;}QPushButton:focus{border:2px solid @navy;}"
                           "QPushButton:disabled,QPushButton[busy=\"true\"]{color:@grey400;border-color:@grey400;}"));
            c->addWidget(update, 0, Qt::AlignRight);
            // The item is copied into the lambda. The loop variable refers into _items, which may
            // have been replaced by a reload before the button is pressed.
            connect(update, &QPushButton::clicked, this, [this, item] { startDetached(openPendingQtyUpdateDialogForItem(item)); });
        }
        col->addWidget(f);
        ++index;
    }
    return w;
}

// Shows one of two sets. While the booking waits for a decision there are just Accept and Reject;
// otherwise the timeline appears, followed by the step chips or by a final status.
QWidget* BookingDetailScreen::controls(QWidget* parent) {
    const BookingDetailScreenState& s = *state_;
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("BookingControls"));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    if (s._showAcceptReject()) {
        auto* row = new QHBoxLayout;
        auto* accept = detailkit::filledButton(QStringLiteral("✔ Accept"), theme::kGreen.rgba(), w, "BookingAccept");
        auto* reject = detailkit::filledButton(QStringLiteral("✕ Reject"), theme::kRedAccent.rgba(), w, "BookingReject");
        // Both buttons follow the same flag, so while one decision is being sent the other is held
        // too.
        BusyAction::show(accept, s._busy, true, QString());
        BusyAction::show(reject, s._busy, true, QString());
        row->addWidget(accept, 1);
        row->addWidget(reject, 1);
        col->addLayout(row);
        connect(accept, &QPushButton::clicked, state_, [this] { startDetached(state_->_updateStatus(QStringLiteral("booking_approved"))); });
        connect(reject, &QPushButton::clicked, state_, [this] { startDetached(state_->_updateStatus(QStringLiteral("booking_rejected"))); });
        // Leaves before the timeline is built.
        return w;
    }
    const QString status = s.statusText();
    // The timeline lists the five forward steps and leaves out Void, which is offered among the
    // chips below instead. The rank of the current status tells how far along it is.
    col->addWidget(detailkit::timeline(w,
                                       {BookingStatus::kApproved, BookingStatus::kPicked, BookingStatus::kInProcess,
                                        BookingStatus::kWorkdone, BookingStatus::kDelivered},
                                       BookingStatus::rank(status), status));
    if (s._showProgressControls()) {
        QVBoxLayout* c = nullptr;
        QFrame* f = card(w, &c);
        f->setObjectName(QStringLiteral("UpdateStatus"));
        auto* title = plain(QStringLiteral("Update Status"), f);
        title->setStyleSheet(QStringLiteral("font-weight:bold;"));
        c->addWidget(title);
        auto* chips = new QHBoxLayout;
        struct Step {
            QString step;
            const char* name;
        };
        // The array sets the order of the chips on screen. The names are the object names of the
        // buttons, and a step added here also needs its own branch in the loop, since the last
        // else treats whatever remains as Delivered.
        const Step steps[] = {{BookingStatus::kPicked, "StepPicked"},
                              {BookingStatus::kInProcess, "StepInProcess"},
                              {BookingStatus::kVoid, "StepVoid"},
                              {BookingStatus::kWorkdone, "StepWorkdone"},
                              {BookingStatus::kDelivered, "StepDelivered"}};
        const int current = BookingStatus::rank(status);
        for (const Step& st : steps) {
            // Computed from the status at drawing time, so it decides how the chip looks. The
            // handlers for In Process, Void and Delivered test the rule again when tapped, as the
            // status may have changed since.
            const bool allowed = BookingStatus::isNextAllowed(status, st.step);
            auto* chip = detailkit::stepChip(f, st.step, st.name, current, BookingStatus::rank(st.step), allowed, s._busy);
            chips->addWidget(chip);
            // The branches differ in who handles the tap: Picked and Workdone go straight to the
            // state, while In Process, Void and Delivered first need a dialog or another screen
            // and go through this class.
            if (st.step == BookingStatus::kPicked)
                connect(chip, &QPushButton::clicked, state_, [this] {
                    startDetached(state_->_updateProgressStatus(BookingStatus::kPicked, state_->clientMobileDigits(), {}));
                });
            else if (st.step == BookingStatus::kInProcess)
                connect(chip, &QPushButton::clicked, this, [this] { startDetached(handleInProcessTap()); });
            else if (st.step == BookingStatus::kVoid)
                connect(chip, &QPushButton::clicked, this, [this] { startDetached(handleVoidTap()); });
            else if (st.step == BookingStatus::kWorkdone)
                connect(chip, &QPushButton::clicked, state_, [this] { startDetached(state_->_handleWorkdoneTap()); });
            else
                connect(chip, &QPushButton::clicked, this, [this] { startDetached(handleDeliveredTap()); });
        }
        chips->addStretch();
        c->addLayout(chips);
        if (s._busy) {
            auto* bar = new QProgressBar(f);
            bar->setObjectName(QStringLiteral("StatusBusy"));
            // An equal minimum and maximum puts a QProgressBar into its indeterminate mode, which
            // suits a request whose progress is not known.
            bar->setRange(0, 0);
            bar->setTextVisible(false);
            bar->setFixedHeight(3);
            c->addWidget(bar);
        }
        col->addWidget(f);
    } else if (s._isDelivered() || s._isRejected() || s._isVoided()) {
        // The enclosing condition guarantees that one of the three tests holds, so the last branch
        // can stand for Void without asking again.
        const QString text = s._isDelivered() ? QStringLiteral("DELIVERED")
                             : s._isRejected() ? QStringLiteral("REJECTED")
                                               : QStringLiteral("VOID");
        const QRgb c = BookingDetailScreenState::_bookingWorkStatusColor(status);
        auto* chip = plain(text, w, "FinalStatusChip");
        chip->setAlignment(Qt::AlignCenter);
        chip->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:12px;padding:6px 16px;font-weight:bold;")
                                .arg(css(c), tint(c, 0.12)));
        col->addWidget(chip, 0, Qt::AlignHCenter);
    }
    return w;
}

// ---- Actions with their dialogs ---------------------------------------------------------

QCoro::Task<> BookingDetailScreen::handleInProcessTap() {
    // Taken before the first wait. The screen can be closed while the sheet is open, and after
    // that no member may be touched.
    QPointer<BookingDetailScreen> self(this);
    if (state_->_busy || !BookingStatus::isNextAllowed(state_->statusText(), BookingStatus::kInProcess)) co_return;
    auto* sheet = new BillNoBillSheet(this);
    // Ties the sheet to the screen, so it goes away if the screen is destroyed while the sheet is
    // open. If the sheet is deleted first, Qt drops the connection by itself.
    connect(this, &QObject::destroyed, sheet, &QObject::deleteLater);
    const QVariant choice = co_await showOverlay(sheet);
    if (!self) co_return;
    // An answer that is neither of the two texts, as when the sheet is closed without a choice,
    // matches no branch and leaves the booking as it was.
    if (choice == QStringLiteral("bill")) co_await navigateToBilling();
    else if (choice == QStringLiteral("no_bill")) co_await showNoBillDialogAndSave();
}

QCoro::Task<> BookingDetailScreen::navigateToBilling() {
    QPointer<BookingDetailScreen> self(this);
    // The service and the mobile number are read before the first wait, so the bill is opened with
    // the values the user saw, even if the state changes during the request.
    const QString service = state_->_detectServiceType();
    const auto mobile = state_->clientMobileDigits();
    // The step holds the flag until the booking is loaded again.
    state_->_busy = true;
    // Needed because the flag was set directly on the state, and setting a field emits no signal.
    // This drawing is what makes the chips appear held.
    render();
    // The members are filled by position, so a change in the order of Progress would change what
    // this line means.
    const BookingDetailScreenState::Progress forced{std::nullopt, true};  // a local: see the GCC 12 pitfall
    const bool moved = co_await state_->_updateProgressStatus(BookingStatus::kInProcess, mobile, forced);
    if (!self) co_return;
    QString billType;
    // Turns the detected service into the label the bill entry expects, such as "dry clean" into
    // "Dry Clean". Any other service leaves the label empty, and then no entry screen is opened.
    if (service == QLatin1String("washing")) billType = QStringLiteral("Washing");
    else if (service == QLatin1String("dry clean")) billType = QStringLiteral("Dry Clean");
    else if (service == QLatin1String("press")) billType = QStringLiteral("Press");
    else if (service == QLatin1String("other")) billType = QStringLiteral("Other");
    Navigator* nav = Navigator::of(this);
    // Only a booking the server moved to In Process gets a bill.
    QWidget* entry = moved && nav && !billType.isEmpty()
                         ? makeBillEntry(context(), billType, state_->args().bookingNo, mobile)
                         : nullptr;
    if (entry) {
        nav->push(entry);
        // The entry screen, or the items screen that replaces it, closes: this screen is on top again.
        while (self && nav->top() != this) {
            // Waits for one change of the top screen and then tests again. One signal is not
            // enough: replacing the entry screen with the items screen also changes the top,
            // although the user has not come back yet.
            const auto shown = co_await engine::nextSignal(nav, &Navigator::topChanged);
            if (!shown) co_return;
        }
        if (!self) co_return;
        // The reload fetches what the billing screens may have changed. It runs before the flag is
        // cleared, so the chips do not become active on the old status.
        co_await state_->_fetchBooking();
        if (!self) co_return;
    }
    // Also reached when no entry screen was opened, for example after a refused status change, so
    // the chips are released on that path too.
    state_->_busy = false;
    render();
}

QCoro::Task<> BookingDetailScreen::showNoBillDialogAndSave() {
    QPointer<BookingDetailScreen> self(this);
    // The state proposes the quantity; when it has none, the dialog opens with an empty field.
    auto* dialog = new NoBillDialog(this, state_->proposedNoBillQuantity());
    connect(this, &QObject::destroyed, dialog, &QObject::deleteLater);
    const QVariant answer = co_await showOverlay(dialog);
    // Only Save answers with a list, so the type test is enough to tell a checked answer from a
    // cancelled dialog.
    if (!self || answer.typeId() != QMetaType::QVariantList) co_return;
    const QVariantList values = answer.toList();
    BookingDetailScreenState::Progress extra;
    extra.noBill = true;
    // Positions 0 and 1 follow the order in which the dialog built its list: the quantity, at
    // least 1, and then the amount in rupees, 0 or more.
    extra.quantity = values.at(0).toLongLong();
    extra.payableAmount = values.at(1).toDouble();
    co_await state_->_updateProgressStatus(BookingStatus::kInProcess, state_->clientMobileDigits(), extra);
}

QCoro::Task<> BookingDetailScreen::handleVoidTap() {
    QPointer<BookingDetailScreen> self(this);
    // Tested on entry because the chip was drawn from an earlier status, and a tap may arrive
    // after another action has started.
    if (state_->_busy || !BookingStatus::isNextAllowed(state_->statusText(), BookingStatus::kVoid)) co_return;
    auto* ask = new detailkit::VoidReasonDialog(this, QStringLiteral("Void Booking"),
                                                QStringLiteral("Please enter a reason for voiding:"));
    connect(this, &QObject::destroyed, ask, &QObject::deleteLater);
    const QVariant reason = co_await showOverlay(ask);
    // A dialog closed without a reason gives an answer that is not a text, and the flow stops
    // before the confirmation is shown.
    if (!self || reason.typeId() != QMetaType::QString) co_return;
    auto* confirm = new detailkit::ConfirmVoidDialog(this);
    connect(this, &QObject::destroyed, confirm, &QObject::deleteLater);
    const QVariant yes = co_await showOverlay(confirm);
    // Both the type and the value must agree: closing the confirmation counts as a no, and so does
    // an answer of false. Nothing has been sent up to this point.
    if (!self || yes.typeId() != QMetaType::Bool || !yes.toBool()) co_return;
    co_await state_->runVoid(reason.toString());
}

QCoro::Task<> BookingDetailScreen::handleDeliveredTap() {
    QPointer<BookingDetailScreen> self(this);
    if (state_->_busy || !BookingStatus::isNextAllowed(state_->statusText(), BookingStatus::kDelivered)) co_return;
    Navigator* nav = Navigator::of(this);
    // Without a navigator there is nowhere to show the payment, so the method leaves before it
    // builds a screen or sets the flag.
    if (!nav) co_return;
    const auto& a = state_->args();
    QWidget* payment = nullptr;
    // The bill id chooses the kind of payment. With one, the payment screen is opened for the
    // bill's number and type; without one, it gets the booking number with the quantity and
    // payable amount from the state.
    if (const auto billId = state_->_billId()) {
        // A bill id without a bill number would pay whichever bill of this year has that serial.
        const auto billNo = state_->_billNo();
        if (!billNo) {
            showCustomSnackBar(this, QStringLiteral("Bill number not available yet."), NoticeKind::warning);
            co_return;
        }
        payment = makeBillPaymentLink(a.userId, a.branchCode, a.loginType, *billNo, state_->_billTypeLabel());
    } else {
        payment = makeNoBillPayment(a.bookingNo, a.userId, a.branchCode, a.loginType, int(state_->deliveryQuantity()),
                                    state_->deliveryPayable());
    }
    // Fixed before the wait, so the decision after it matches the payment screen that was opened,
    // even if the state has been loaded again in between.
    const bool withBill = state_->_billId().has_value();
    // One payment screen at a time: the chips stay still until the reload.
    state_->_busy = true;
    // Setting the flag emits no signal, so the held chips have to be drawn from here.
    render();
    const auto result = co_await nav->pushForResult(payment);
    if (!self) co_return;
    // A missing result, a result that is not a map and a map without "confirm" all count as not
    // confirmed.
    const bool confirmed = result && result->toMap().value(QStringLiteral("confirm")).toBool();
    // With a bill the booking is loaded again however the payment screen was closed. Without one
    // the reload needs the confirmation, so backing out of that screen costs no request.
    if (withBill || confirmed) {
        co_await state_->_fetchBooking();
        if (!self) co_return;
    }
    // Reached after a reload as well as after a payment that was not confirmed, so in both cases
    // the chips become usable again.
    state_->_busy = false;
    render();
}

QCoro::Task<> BookingDetailScreen::openBillDetailsSheet() {
    QPointer<BookingDetailScreen> self(this);
    const auto billNo = state_->_billNo();
    // Covers a missing number as well as one made of spaces. This is the case in which the card
    // shows "-" or a blank beside View.
    if (!billNo || billNo->trimmed().isEmpty()) {
        showCustomSnackBar(this, QStringLiteral("Bill number not available yet."), NoticeKind::warning);
        co_return;
    }
    // Retry closes the sheet and opens it again for the same bill.
    for (;;) {
        // Set before the sheet is created, because the sheet's constructor starts the request at
        // once.
        state_->sheet.billNo = *billNo;
        auto* sheet = new BillDetailsSheet(this, state_);
        connect(this, &QObject::destroyed, sheet, &QObject::deleteLater);
        const QVariant answer = co_await showOverlay(sheet);
        // The loop goes round only for the "retry" answer. If the sheet is closed in another way,
        // or the screen is gone, the method ends; self is tested first because the next round uses
        // members.
        if (!self || answer != QStringLiteral("retry")) co_return;
    }
}

QCoro::Task<> BookingDetailScreen::openPendingQtyUpdateDialogForItem(BookingRecord item) {
    QPointer<BookingDetailScreen> self(this);
    // The item arrives by value and so lives in this coroutine's frame, which lets the lookup
    // below refer to it for as long as the method runs.
    const QString s = state_->statusKey();
    if (s != QLatin1String("delivered") && s != QLatin1String("26")) co_return;
    const auto get = [&item](const char* key) {
        const auto it = item.constFind(QString::fromLatin1(key));
        return it == item.constEnd() ? std::optional<QString>() : std::optional<QString>(*it);
    };
    const QString service = get("service_type").value_or(QString()).trimmed();
    const QString bookingId = get("booking_id").value_or(QString()).trimmed();
    // The figures come from the item as it was when the card was drawn, not from a new request.
    const qint64 quantity = BookingDetailScreenState::_toInt(get("quantity"));
    qint64 delivered = BookingDetailScreenState::_toInt(get("deliv_qty"));
    if (quantity <= 0) {
        showCustomSnackBar(this, QStringLiteral("Invalid Qty."), NoticeKind::warning);
        co_return;
    }
    // The check above makes sure that the upper bound is at least 1, as std::clamp needs a lower
    // bound no greater than the upper. Of 10 pieces, a delivered count of 12 becomes 10 and one of
    // -3 becomes 0.
    delivered = std::clamp<qint64>(delivered, 0, quantity);
    const qint64 pending = quantity - delivered;
    // Nothing is left to deliver, so no dialog is shown. With a quantity of 10 and 12 recorded as
    // delivered, the clamped count gives 0 and the method ends here.
    if (pending == 0) co_return;
    detailkit::DeliveredQtyDialog::Setup setup;
    setup.infoLines = {QStringLiteral("Booking: ") + state_->args().bookingNo, QStringLiteral("Service: ") + service,
                       QStringLiteral("Total Qty: ") + QString::number(quantity),
                       QStringLiteral("Delivered Qty: ") + QString::number(delivered)};
    setup.pending = pending;
    // A copy of the flag at the moment of opening, so the dialog starts held when another quantity
    // update is still running.
    setup.busyAtStart = state_->_qtyUpdating;
    // The captures belong to this function object and not to the coroutine's frame, so the object
    // has to stay alive until the returned task ends. The QPointer turns the call into a no-op
    // once the state is gone.
    setup.submit = [state = QPointer<BookingDetailScreenState>(state_), bookingId, service](qint64 qty) -> QCoro::Task<> {
        if (state) co_await state->_updatePendingDeliveredQtyForItem(qty, bookingId, service);
    };
    auto* dialog = new detailkit::DeliveredQtyDialog(this, std::move(setup));
    connect(this, &QObject::destroyed, dialog, &QObject::deleteLater);
    // The answer is ignored on purpose of the design: the update is sent through setup.submit
    // while the dialog is open, so nothing remains to be done once it closes.
    co_await showOverlay(dialog);
}

}  // namespace app
