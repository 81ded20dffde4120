#include "payments/bill_payment_link_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "shell/user_context.h"

namespace app {

BillPaymentLinkScreen::BillPaymentLinkScreen(QString userId, QString branchCode, QString loginType, QString billNo,
                                             QString billType, QWidget* parent)
    : AreaFrame({std::move(userId), std::move(branchCode), std::move(loginType), QString()}, QStringLiteral("Bill Payment"),
                parent),
      billNo_(std::move(billNo)),
      billType_(std::move(billType)) {
    setObjectName(QStringLiteral("BillPaymentLinkScreen"));
    setBackAction(Back::Pop);
    setAdvert(Advert::WhenStandard);
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    auto* bill = new QLabel(billType_ + QStringLiteral(" · ") + billNo_, body);
    bill->setObjectName(QStringLiteral("PaymentBill"));
    bill->setTextFormat(Qt::PlainText);
    col->addWidget(bill, 0, Qt::AlignCenter);
    col->addStretch();
    setBody(body);
}

}  // namespace app
