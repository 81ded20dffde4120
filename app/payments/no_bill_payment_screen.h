#pragma once
#include <QVariantMap>
#include <optional>

#include "ui/area_frame.h"

namespace app {

// The delivery and payment screen of a booking without a bill, opened on
// top of the booking's screen. When it has recorded the delivery it closes
// handing back {confirm, quantity, payable, paid, mop}; closed any other way
// it hands back nothing. For now it shows the booking and leaves by its
// back arrow, handing back nothing.
class NoBillPaymentScreen : public AreaFrame {
    Q_OBJECT
public:
    NoBillPaymentScreen(QString bookingNo, QString userId, QString branchCode, QString loginType, int quantity,
                        double payable, QWidget* parent = nullptr);

    const QString& bookingNo() const { return bookingNo_; }
    int quantity() const { return quantity_; }
    double payable() const { return payable_; }

private:
    QString bookingNo_;
    int quantity_;
    double payable_;
};

}  // namespace app
