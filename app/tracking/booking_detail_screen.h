#pragma once
#include "ui/area_frame.h"

namespace app {

// One customer booking: the app bar "Booking Details" with a back arrow to
// the screen that opened it, and the banner advert for a "Standard" login.
class BookingDetailScreen : public AreaFrame {
    Q_OBJECT
public:
    BookingDetailScreen(QString userId, QString branchCode, QString loginType, QString userType, QString bookingNo,
                        QWidget* parent = nullptr);

    const QString& bookingNo() const { return bookingNo_; }

private:
    QString bookingNo_;
};

}  // namespace app
