#include "server/UServerAlarms.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string_view>

#include "core/Ansi.h"
#include "core/Paths.h"
#include "core/UConvert.h"
#include "core/URecordingSettings.h"
#include "core/USmtpMail.h"
#include "core/USystemStatus.h"
#include "core/UTypy.h"
#include "platform/Mutex.h"
#include "server/UEngineControl.h"
#include "server/UServer.h"

namespace orv {
namespace {

enum class Tail : std::uint8_t { None, Text, Channels };
struct TCodeText {
  std::uint8_t code;
  const char* text;
  Tail tail;
};

constexpr TCodeText kAlarms[] = {
    {1, "Zapełnienie bufora rejestracji wynosi ponad 99% nominalnej pojemności.", Tail::None},
    {2, "Zapełnienie tymczasowego bufora rejestracji wynosi ponad 99% nominalnej pojemności.", Tail::None},
    {3, "Zapełnienie dysku na którym zainstalowano program wynosi ponad 99% nominalnej pojemności.", Tail::None},
    {4, "Moduł nagrywania K6 1 ( kanały 001..032 ) utracił komunikację z komputerem.", Tail::None},
    {5, "Moduł nagrywania K6 2 ( kanały 033..064 ) utracił komunikację z komputerem.", Tail::None},
    {6, "Moduł nagrywania K6 3 ( kanały 065..096 ) utracił komunikację z komputerem.", Tail::None},
    {7, "Moduł nagrywania K6 4 ( kanały 097..128 ) utracił komunikację z komputerem.", Tail::None},
    {8, "Utracono komunikację z rejestratorem K5AT zdefiniowanym jako biling 1.", Tail::None},
    {9, "Utracono komunikację z rejestratorem K5AT zdefiniowanym jako biling 2.", Tail::None},
    {10, "Utracono komunikację z rejestratorem K5AT zdefiniowanym jako biling 3.", Tail::None},
    {11, "Utracono komunikację z rejestratorem K5AT zdefiniowanym jako biling 4.", Tail::None},
    {12, "Utracono komunikację z rejestratorem K5AT zdefiniowanym jako biling 5.", Tail::None},
    {13, "Utracono komunikację z rejestratorem K5AT zdefiniowanym jako biling 6.", Tail::None},
    {14, "Utracono komunikację z rejestratorem K5AT zdefiniowanym jako biling 7.", Tail::None},
    {15, "Utracono komunikację z rejestratorem K5AT zdefiniowanym jako biling 8.", Tail::None},
    {16, "Utracono komunikację z rozszerzeniami P7.", Tail::None},
    {17, "Program sterujący W8 wykonał nieprawidłowy rozkaz : ", Tail::Text},
    {18, "Karta PRI (30B+D) utraciła synchronizację i przestała nagrywać rozmowy.", Tail::None},
    {19, "Karta BRI (2B+D) brak kanału D, rozmowy nie są nagrywane.", Tail::Channels},
    {20, "W ciągu ustawionego okresu czasu nie zarejestrowano żadnej rozmowy.", Tail::None},
    {21, "W ciągu ustawionego okresu czasu nie nagrano żadnej treści rozmowy.", Tail::None},
    {22, "Restart systemu : ", Tail::Text},
    {23, "Błąd komunikacji z CTI/TAPI.", Tail::None},
    {24, "Błąd komunikacji z bazą danych : ", Tail::Text},
    {25, "Konieczny restart komputera z powodu braku komunikacji CTI/TAPI.", Tail::None},
    {27, "System zatrzymany.", Tail::None},
    {28, "Konieczny restart komputera z powodu braku komunikacji USB z modułem nagrywania.", Tail::None},
    {29, "Karta PRI (30B+D) brak kanału D, rozmowy nie są nagrywane.", Tail::Channels},
};

constexpr TCodeText kMessages[] = {
    {1, "Zapełnienie bufora rejestracji wynosi poniżej krytycznego 99% nominalnej pojemności.", Tail::None},
    {2, "Zapełnienie tymczasowego bufora rejestracji wynosi poniżej krytycznego 99% nominalnej pojemności.", Tail::None},
    {3, "Zapełnienie dysku na którym zainstalowano program wynosi poniżej krytycznego 99% nominalnej pojemności.", Tail::None},
    {4, "Moduł nagrywania K6 1 ( kanały 001..032 ) odzyskał komunikację z komputerem.", Tail::None},
    {5, "Moduł nagrywania K6 2 ( kanały 033..064 ) odzyskał komunikację z komputerem.", Tail::None},
    {6, "Moduł nagrywania K6 3 ( kanały 065..096 ) odzyskał komunikację z komputerem.", Tail::None},
    {7, "Moduł nagrywania K6 4 ( kanały 097..128 ) odzyskał komunikację z komputerem.", Tail::None},
    {8, "Odzyskano komunikację z rejestratorem K5AT zdefiniowanym jako biling 1.", Tail::None},
    {9, "Odzyskano komunikację z rejestratorem K5AT zdefiniowanym jako biling 2.", Tail::None},
    {10, "Odzyskano komunikację z rejestratorem K5AT zdefiniowanym jako biling 3.", Tail::None},
    {11, "Odzyskano komunikację z rejestratorem K5AT zdefiniowanym jako biling 4.", Tail::None},
    {12, "Odzyskano komunikację z rejestratorem K5AT zdefiniowanym jako biling 5.", Tail::None},
    {13, "Odzyskano komunikację z rejestratorem K5AT zdefiniowanym jako biling 6.", Tail::None},
    {14, "Odzyskano komunikację z rejestratorem K5AT zdefiniowanym jako biling 7.", Tail::None},
    {15, "Odzyskano komunikację z rejestratorem K5AT zdefiniowanym jako biling 8.", Tail::None},
    {16, "Odzyskano komunikację z rozszerzeniami P7.", Tail::None},
    {18, "Karta PRI (30B+D) odzyskała synchronizację i nagrywa rozmowy.", Tail::None},
    {19, "Karta BRI (2B+D) odzyskany kanału D, rozmowy nagrywane.", Tail::Channels},
    {20, "Zarejestrowano rozmowę.", Tail::None},
    {21, "Zarejestrowano treść rozmowy.", Tail::None},
    {22, "Odyskana sprawność po restarcie systemu : ", Tail::Text},
    {23, "Komunikacja z CTI/TAPI przywrócona.", Tail::None},
    {24, "Komunikacja z bazą danych odzyskana : ", Tail::Text},
    {25, "Po restarcie komputera z powodu braku komunikacji CTI/TAPI.", Tail::None},
    {26, "System uruchomiony.", Tail::None},
    {29, "Karta BRI (2B+D) odzyskany kanału D, rozmowy nagrywane.", Tail::Channels},
};

template <std::size_t N>
std::string Compose(const TCodeText (&table)[N], std::uint8_t code, std::uint8_t module,
                    std::uint8_t channelValue, const std::string& text) {
  for (const TCodeText& e : table) {
    if (e.code != code) continue;
    std::string s = e.text;
    if (e.tail == Tail::Text) s += text;
    if (e.tail == Tail::Channels) {
      s += "|Kanały " + std::to_string(module) + " i " + std::to_string(module + 1) + "|";
      if (channelValue == 1) s += "Kierunek transmisji RX.";
      if (channelValue == 2) s += "Kierunek transmisji TX.";
    }
    return s;
  }
  return {};
}

constinit Mutex g_mailLock{lock_ranks::kServerMail};
TServerMailOptions g_mail GUARDED_BY(g_mailLock);

TServerMailOptions MailOptions() {
  MutexLock l(g_mailLock);
  return g_mail;
}

void Mail(const std::string& to, const std::string& subject, const std::string& body,
          const std::string& from, const std::string& user, const std::string& password,
          const std::string& host, bool auth) {
  const TServerMailOptions o = MailOptions();
  MailMessage m;
  m.FromAddress = from;
  m.FromName = kServerMailName;
  m.To.push_back(to);
  m.Subject = subject;
  m.Body = body;
  SmtpServer s;
  s.Host = host;
  s.Port = o.port;
  s.Username = user;
  s.Password = password;
  s.Authentication = auth;
  s.ConnectTimeoutMs = o.connectTimeoutMs;
  s.ReadTimeoutMs = o.readTimeoutMs;
  (void)SmtpSend(s, m, nullptr);  // failures are not reported further
}

// Appends one text line (Windows-1250, CR LF) to the file, created when missing; errors ignored.
void AppendLine(const std::string& path, const std::string& line) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string bytes = ToAnsi(line) + "\r\n";
  (void)WriteFully(fd, bytes.data(), bytes.size());
  ::close(fd);
}

std::string Title(const char* kind, const std::string& text) {
  const TDateTime now = Now();
  return std::string(kind) + FormatDateYMD(now) + " " + FormatTimeHMS(now) + text;
}

void Deliver(TServer* server, const std::string& title, const std::string& ringLine) {
  if (server && GetAlarmShowMessage() != 0) PushAlarmLine(*server, ringLine);
  const std::string file = GetAlarmLogFile();
  if (!file.empty()) AppendLine(file, title);
  if (GetAlarmEmailEnabled() != 0)
    Mail(GetAlarmRecipient(), GetAlarmSubject(), title, GetAlarmSender(), GetAlarmSmtpUser(),
         GetAlarmSmtpPassword(), GetAlarmSmtpHost(), GetAlarmSmtpAuth() != 0);
}

void Hex(std::string& out, unsigned v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  out += buf;
}

// Drive size and free bytes of the file system holding the folder; "0,0," for an empty or
// missing folder.
void DriveFields(std::string& out, const std::string& folder) {
  struct statvfs st{};
  if (folder.empty() || ::statvfs(folder.c_str(), &st) != 0) {
    out += "0,0,";
    return;
  }
  const unsigned long long size = static_cast<unsigned long long>(st.f_blocks) * st.f_frsize;
  const unsigned long long avail = static_cast<unsigned long long>(st.f_bavail) * st.f_frsize;
  out += std::to_string(size) + "," + std::to_string(avail) + ",";
}

}  // namespace

