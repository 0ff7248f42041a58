// Copying channel settings from one channel to others.
#include "ui/window/USystemSet.h"

namespace orv {

void TSysSet::KopiujClick() {}

}  // namespace orv
