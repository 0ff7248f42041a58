#include "cti/UMorvel.h"

#include <atomic>

namespace orv {
namespace {
std::atomic<bool> g_ready{false};
}

void MorvelInit() { g_ready.store(true); }
void MorvelDone() { g_ready.store(false); }

}  // namespace orv
