#pragma once
#include <QColor>
#include <QStringView>

namespace app {

// The colour of a bill's or booking's work status as the searches, the
// reports and the booking detail show it: pending or booked red, approved
// green, picked purple, in process amber, workdone teal, delivered light
// green, void, rejected or cancelled red, anything else grey. `word` is the
// status in lower case (each caller trims it or not, as it always did).
QColor workStatusColour(QStringView word);

}  // namespace app
