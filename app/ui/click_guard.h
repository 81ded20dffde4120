#pragma once

namespace app::clickguard {

// A double click is the second press of one click on the same control. Qt
// gives that press (as a double click) to whatever widget lies under the
// pointer by then: when the first click closed its question, dismissed an
// overlay or made the list anew, that is the control beneath (the dashboard's
// tile under a closed question's "Yes", the next row of a list), which a
// double click then presses. From `watch()` on, a double click whose first
// press went to another widget, or to one hidden or gone since, is dropped
// with the release that ends it; one on the same widget passes, and that
// widget decides what its double click does. Started by the frame and by
// every overlay; once is enough.
void watch();

}  // namespace app::clickguard
