#include "core/UTextSetting.h"
namespace orv {
void LoadTextSettings() {}
}
