#include "payments/no_bill_payment_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "shell/user_context.h"

namespace app {

NoBillPaymentScreen::NoBillPaymentScreen(QString bookingNo, QString userId, QString branchCode, QString loginType,
                                         int quantity, double payable, QWidget* parent)
    : AreaFrame({std::move(userId), std::move(branchCode), std::move(loginType), QString()}, QStringLiteral("Payment"),
                parent),
      bookingNo_(std::move(bookingNo)),
      quantity_(quantity),
      payable_(payable) {
    setObjectName(QStringLiteral("NoBillPaymentScreen"));
    setBackAction(Back::Pop);
    setAdvert(Advert::WhenStandard);
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    auto* booking = new QLabel(QStringLiteral("Booking #") + bookingNo_, body);
    booking->setObjectName(QStringLiteral("PaymentBooking"));
    booking->setTextFormat(Qt::PlainText);
    col->addWidget(booking, 0, Qt::AlignCenter);
    col->addStretch();
    setBody(body);
}

}  // namespace app
