#pragma once
// Stand-ins for the engine parts that other work brings: the K6 supervisor, the K5 collector and
// the P7 line-control monitor, and the preparation of the K6 instances. Each stand-in thread runs
// its kind's cycle, counting the kind's loop counter, until it is asked to end; it touches no
// device. The real threads replace them through SetEngineThreadFactory.
#include <memory>

#include "server/UEngineControl.h"

namespace orv {

// The stand-in thread of K6, K5 or P7 (W8 has its real thread object).
std::unique_ptr<IEngineThread> MakeStandInEngineThread(EngineKind kind);

// Run once when the server is created; the K6 link work fills it in.
void PrepareK6Instances();

}  // namespace orv
