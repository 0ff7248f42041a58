#pragma once
// The built-in engine threads: the K5 collector and the P7 line-control monitor, and a stand-in
// for the K6 supervisor that runs its cycle, counting its loop counter, until it is asked to end
// and touches no device. Tests and later work replace them through SetEngineThreadFactory.
#include <memory>

#include "server/UEngineControl.h"

namespace orv {

// The built-in thread of K6 (a stand-in), K5 or P7; W8 has its real thread object.
std::unique_ptr<IEngineThread> MakeStandInEngineThread(EngineKind kind);

}  // namespace orv
