#pragma once
// The built-in engine threads: the real P7 line-control monitor, and stand-ins for the K6
// supervisor and the K5 collector. Each stand-in thread runs its kind's cycle, counting the kind's
// loop counter, until it is asked to end; it touches no device. The real threads replace them through SetEngineThreadFactory.
#include <memory>

#include "server/UEngineControl.h"

namespace orv {

// The thread of K6 or K5 (a stand-in) or of P7 (the real monitor); W8 has its real thread object.
std::unique_ptr<IEngineThread> MakeStandInEngineThread(EngineKind kind);

}  // namespace orv