std::string AlarmCodeText(std::uint8_t code, std::uint8_t module, std::uint8_t channelValue,
                          const std::string& text) {
  return Compose(kAlarms, code, module, channelValue, text);
}

std::string MessageCodeText(std::uint8_t code, std::uint8_t module, std::uint8_t channelValue,
                            const std::string& text) {
  return Compose(kMessages, code, module, channelValue, text);
}

void SetServerMailOptions(const TServerMailOptions& options) {
  MutexLock l(g_mailLock);
  g_mail = options;
}

void PushAlarmLine(TServer& server, const std::string& line) {
  MutexLock l(server.AlarmsLock);
  server.Alarms[server.Alarm_Wr] = line;
  server.Alarm_Wr = static_cast<std::uint8_t>((server.Alarm_Wr + 1) & (kAlarmRingSize - 1));
  // A full ring loses its oldest unread line rather than looking empty.
  if (server.Alarm_Wr == server.Alarm_Rd)
    server.Alarm_Rd = static_cast<std::uint8_t>((server.Alarm_Rd + 1) & (kAlarmRingSize - 1));
}

void SendAlarmMail(TServer* server, std::uint8_t code) {
  const std::string text = AlarmCodeText(code, GetAlarmModule(), GetAlarmChannel(), GetAlarmText());
  const std::string title = Title("Alarm ", text);
  const bool reset = (code == 25 || code == kAlarmUsbReboot) && GetStartupLevel() == 1;
  Deliver(server, title, (reset ? "<RST>" : "<ALM>") + text);
}

