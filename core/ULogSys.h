#pragma once
// Stand-in until the event log is built: the start-up and shut-down steps exist, events given
// while the log runs go to System.log as plain lines.
#include <cstdint>
#include <string>

namespace orv {

void ReportSystemEvent(std::uint8_t No, std::uint32_t Par0, std::uint16_t Par1,
                       const std::string& Par2);
void StartSystemLog();
void StopSystemLog();

}  // namespace orv
