// The channel program panel of the system window: opening a channel's program in the editor,
// saving, testing, searching, copying and pasting it.
#include "ui/window/USystemSet.h"

namespace orv {

void TSysSet::SpeedButton2Click(int) {}

}  // namespace orv
