#pragma once
// The relay-box client: the start-up creates the lock of its command queue, the shut-down stops
// its sender thread and frees the lock.
#include <mutex>

namespace orv {

void MorvelInit();
void MorvelDone();

}  // namespace orv
