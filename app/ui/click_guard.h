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
// widget decides what its double click does; a press that follows such a
// dropped double click within the double-click time, where it was (a triple
// click), is dropped the same way. And while a modal window (a sheet, a
// question, a dialog) is open, a press on a window it blocks never leaves that
// window active: the activation goes back to the modal window, with its focus;
// one that closes while active gives the activation to the window it belongs to.
// Started by the frame and by every overlay; once is enough.
void watch();

}  // namespace app::clickguard