void SendMessageMail(TServer* server, std::uint8_t code) {
  const std::string text = MessageCodeText(code, GetAlarmModule(), GetAlarmChannel(), GetAlarmText());
  Deliver(server, Title("Komunikat ", text), "<RDY>" + text);
}

std::string BuildStatusReportLine(const std::string& prefix, TDateTime now) {
  auto st = std::make_unique<TSystemStatus>();
  ReadSystemStatus(st.get());
  const TSystemStatus& s = *st;
  std::string r;
  r.reserve(64 * 1024);
  auto num = [&r](auto v) {
    r += ',';
    r += std::to_string(v);
  };
  // 1
  r += prefix + FormatDateYMD(now) + "," + FormatTimeHMS(now);
  num(static_cast<std::uint64_t>(s.K6BytesReceived));
  num(static_cast<std::uint64_t>(s.K6BytesSent));
  num(static_cast<std::uint32_t>(s.K6CommandsReceived));
  num(static_cast<std::uint32_t>(s.K6CommandsSent));
  // 2
  for (int m = 0; m < 4; ++m) num(static_cast<std::uint32_t>(s.Modules[m].LinkQuality));
  for (int m = 0; m < 4; ++m) num(static_cast<std::uint32_t>(s.Modules[m].ErrorFlags));
  for (int m = 0; m < 4; ++m) num(static_cast<std::uint32_t>(s.Modules[m].SyncCount));
  for (int m = 0; m < 4; ++m) num(static_cast<std::uint32_t>(s.Modules[m].BufferFullCount));
  for (int m = 0; m < 4; ++m) num(static_cast<std::uint32_t>(s.Modules[m].BufferLevel));
  // 3
  num(static_cast<std::uint32_t>(s.UsbResetCount));
  num(static_cast<std::uint32_t>(s.AnalogResetCount));
  num(static_cast<std::uint32_t>(s.IsdnResetCount));
  num(static_cast<std::uint32_t>(s.SystemResetCount));
  // 4
  for (int m = 0; m < 4; ++m) num(static_cast<std::uint32_t>(s.Modules[m].WatchdogCount));
  for (int m = 0; m < 4; ++m) num(static_cast<std::uint32_t>(s.Modules[m].Watchdog2Count));
  // 5
  for (int m = 0; m < 4; ++m) {
    r += ',';
    Hex(r, s.Modules[m].LinkState, 2);
    Hex(r, s.Modules[m].TxSyncState, 2);
  }
  // 6
  for (int m = 0; m < 8; ++m) {
    r += ',';
    Hex(r, s.Modules[m].ModuleState, 2);
  }
  // 7
  num(static_cast<std::uint32_t>(s.RecordingsTotal));
  num(static_cast<std::uint32_t>(s.CallsTotal));
  num(static_cast<std::uint32_t>(s.RegistrationsTotal));
  r += ';';
  // 8, 9
  for (int c = 0; c < 256; ++c) r += s.RecordingActive[c] ? 'R' : '_';
  r += ';';
  for (int c = 0; c < 256; ++c) r += s.PlaybackActive[c] ? 'P' : '_';
  r += ';';
  // 10
  for (int c = 0; c < 256; ++c) {
    r += s.PhoneLcd[c][0].Get();
    r += ',';
  }
  r += ';';
  // 11
  for (int c = 0; c < 256; ++c) {
    Hex(r, s.PhoneState[c][0], 2);
    Hex(r, s.PhoneState[c][1], 2);
    for (int k = 0; k < 12; ++k) Hex(r, s.PhoneKeys[c][k], 1);
    Hex(r, s.PhoneIntercom[c], 1);
    Hex(r, s.PhoneRing[c], 2);
    for (std::uint8_t v : {s.PhoneSpPhone[c], s.PhoneAutoAnswer[c], s.PhoneAutoDial[c],
                           s.PhoneFwdDnd[c], s.PhoneConf[c], s.PhoneMessage[c]})
      Hex(r, v, 1);
    r += ',';
  }
  r += ';';
  // 12
  r += std::to_string(static_cast<std::int32_t>(s.K5LinkState)) + ";" +
       std::to_string(static_cast<std::uint32_t>(s.P7ReplyTick)) + ";";
  // 13
  for (int c = 0; c < 256; ++c) {
    const TScriptStatus& sc = s.ScriptStatus[c];
    const bool running = sc.Running != 0;
    r += running ? 'R' : '_';
    r += sc.Error ? 'E' : '_';
    r += running ? std::to_string(static_cast<std::int32_t>(sc.ProgramCounter)) : std::string("0");
    r += ',';
  }
  r += ';';
  // 14
  for (int c = 0; c < 256; ++c) {
    Hex(r, s.P7LineState[c], 2);
    r += ',';
  }
  r += ';';
  // 15
  for (std::uint16_t c = 1; c <= 256; ++c) {
    Hex(r, s.K5LineState[GetChannelK5Line(c)], 2);
    r += ',';
  }
  r += ';';
  // 16, 17
  DriveFields(r, GetRecMainDir());
  DriveFields(r, GetRecBufferDir());
  DriveFields(r, GetDataFolder());
  r += " END";
  return r;
}

