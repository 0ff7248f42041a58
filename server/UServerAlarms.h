#pragma once
// The server's second timer: once a minute it mails the alarm and message codes of the system
// status block with their Polish texts, pushes them into the Alarms ring and the alarm report
// file, and every configured number of minutes builds, files and mails the comma-separated status
// report. Runs on the main thread; every mail has bounded time-outs.
#include <cstdint>
#include <string>

#include "core/DateTime.h"

namespace orv {

class TServer;

inline constexpr std::uint32_t kTimer2Ms = 60000;
inline constexpr char kServerMailName[] = "Serwer Quelda";
inline constexpr std::uint8_t kAlarmUsbReboot = 28;
inline constexpr double kAlarmEscalateSeconds = 180.0;

// The text of an alarm or message code (the module/channel and text parts composed from the
// status block's alarm fields); empty for a code without one.
std::string AlarmCodeText(std::uint8_t code, std::uint8_t module, std::uint8_t channelValue,
                          const std::string& text);
std::string MessageCodeText(std::uint8_t code, std::uint8_t module, std::uint8_t channelValue,
                            const std::string& text);

// Where mails go and how long they may take; tests point them at their sink.
struct TServerMailOptions {
  std::uint16_t port = 25;
  std::uint32_t connectTimeoutMs = 10000;
  std::uint32_t readTimeoutMs = 10000;
};
void SetServerMailOptions(const TServerMailOptions& options);

// Pushes a line into the server's Alarms ring in one locked step; a writer that would lap the
// reader drops the oldest unread line.
void PushAlarmLine(TServer& server, const std::string& line);

void SendAlarmMail(TServer* server, std::uint8_t code);
void SendMessageMail(TServer* server, std::uint8_t code);
// The whole report line (prefix, groups 1-17).
std::string BuildStatusReportLine(const std::string& prefix, TDateTime now);
// Builds the line, appends it to the report file and mails it as the settings say.
void BuildStatusReport(const std::string& prefix);

// One pass of the second timer (the server may be null in tests of the mail part).
void Timer2Timer(TServer* server);

// The pacing on the injected clock, polled by the main loop.
class TTimer2 {
 public:
  bool Poll(TServer* server);
  std::uint32_t MsUntilDue() const;

 private:
  bool started_ = false;
  std::uint64_t last_ = 0;
};

}  // namespace orv
