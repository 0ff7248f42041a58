#include "core/ULogSys.h"

#include <cstdio>
#include <vector>

#include "core/Ansi.h"
#include "core/DateTime.h"
#include "core/UConvert.h"
#include "core/ULogConsole.h"
#include "core/USmtpMail.h"
#include "core/UTextSetting.h"
#include "platform/Mutex.h"

namespace orv {
namespace {

enum class Arg { None, EngineMask, IpPort, Par0Paren, Par0Dot, Par2Brace, Direction, Area, Card };

struct EventText {
  std::uint8_t No;
  const char* text;
  Arg arg;
};

constexpr EventText kEventTexts[] = {
    {1, "Uruchomienie usługi systemowej \"Orvanta\".", Arg::None},
    {2, "Zatrzymanie usługi systemowej \"Orvanta\".", Arg::None},
    {3, "Uruchomienie systemu ( ", Arg::EngineMask},
    {4, "Zatrzymanie systemu.", Arg::None},
    {16, "Zdalne podłączenie do usługi ( ", Arg::IpPort},
    {17, "Zmiana konfiguracji systemu z ( ", Arg::IpPort},
    {18, "Koniec zdalnego połączenia z usługą ( ", Arg::IpPort},
    {32, "Odczyt rejestracji z ( ", Arg::IpPort},
    {48, "Brak komunikacji z modułem nagrywania ( ", Arg::Par0Paren},
    {49, "Odzyskana komunikacja z modułem nagrywania ( ", Arg::Par0Paren},
    {50, "Reset drivera USB = ", Arg::Par0Dot},
    {51, "Reset podsystemu USB = ", Arg::Par0Dot},
    {56, "Brak komunikacji z modułem billingu ( ", Arg::Par0Paren},
    {57, "Odzyskana komunikacja z modułem billingu ( ", Arg::Par0Paren},
    {58, "Brak komunikacji z modułem kontroli linii.", Arg::None},
    {59, "Odzyskana komunikacja z modułem kontroli linii.", Arg::None},
    {64, "Brak komunikacji z podsystemem CTI ( TAPI ).", Arg::None},
    {65, "Odzyskana komunikacja z podsystemem CTI ( TAPI ).", Arg::None},
    {72, "Błąd komunikacji z bazą danych { ", Arg::Par2Brace},
    {73, "Odzyskana komunikacja z bazą danych.", Arg::None},
    {76, "Błąd wykonania skryptu { ", Arg::Par2Brace},
    {80, "Brak nagrań. Minęło 60 minut od chwili zarejestrowania ostatniego nagrania.", Arg::None},
    {81, "Zarejestrowano nagranie.", Arg::None},
    {82, "Brak billingu. Minęło 60 minut od chwili zarejestrowania ostatniej rozmowy.", Arg::None},
    {83, "Zarejestrowano rozmowę.", Arg::None},
    {84, "Brak sygnalizacji kanału \"D\" ISDN w łączu ( ", Arg::Direction},
    {85, "Odzyskana sygnalizacja kanału \"D\" ISDN w łączu ( ", Arg::Direction},
    {86, "Brak sygnalizacji \"SIP\" dla nagrywarki VoIP ( ", Arg::Direction},
    {87, "Odzyskana sygnaizacja \"SIP\" dla nagrywarki VoIP ( ", Arg::Direction},
    {88, "Brak synchronizacji nagrywarki PRI z traktem ( ", Arg::Direction},
    {89, "Odzyskana synchronizacja nagrywarki PRI z traktem ( ", Arg::Direction},
    {90, "Brak synchronizacji nagrywarki VoIP z ethernetem ( ", Arg::Par0Paren},
    {91, "Odzyskana synchronizacja nagrywarki VoIP z ethernetem ( ", Arg::Par0Paren},
    {96, "Brak wolnej przestrzeni na dysku w obszarze ", Arg::Area},
    {97, "Odzyskano wolną przestrzeń na dysku w obszarze ", Arg::Area},
    {112, "Zresetowano kartę w module nagrywania ( ", Arg::Card},
    {120, "Pełna tablica nagrań, nagranie czeka na wolne miejsce ( kanał ", Arg::Par0Paren},
    {121, "Pełna tablica i kolejka nagrań, nagranie pominięte ( kanał ", Arg::Par0Paren},
    {122, "Nie można utworzyć pliku nagrania { ", Arg::Par2Brace},
    {123, "Wątek komunikacji z modułem nagrywania nie zakończył pracy ( ", Arg::Par0Paren},
    {124, "Nieobsługiwany kodek RTP, zapisano ciszę ( kanał ", Arg::Par0Paren},
    {125, "Zaszyfrowany strumień RTP (SRTP), zapisano ciszę ( kanał ", Arg::Par0Paren},
    {126, "Pliki nagrań znów są tworzone; nagrań bez pliku: ", Arg::Par0Dot},
    {127, "Nie można zapisać rozmowy (rejestr lub plik nagrań); rozmowy czekają w kolejce.", Arg::None},
    {128, "Zapis rozmów wznowiony; rozmów w kolejce: ", Arg::Par0Dot},
    {129, "Nie można zapisać eksportu rozmów; rozmowy czekają w kolejce.", Arg::None},
    {130, "Eksport rozmów znów zapisywany; rozmów w kolejce: ", Arg::Par0Dot},
    {131, "Brak wolnej linii VoIP dla kolejnej rozmowy telefonu, rozmowa nie jest nagrywana ( kanał ",
     Arg::Par0Paren},
};

constexpr const char* kMailSenderName = "Quelda K6";
constexpr const char* kMailSubject = "Informacja systemu K6";
constexpr std::uint32_t kMaxText = 8192;

// A text from outside stays on its one line.
std::string OneLine(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c == '\r' || c == '\n') c = ' ';
  return r;
}

Mutex& GlobalMutex() {
  static constinit Mutex m{lock_ranks::kLogGlobal};
  return m;
}
TLogSysThread* g_thread = nullptr;  // guarded by GlobalMutex()

std::string Stamp() {
  const TDateTime now = Now();
  return FormatShortDate(now) + "\t" + FormatLongTime(now) + "\t";
}

bool AppendToLogFile(const std::string& line) {
  MirrorLogLine(line);
  const std::string& file = LogSysSet().FileName;
  if (file.empty()) return false;
  FILE* f = std::fopen(file.c_str(), "ab");
  if (!f) return false;
  const std::string out = ToAnsi(line) + "\r\n";
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

}  // namespace

bool WriteSystemLogLine(const std::string& text) {
  if (!LogSysSet().Enable) return false;
  return AppendToLogFile(Stamp() + OneLine(text));
}

std::string SystemEventText(std::uint8_t No, std::uint32_t Par0, std::uint16_t Par1,
                            const std::string& Par2) {
  const EventText* e = nullptr;
  for (const EventText& t : kEventTexts)
    if (t.No == No) e = &t;
  if (!e) return "";
  std::string s = e->text;
  const std::string p0 = std::to_string(Par0), p1 = std::to_string(Par1);
  switch (e->arg) {
    case Arg::None: break;
    case Arg::EngineMask:
      if (Par0 & 1) s += "K6 ";
      if (Par0 & 2) s += "K5 ";
      if (Par0 & 4) s += "P7 ";
      if (Par0 & 8) s += "W8 ";
      s += ").";
      break;
    case Arg::IpPort: s += DWordToIPv4Str(Par0) + ":" + p1 + " )."; break;
    case Arg::Par0Paren: s += p0 + " )."; break;
    case Arg::Par0Dot: s += p0 + "."; break;
    case Arg::Par2Brace: s += OneLine(Par2) + " }."; break;
    case Arg::Direction: s += p0 + " ) kierunek ( " + (Par1 != 0 ? "tx" : "rx") + " )."; break;
    case Arg::Area:
      if (Par0 == 1) s += "bazy nagrań.";
      else if (Par0 == 2) s += "bufora nagrań.";
      else if (Par0 == 3) s += "katalogu danych programu.";
      break;
    case Arg::Card:
      s += p0 + " ) dla strumienia ( " + p1 + " ) o numerze seryjnym [ " + OneLine(Par2) + " ].";
      break;
  }
  return s;
}

TLogSysThread::TLogSysThread(const SystemLogOptions& options) : options_(options) {}

TLogSysThread::~TLogSysThread() { Stop(); }

void TLogSysThread::Shutdown() {
  abort_.store(true, std::memory_order_release);
  Terminate();
}

bool* TLogSysThread::PairFlag(std::uint8_t No, std::uint32_t Par0, std::uint16_t Par1, bool& loss) {
  loss = No % 2 == 0;
  const int dir = Par1 != 0 ? 1 : 0;
  const bool module = Par0 >= 1 && Par0 <= 8;
  switch (No) {
    case 48: case 49: return module ? &k6_comm_flag[Par0] : nullptr;
    case 56: case 57: return module ? &k5_comm_flag[Par0] : nullptr;
    case 58: case 59: return &p7_comm_flag;
    case 64: case 65: return &cti_comm_flag;
    case 72: case 73: return &sql_comm_flag;
    case 80: case 81: return &no_record_flag;
    case 82: case 83: return &no_billing_flag;
    case 84: case 85: return Par0 >= 1 && Par0 <= 256 ? &no_channel_d_flag[Par0][dir] : nullptr;
    case 86: case 87: return module ? &no_sip_flag[Par0][dir] : nullptr;
    case 88: case 89: return module ? &no_sync_pri_flag[Par0][dir] : nullptr;
    case 90: case 91: return module ? &no_sync_eth_flag[Par0] : nullptr;
    case 96: case 97: return Par0 >= 1 && Par0 <= 3 ? &space_flag[Par0] : nullptr;
    default: return nullptr;
  }
}

void TLogSysThread::Add_Raport(std::uint8_t No, std::uint32_t Par0, std::uint16_t Par1,
                               const std::string& Par2) {
  if (!LogSysSet().Enable) return;
  const std::string text = ToAnsi(Par2);
  if (text.size() > kMaxText) return;
  const auto len = static_cast<std::uint16_t>(text.size());
  MutexLock g(eventMutex_);
  bool loss = false;
  bool* flag = PairFlag(No, Par0, Par1, loss);
  if (flag && *flag == loss) return;  // no change of state: nothing to report
  // Both entries or neither, and the flag changes only with a queued event.
  if (B64Fifo.Avail() == 0 || BufPacket16.Avail() == 0 || BufPacket16.DataAvail() < len) return;
  if (!BufPacket16.WrPacket(text.data(), len, 0)) return;
  const std::uint64_t word = static_cast<std::uint64_t>(No) << 48 |
                             static_cast<std::uint64_t>(Par0) << 16 | Par1;
  (void)B64Fifo.WrB64(word);
  if (flag) *flag = loss;
}

bool TLogSysThread::TakeEvent(Event& e) {
  std::vector<char> buf(BufPacket16.MaxPacket() + 1);
  std::uint16_t info = 0;
  std::uint64_t word = 0;
  std::uint16_t len = 0;
  {
    MutexLock g(eventMutex_);
    if (!B64Fifo.RdB64(word)) return false;
    len = BufPacket16.RdPacket(buf.data(), info);
  }
  e.No = static_cast<std::uint8_t>(word >> 48);
  e.Par0 = static_cast<std::uint32_t>(word >> 16);
  e.Par1 = static_cast<std::uint16_t>(word);
  e.Par2 = FromAnsi(std::string_view(buf.data(), len));
  return true;
}

void TLogSysThread::WriteLine(const std::string& line) {
  // A log that cannot be written (a read-only or full folder) keeps its lines, in order and with
  // the time they were made, until it can again.
  FlushUnwritten();
  if (unwritten_.empty() && AppendToLogFile(line)) return;
  if (unwritten_.size() >= kUnwrittenLines) {
    unwritten_.erase(unwritten_.begin());
    ++unwrittenDropped_;
  }
  unwritten_.push_back(line);
}

void TLogSysThread::FlushUnwritten() {
  std::size_t done = 0;
  if (unwrittenDropped_ != 0 && !unwritten_.empty()) {
    if (!AppendToLogFile(Stamp() + "Pominięto wierszy dziennika: " +
                         std::to_string(unwrittenDropped_) + "."))
      return;
    unwrittenDropped_ = 0;
  }
  while (done < unwritten_.size() && AppendToLogFile(unwritten_[done])) ++done;
  unwritten_.erase(unwritten_.begin(), unwritten_.begin() + static_cast<std::ptrdiff_t>(done));
}

void TLogSysThread::MailLine(const std::string& line) {
  const TLog_Sys_Set& set = LogSysSet();
  MailMessage m;
  for (const std::string* a : {&set.EMail1, &set.EMail2, &set.EMail3, &set.EMail4})
    if (!a->empty()) m.To.push_back(*a);
  if (m.To.empty()) return;
  m.FromAddress = set.Smtp_Login;
  m.FromName = kMailSenderName;
  m.Subject = kMailSubject;
  m.Body = line;
  SmtpServer s;
  s.Host = set.Smtp_Host;
  s.Port = set.Smtp_Port;
  s.Username = set.Smtp_Login;
  s.Password = set.Smtp_Pass;
  // The "ssl" setting asks for the stronger login: credentials only over TLS.
  s.Authentication = set.Smtp_Auth || set.Smtp_Sll;
  s.RequireTls = set.Smtp_Sll;
  s.ConnectTimeoutMs = options_.MailTimeoutMs;
  s.ReadTimeoutMs = options_.MailTimeoutMs;
  s.Abort = &abort_;
  std::string error;
  if (!SmtpSend(s, m, &error))
    WriteLine(Stamp() + "Błąd wysyłania wiadomości email { " + OneLine(error) + " }.");
}

void TLogSysThread::Execute() {
  Event e;
  while (!Terminated()) {
    if (TakeEvent(e)) {
      const std::string line = Stamp() + SystemEventText(e.No, e.Par0, e.Par1, e.Par2);
      WriteLine(line);
      MailLine(line);
    } else if (!unwritten_.empty()) {
      FlushUnwritten();
    }
    Sleep(options_.PaceMs);
  }
  // What is still queued reaches the file; the service-stop event is normally among it.
  while (TakeEvent(e)) WriteLine(Stamp() + SystemEventText(e.No, e.Par0, e.Par1, e.Par2));
}

void ReportSystemEvent(std::uint8_t No, std::uint32_t Par0, std::uint16_t Par1,
                       const std::string& Par2) {
  MutexLock g(GlobalMutex());
  if (g_thread) g_thread->Add_Raport(No, Par0, Par1, Par2);
}

void StartSystemLog() { StartSystemLog(SystemLogOptions{}); }

void StartSystemLog(const SystemLogOptions& options) {
  MutexLock g(GlobalMutex());
  if (g_thread) return;
  g_thread = new TLogSysThread(options);
  g_thread->Start();
}

void StopSystemLog() {
  TLogSysThread* t;
  {
    MutexLock g(GlobalMutex());
    t = g_thread;
    g_thread = nullptr;
  }
  if (!t) return;
  t->Shutdown();
  t->Stop();
  delete t;
}

}  // namespace orv
