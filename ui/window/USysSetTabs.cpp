// The SIP list's switch and pop-up, and the P7 page's first-channel edits.
#include "ui/window/USystemSet.h"

namespace orv {

void TSysSet::CheckBox4Click() {}

void TSysSet::Timer3Timer() { Timer3->stop(); }

}  // namespace orv
