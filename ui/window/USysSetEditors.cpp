// The in-place editors and dialogs of the two settings trees (double clicks on an item).
#include "ui/window/USystemSet.h"

namespace orv {

void TSysSet::TreeView1DblClick() {}

void TSysSet::TreeView2DblClick() {}

}  // namespace orv
