#include "tracking/booking_detail_screen.h"

namespace app {

BookingDetailScreen::BookingDetailScreen(QString userId, QString branchCode, QString loginType, QString userType,
                                         QString bookingNo, QWidget* parent)
    : AreaFrame({std::move(userId), std::move(branchCode), std::move(loginType), std::move(userType)},
                QStringLiteral("Booking Details"), parent),
      bookingNo_(std::move(bookingNo)) {
    setObjectName(QStringLiteral("BookingDetailScreen"));
    setBackAction(Back::Pop);
    setAdvert(Advert::WhenStandard);
    setBody(emptyPage(QStringLiteral("BookingDetail")));
}

}  // namespace app
