#include "core/USystemStatus.h"
namespace orv {
void InitSystemStatus() {}
}
