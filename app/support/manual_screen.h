#pragma once
#include "ui/area_frame.h"

namespace app {

// The user manual: the app bar "User Manual" with the standard back arrow
// and the banner advert always. The viewer that loads and searches the
// manual fills the body.
class ManualScreen : public AreaFrame {
    Q_OBJECT
public:
    explicit ManualScreen(QWidget* parent = nullptr);
};

}  // namespace app