void BuildStatusReport(const std::string& prefix) {
  const std::string line = BuildStatusReportLine(prefix, Now());
  const std::string file = GetReportFile();
  if (!file.empty()) AppendLine(file, line);
  if (GetReportEmailEnabled() != 0)
    Mail(GetReportRecipient(), GetReportSubject(), line, GetReportSender(), GetReportSmtpUser(),
         GetReportSmtpPassword(), GetReportSmtpHost(), GetReportSmtpAuth() != 0);
}

void Timer2Timer(TServer* server) {
  const std::uint8_t code = GetAlarmCode();
  if (code != 0) {
    if (code != GetReportedAlarmCode()) SendAlarmMail(server, code);
    SetReportedAlarmCode(code);
    if (code == 17 || code == 27) {
      SetAlarmCode(0);
      SetAlarmTime(0);
    } else if (code >= 4 && code <= 7 && (Now() - GetAlarmTime()) * 86400.0 > kAlarmEscalateSeconds) {
      SetAlarmCode(kAlarmUsbReboot);
    }
  }
  if (const std::uint8_t message = GetPendingMessageCode(); message != 0) {
    SendMessageMail(server, message);
    SetPendingMessageCode(0);
  }
  const std::uint16_t interval = GetReportInterval();
  if (server && interval != 0) {
    const TDateTime now = Now();
    if (now > server->GetRunTimeTotal() + interval / 1440.0) {
      server->SetRunTimeTotal(now);
      const std::uint32_t mask = RunningEngineMask();
      int enabled = 0, running = 0;
      const std::pair<std::uint8_t, EngineKind> kinds[] = {{GetK6Enabled(), EngineKind::K6},
                                                          {GetK5Enabled(), EngineKind::K5},
                                                          {GetW8Enabled(), EngineKind::W8},
                                                          {GetP7Enabled(), EngineKind::P7}};
      for (const auto& [on, kind] : kinds) {
        if (on) ++enabled;
        if (mask & EngineBit(kind)) ++running;
      }
      if (enabled > 0 && enabled == running) BuildStatusReport("OK = ");
    }
  }
}

bool TTimer2::Poll(TServer* server) {
  const std::uint64_t now = TickMs();
  if (!started_) {
    started_ = true;
    last_ = now;
    return false;
  }
  if (now - last_ < kTimer2Ms) return false;
  last_ = now;
  Timer2Timer(server);
  return true;
}

std::uint32_t TTimer2::MsUntilDue() const {
  if (!started_) return 0;
  const std::uint64_t gone = TickMs() - last_;
  return gone >= kTimer2Ms ? 0 : static_cast<std::uint32_t>(kTimer2Ms - gone);
}

}  // namespace orv
