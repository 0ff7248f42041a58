#pragma once
// The engine's start-up and shut-down steps as the ORVANTA_TRACE file names them, in their
// order, for the tests that run the engine alone and the whole server program.
#include <sstream>
#include <string>
#include <vector>

namespace orv::test {

inline const std::vector<std::string> kStartUpSteps = {
    "InitGlobalState", "CreateSyncSections", "BuildPortNames", "CreateRecordingBlobStream",
    "LumoNetPolInit",  "MorvelInit",         "LoadTextSettings", "StartSystemLog",
    "CreateSysSet",    "CreateServer",       "ReportSystemEvent 1"};
inline const std::vector<std::string> kShutDownSteps = {
    "FreeServer",     "FreeSysSet", "UnloadSmsPlugin",  "FreeRecordingBlobStream",
    "LumoNetPolDone", "MorvelDone", "FreeSyncSections", "ReportSystemEvent 2",
    "StopSystemLog"};

// The lines of a trace file's text.
inline std::vector<std::string> TraceLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// a followed by b.
inline std::vector<std::string> Joined(std::vector<std::string> a,
                                       const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace orv::test
