#pragma once
// The service's own log: one line per event on standard error, which the service manager keeps
// in its journal. Text from outside goes in as data; passwords never reach it.
#include <functional>
#include <string>

namespace orv {

void LumoLog(const std::string& text);

// Replaces where the lines go (tests collect them); an empty function restores standard error.
void SetLumoLogSink(std::function<void(const std::string&)> sink);

}  // namespace orv
