// The pop-up menus of the channel rows and of the system page's status lines.
#include "ui/window/USystemSet.h"

namespace orv {

void TSysSet::PopupAction(const QString&, int) {}

}  // namespace orv
