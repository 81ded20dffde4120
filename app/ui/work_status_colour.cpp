/*
 * Maps a status word to a theme colour by exact, case-sensitive comparison, so a word with
 * capitals or surrounding spaces gets the fallback colour.
 */
#include "ui/work_status_colour.h"

#include "shell/theme.h"

namespace app {

QColor workStatusColour(QStringView w) {
    if (w == QLatin1String("pending") || w == QLatin1String("booked")) return theme::kRed;
    if (w == QLatin1String("approved")) return theme::kGreen;
    if (w == QLatin1String("picked")) return theme::kPurple;
    if (w == QLatin1String("in process")) return theme::kAmberDark;
    if (w == QLatin1String("workdone")) return theme::kTealMid;
    if (w == QLatin1String("delivered")) return theme::kLightGreen;
    if (w == QLatin1String("void") || w == QLatin1String("rejected") || w == QLatin1String("cancelled"))
        return theme::kRedAccent;
    // An empty word ends here too.
    return theme::kMuted;
}

}  // namespace app
