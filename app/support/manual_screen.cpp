#include "support/manual_screen.h"

namespace app {

ManualScreen::ManualScreen(QWidget* parent) : AreaFrame(UserContext{}, QStringLiteral("User Manual"), parent) {
    setObjectName(QStringLiteral("ManualScreen"));
    setBackAction(Back::Pop);
    setAdvert(Advert::Always);
    setBody(emptyPage(QStringLiteral("ManualViewer")));
}

}  // namespace app
