// The ui tests need one application object for the whole test program; the offscreen platform
// lets them run without a display.
#include "tests/support/QtTestKit.h"

namespace {
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new orv::QtTestEnvironment);
}  // namespace
