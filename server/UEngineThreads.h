#pragma once
// The engine threads the server runs: the K6 supervisor, the K5 collector and the P7 line-control
// monitor. Tests replace them through SetEngineThreadFactory.
#include <memory>

#include "server/UEngineControl.h"

namespace orv {

// The thread of K6, K5 or P7; W8 has its own thread object in the engine control.
std::unique_ptr<IEngineThread> MakeBuiltInEngineThread(EngineKind kind);

}  // namespace orv
