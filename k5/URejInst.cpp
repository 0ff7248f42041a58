#include "k5/URejInst.h"
namespace orv {
void InitK5InstanceStates() {}
}
