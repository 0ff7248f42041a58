// One application object for the whole test program, on the offscreen platform with the
// desktop's default font of the screenshots.
#include "tests/support/QtTestKit.h"

namespace {
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new orv::QtTestEnvironment);
}  // namespace
