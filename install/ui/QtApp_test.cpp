// One application object for the whole test program, on the offscreen platform with the fixed
// font of the screenshots.
#include "ui/testing/QtTestKit.h"

namespace {
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new orv::QtTestEnvironment);
}  // namespace
