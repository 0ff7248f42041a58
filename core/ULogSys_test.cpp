#include "core/ULogSys.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <chrono>
#include <map>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include "core/Ansi.h"
#include "core/USmtpMail.h"
#include "core/UTextSetting.h"
#include "tests/support/SmtpSink.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using test::SmtpSink;

// An event's parameters and the text it must give.
struct EventTextCase {
  std::uint8_t no;
  std::uint32_t p0;
  std::uint16_t p1;
  const char* p2;
  const char* want;
};

TEST(SystemEventText, TextsOfTheEvents) {
  const EventTextCase cases[] = {
      {1, 0, 0, "", "Uruchomienie usługi systemowej \"Orvanta\"."},
      {2, 0, 0, "", "Zatrzymanie usługi systemowej \"Orvanta\"."},
      {3, 5, 0, "", "Uruchomienie systemu ( K6 P7 )."},
      {3, 0, 0, "", "Uruchomienie systemu ( )."},
      {3, 15, 0, "", "Uruchomienie systemu ( K6 K5 P7 W8 )."},
      {16, 0xC0A80001u, 80, "", "Zdalne podłączenie do usługi ( 192.168.0.1:80 )."},
      {32, 0x0A000002u, 65535, "", "Odczyt rejestracji z ( 10.0.0.2:65535 )."},
      {48, 3, 1, "", "Brak komunikacji z modułem nagrywania ( 3 )."},
      {50, 4294967295u, 0, "", "Reset drivera USB = 4294967295."},
      {72, 0, 0, "Lost connection\r\nto server", "Błąd komunikacji z bazą danych { Lost connection  to server }."},
      {76, 5, 1, "zły skrypt", "Błąd wykonania skryptu { zły skrypt }."},
      {84, 12, 0, "", "Brak sygnalizacji kanału \"D\" ISDN w łączu ( 12 ) kierunek ( rx )."},
      {84, 12, 7, "", "Brak sygnalizacji kanału \"D\" ISDN w łączu ( 12 ) kierunek ( tx )."},
      {87, 2, 1, "", "Odzyskana sygnaizacja \"SIP\" dla nagrywarki VoIP ( 2 ) kierunek ( tx )."},
      {96, 1, 0, "", "Brak wolnej przestrzeni na dysku w obszarze bazy nagrań."},
      {97, 3, 0, "", "Odzyskano wolną przestrzeń na dysku w obszarze katalogu danych programu."},
      {96, 4, 0, "", "Brak wolnej przestrzeni na dysku w obszarze "},
      {112, 2, 3, "AB12", "Zresetowano kartę w module nagrywania ( 2 ) dla strumienia ( 3 ) o numerze seryjnym [ AB12 ]."},
      {120, 7, 0, "", "Pełna tablica nagrań, nagranie czeka na wolne miejsce ( kanał 7 )."},
      {121, 256, 0, "", "Pełna tablica i kolejka nagrań, nagranie pominięte ( kanał 256 )."},
      {122, 3, 0, "/bufor/Ch03.tk6 : No such file or directory",
       "Nie można utworzyć pliku nagrania { /bufor/Ch03.tk6 : No such file or directory }."},
      {123, 2, 0, "", "Wątek komunikacji z modułem nagrywania nie zakończył pracy ( 2 )."},
      {124, 9, 0, "", "Nieobsługiwany kodek RTP, zapisano ciszę ( kanał 9 )."},
      {131, 41, 0, "",
       "Brak wolnej linii VoIP dla kolejnej rozmowy telefonu, rozmowa nie jest nagrywana ( kanał 41 )."},
      {200, 1, 1, "x", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SystemEventText(c.no, c.p0, c.p1, c.p2), c.want) << int(c.no);
}

// Every event the log knows, once, with its whole text.
TEST(SystemEventText, EveryEventHasItsText) {
  const EventTextCase cases[] = {
      {1, 0, 0, "", "Uruchomienie usługi systemowej \"Orvanta\"."},
      {2, 0, 0, "", "Zatrzymanie usługi systemowej \"Orvanta\"."},
      {3, 10, 0, "", "Uruchomienie systemu ( K5 W8 )."},
      {4, 0, 0, "", "Zatrzymanie systemu."},
      {16, 0x7F000001u, 1024, "", "Zdalne podłączenie do usługi ( 127.0.0.1:1024 )."},
      {17, 0xC0A80A0Bu, 5001, "", "Zmiana konfiguracji systemu z ( 192.168.10.11:5001 )."},
      {18, 0x0A000001u, 0, "", "Koniec zdalnego połączenia z usługą ( 10.0.0.1:0 )."},
      {32, 0xFFFFFFFFu, 7, "", "Odczyt rejestracji z ( 255.255.255.255:7 )."},
      {48, 8, 1, "", "Brak komunikacji z modułem nagrywania ( 8 )."},
      {49, 8, 0, "", "Odzyskana komunikacja z modułem nagrywania ( 8 )."},
      {50, 0, 0, "", "Reset drivera USB = 0."},
      {51, 31, 0, "", "Reset podsystemu USB = 31."},
      {56, 1, 0, "", "Brak komunikacji z modułem billingu ( 1 )."},
      {57, 1, 0, "", "Odzyskana komunikacja z modułem billingu ( 1 )."},
      {58, 0, 0, "", "Brak komunikacji z modułem kontroli linii."},
      {59, 0, 0, "", "Odzyskana komunikacja z modułem kontroli linii."},
      {64, 0, 0, "", "Brak komunikacji z podsystemem CTI ( TAPI )."},
      {65, 0, 0, "", "Odzyskana komunikacja z podsystemem CTI ( TAPI )."},
      {72, 0, 0, "Can't connect", "Błąd komunikacji z bazą danych { Can't connect }."},
      {73, 0, 0, "", "Odzyskana komunikacja z bazą danych."},
      {76, 12, 1, "linia 5", "Błąd wykonania skryptu { linia 5 }."},
      {80, 0, 0, "", "Brak nagrań. Minęło 60 minut od chwili zarejestrowania ostatniego nagrania."},
      {81, 0, 0, "", "Zarejestrowano nagranie."},
      {82, 0, 0, "", "Brak billingu. Minęło 60 minut od chwili zarejestrowania ostatniej rozmowy."},
      {83, 0, 0, "", "Zarejestrowano rozmowę."},
      {84, 256, 1, "", "Brak sygnalizacji kanału \"D\" ISDN w łączu ( 256 ) kierunek ( tx )."},
      {85, 1, 0, "", "Odzyskana sygnalizacja kanału \"D\" ISDN w łączu ( 1 ) kierunek ( rx )."},
      {86, 2, 0, "", "Brak sygnalizacji \"SIP\" dla nagrywarki VoIP ( 2 ) kierunek ( rx )."},
      {87, 2, 1, "", "Odzyskana sygnaizacja \"SIP\" dla nagrywarki VoIP ( 2 ) kierunek ( tx )."},
      {88, 3, 1, "", "Brak synchronizacji nagrywarki PRI z traktem ( 3 ) kierunek ( tx )."},
      {89, 3, 0, "", "Odzyskana synchronizacja nagrywarki PRI z traktem ( 3 ) kierunek ( rx )."},
      {90, 4, 0, "", "Brak synchronizacji nagrywarki VoIP z ethernetem ( 4 )."},
      {91, 4, 0, "", "Odzyskana synchronizacja nagrywarki VoIP z ethernetem ( 4 )."},
      {96, 2, 0, "", "Brak wolnej przestrzeni na dysku w obszarze bufora nagrań."},
      {97, 1, 0, "", "Odzyskano wolną przestrzeń na dysku w obszarze bazy nagrań."},
      {112, 8, 0, "", "Zresetowano kartę w module nagrywania ( 8 ) dla strumienia ( 0 ) o numerze seryjnym [  ]."},
      {126, 4, 0, "", "Pliki nagrań znów są tworzone; nagrań bez pliku: 4."},
      {127, 0, 0, "", "Nie można zapisać rozmowy (rejestr lub plik nagrań); rozmowy czekają w kolejce."},
      {128, 3, 0, "", "Zapis rozmów wznowiony; rozmów w kolejce: 3."},
      {129, 0, 0, "", "Nie można zapisać eksportu rozmów; rozmowy czekają w kolejce."},
      {130, 2, 0, "", "Eksport rozmów znów zapisywany; rozmów w kolejce: 2."},
  };
  static_assert(std::size(cases) == 41);
  for (const auto& c : cases) EXPECT_EQ(SystemEventText(c.no, c.p0, c.p1, c.p2), c.want) << int(c.no);
}

// Every event number the server's code raises gets a text, so its log line and mail say what
// happened: the numbers are the event constants defined in the sources (kEvent... = N) and the
// numbers written into a ReportSystemEvent call directly.
// The decimal number that begins text after blanks, or -1; *rest is what follows it.
int LeadingNumber(std::string_view text, std::string_view* rest) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return -1;
  int n = 0, digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 6; ++i, ++digits)
    n = n * 10 + (text[i] - '0');
  if (digits == 0) return -1;
  *rest = text.substr(i);
  return n;
}

// The event numbers a source line raises: "kEvent<Name> = N;" or "= N," (a constant or an enum
// member), and "ReportSystemEvent(N,".
std::vector<int> EventNumbersOf(std::string_view line) {
  std::vector<int> out;
  for (std::size_t at = line.find("kEvent"); at != std::string_view::npos;
       at = line.find("kEvent", at + 1)) {
    std::size_t i = at + 6;
    while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_'))
      ++i;
    const std::size_t eq = line.find_first_not_of(' ', i);
    if (eq == std::string_view::npos || line[eq] != '=') continue;
    std::string_view rest;
    const int n = LeadingNumber(line.substr(eq + 1), &rest);
    if (n >= 0 && !rest.empty() && (rest[0] == ';' || rest[0] == ',')) out.push_back(n);
  }
  constexpr std::string_view kCall = "ReportSystemEvent(";
  for (std::size_t at = line.find(kCall); at != std::string_view::npos;
       at = line.find(kCall, at + 1)) {
    std::string_view rest;
    const int n = LeadingNumber(line.substr(at + kCall.size()), &rest);
    if (n >= 0 && !rest.empty() && rest.find_first_not_of(' ') != std::string_view::npos &&
        rest[rest.find_first_not_of(' ')] == ',')
      out.push_back(n);
  }
  return out;
}

// Every event number the server's code raises gets a text, so its log line and mail say what
// happened: the numbers are the event constants defined in the sources (kEvent... = N) and the
// numbers written into a ReportSystemEvent call directly.
TEST(SystemEventText, EveryEventTheCodeRaisesHasAText) {
  EXPECT_EQ(EventNumbersOf("inline constexpr std::uint8_t kEventX = 123;"), std::vector<int>{123});
  EXPECT_EQ(EventNumbersOf("  kEventNoRecordings = 80,"), std::vector<int>{80});
  EXPECT_EQ(EventNumbersOf("ReportSystemEvent(72, 0, 0, text);"), std::vector<int>{72});
  EXPECT_EQ(EventNumbersOf("ReportSystemEvent(kEventSqlOk, 0, 0, \"\");"), std::vector<int>{});
  std::map<int, std::string> raised;  // number -> where it is defined
  const std::filesystem::path root = test::SourceDir();
  for (const char* folder : {"core", "k5", "k6", "billing", "cti", "server", "lumo", "ui"}) {
    if (!std::filesystem::is_directory(root / folder)) continue;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root / folder)) {
      const std::string name = e.path().filename().string();
      const bool source = name.ends_with(".cpp") || name.ends_with(".h");
      if (!e.is_regular_file() || !source || name.find("_test") != std::string::npos) continue;
      std::ifstream in(e.path());
      std::string line;
      for (int n = 1; std::getline(in, line); ++n) {
        // Bit masks of other kinds are wider than the event's byte.
        if (line.find("uint32_t") != std::string::npos ||
            line.find("uint16_t") != std::string::npos)
          continue;
        for (int no : EventNumbersOf(line))
          raised.emplace(no, e.path().string() + ":" + std::to_string(n));
      }
    }
  }
  ASSERT_GT(raised.size(), 30u) << "the scan found too few events: " << root;
  for (const auto& [no, where] : raised) {
    ASSERT_LE(no, 255) << where;
    EXPECT_NE(SystemEventText(static_cast<std::uint8_t>(no), 1, 0, ""), "")
        << "event " << no << " (" << where << ") has no text";
  }
}

// The twelve lost/restored pairs: a restoration without a loss is dropped, a loss is logged once
// until its restoration, and each subject (module, instance, channel and direction, disk area)
// keeps a flag of its own.
TEST(SystemLogPairs, EachPairPassesOnlyOnAChange) {
  struct Subject {
    std::uint32_t p0;
    std::uint16_t p1;
  };
  struct Case {
    const char* name;
    std::uint8_t lost;
    Subject one;
    bool twoSubjects;  // false: the pair has one flag, whatever the parameters
    Subject other;
  };
  const Case cases[] = {
      {"K6 module", 48, {1, 0}, true, {8, 0}},
      {"K5 instance", 56, {1, 0}, true, {8, 0}},
      {"line control", 58, {0, 0}, false, {5, 1}},
      {"CTI", 64, {0, 0}, false, {5, 1}},
      {"database", 72, {0, 0}, false, {5, 1}},
      {"no recording", 80, {0, 0}, false, {5, 1}},
      {"no billing", 82, {0, 0}, false, {5, 1}},
      {"D channel", 84, {256, 0}, true, {256, 1}},
      {"SIP", 86, {1, 1}, true, {1, 0}},
      {"PRI sync", 88, {8, 0}, true, {8, 1}},
      {"Ethernet sync", 90, {1, 0}, true, {2, 0}},
      {"disk space", 96, {3, 0}, true, {1, 0}},
  };
  test::TempDir dir;
  SetTextSettingDefaults(MutableTextSettings(), dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLogSysThread t({.PaceMs = 60000, .MailTimeoutMs = 1000});
    const std::uint8_t restored = c.lost + 1;
    auto report = [&](std::uint8_t no, Subject s) { t.Add_Raport(no, s.p0, s.p1, "x"); };
    report(restored, c.one);
    EXPECT_EQ(t.QueuedEvents(), 0u) << "restored without a loss";
    report(c.lost, c.one);
    report(c.lost, c.one);
    EXPECT_EQ(t.QueuedEvents(), 1u) << "lost, lost again";
    report(c.lost, c.other);
    EXPECT_EQ(t.QueuedEvents(), c.twoSubjects ? 2u : 1u) << "lost, another subject";
    report(restored, c.one);
    report(restored, c.one);
    EXPECT_EQ(t.QueuedEvents(), c.twoSubjects ? 3u : 2u) << "restored, restored again";
    report(restored, c.other);
    EXPECT_EQ(t.QueuedEvents(), c.twoSubjects ? 4u : 2u) << "the other subject restored";
    report(c.lost, c.one);
    EXPECT_EQ(t.QueuedEvents(), c.twoSubjects ? 5u : 3u) << "lost anew";
  }
  SetTextSettingDefaults(MutableTextSettings(), dir.path());
}

// Each test gets its own settings, log file and fixed clock; the log is stopped at its end.
class SystemLogTest : public ::testing::Test {
 protected:
  SystemLogTest() : clock_(EncodeDateTime(2024, 5, 6, 7, 8, 9)) {}
  void SetUp() override {
    SetTextSettingDefaults(MutableTextSettings(), dir_.path());
  }
  void TearDown() override {
    StopSystemLog();
    SetTextSettingDefaults(MutableTextSettings(), dir_.path());
  }
  // The log file's lines, converted back to UTF-8.
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    std::istringstream in(FromAnsi(test::ReadText(dir_ / "System.log")));
    std::string line;
    while (std::getline(in, line)) {
      EXPECT_TRUE(!line.empty() && line.back() == '\r');
      line.pop_back();
      out.push_back(line);
    }
    return out;
  }
  static std::string L(const std::string& text) { return "2024-05-06\t07:08:09\t" + text; }

  test::TempDir dir_;
  test::ManualClock clock_;
};

TEST_F(SystemLogTest, PairedEventsPassOnlyOnAChangeAndStopWritesTheRest) {
  // A long pace: one event is taken at once, the rest only by the stop.
  StartSystemLog({.PaceMs = 60000, .MailTimeoutMs = 1000});
  ReportSystemEvent(1, 0, 0, "");
  ReportSystemEvent(48, 3, 0, "");
  ReportSystemEvent(48, 3, 1, "");  // same module, same flag: dropped
  ReportSystemEvent(49, 4, 0, "");  // never lost: dropped
  ReportSystemEvent(49, 3, 0, "");
  ReportSystemEvent(84, 9, 0, "");
  ReportSystemEvent(84, 9, 1, "");  // the other direction has its own flag
  ReportSystemEvent(48, 9, 0, "");  // module out of range: logged without a flag
  ReportSystemEvent(48, 9, 0, "");
  ReportSystemEvent(200, 1, 2, "x");
  ReportSystemEvent(2, 0, 0, "");
  StopSystemLog();
  ReportSystemEvent(4, 0, 0, "");  // after the stop: dropped
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         L("Uruchomienie usługi systemowej \"Orvanta\"."),
                         L("Brak komunikacji z modułem nagrywania ( 3 )."),
                         L("Odzyskana komunikacja z modułem nagrywania ( 3 )."),
                         L("Brak sygnalizacji kanału \"D\" ISDN w łączu ( 9 ) kierunek ( rx )."),
                         L("Brak sygnalizacji kanału \"D\" ISDN w łączu ( 9 ) kierunek ( tx )."),
                         L("Brak komunikacji z modułem nagrywania ( 9 )."),
                         L("Brak komunikacji z modułem nagrywania ( 9 )."),
                         L(""),
                         L("Zatrzymanie usługi systemowej \"Orvanta\"."),
                     }));
}

// A log file that cannot be written (its folder read-only, or gone) loses no line: the lines wait,
// with the time they were made, and go to the file in order once it can be written.
TEST_F(SystemLogTest, LinesWaitWhileTheFileCannotBeWritten) {
  const std::string folder = dir_ / "later";
  test::WriteText(folder, "a file where the log's folder should be");
  MutableTextSettings().LogSys.FileName = folder + "/System.log";
  TLogSysThread t({.PaceMs = 1, .MailTimeoutMs = 1000});
  auto taken = [&t] {
    for (int i = 0; i < 5000 && t.QueuedEvents() != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return t.QueuedEvents() == 0;
  };
  t.Add_Raport(1, 0, 0, "");
  t.Add_Raport(48, 3, 0, "");
  t.Start();
  ASSERT_TRUE(taken());
  // One more taken after them: the thread has tried (and failed) to write the two before.
  t.Add_Raport(58, 0, 0, "");
  ASSERT_TRUE(taken());
  std::filesystem::remove(folder);
  std::filesystem::create_directories(folder);
  t.Add_Raport(49, 3, 0, "");
  ASSERT_TRUE(taken());
  t.Shutdown();
  t.Stop();
  std::vector<std::string> lines;
  std::istringstream in(FromAnsi(test::ReadText(folder + "/System.log")));
  std::string line;
  while (std::getline(in, line)) lines.push_back(line.substr(0, line.size() - 1));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       L("Uruchomienie usługi systemowej \"Orvanta\"."),
                       L("Brak komunikacji z modułem nagrywania ( 3 )."),
                       L("Brak komunikacji z modułem kontroli linii."),
                       L("Odzyskana komunikacja z modułem nagrywania ( 3 )."),
                   }));
}

TEST_F(SystemLogTest, DisabledQueueFullAndOversizedTextDropEvents) {
  TLogSysThread t({.PaceMs = 60000, .MailTimeoutMs = 1000});
  MutableTextSettings().LogSys.Enable = false;
  t.Add_Raport(48, 1, 0, "");  // dropped, and the flag stays clear
  MutableTextSettings().LogSys.Enable = true;
  t.Add_Raport(49, 1, 0, "");
  EXPECT_EQ(t.QueuedEvents(), 0u);
  t.Add_Raport(72, 0, 0, std::string(8193, 'x'));  // too long to queue: dropped, flag clear
  EXPECT_EQ(t.QueuedEvents(), 0u);
  t.Add_Raport(72, 0, 0, std::string(8000, 'y'));
  t.Add_Raport(72, 0, 0, "z");  // flag set by the one before
  EXPECT_EQ(t.QueuedEvents(), 1u);
  t.Add_Raport(76, 0, 0, std::string(500, 'q'));  // does not fit the text queue's bytes
  EXPECT_EQ(t.QueuedEvents(), 1u);
  t.Add_Raport(73, 0, 0, "");
  for (int i = 0; i < 40; ++i) t.Add_Raport(17, static_cast<std::uint32_t>(i), 1, "");
  EXPECT_EQ(t.QueuedEvents(), 32u);
  t.Start();
  t.Shutdown();
  t.Stop();
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 32u);
  EXPECT_EQ(lines[0], L("Błąd komunikacji z bazą danych { " + std::string(8000, 'y') + " }."));
  EXPECT_EQ(lines[1], L("Odzyskana komunikacja z bazą danych."));
  EXPECT_EQ(lines[31], L("Zmiana konfiguracji systemu z ( 0.0.0.29:1 )."));
}

TEST_F(SystemLogTest, EventsAreMailedWithTheirLine) {
  SmtpSink sink;
  ASSERT_GT(sink.port(), 0);
  TLog_Sys_Set& s = MutableTextSettings().LogSys;
  s.FileName.clear();  // mail only
  s.EMail2 = "admin@example.pl";
  s.EMail4 = "serwis@example.pl";
  s.Smtp_Host = "127.0.0.1";
  s.Smtp_Port = static_cast<std::uint16_t>(sink.port());
  s.Smtp_Login = "k6@example.pl";
  StartSystemLog({.PaceMs = 1, .MailTimeoutMs = 5000});
  ReportSystemEvent(97, 2, 0, "");
  ReportSystemEvent(96, 2, 0, "");
  const auto msgs = sink.WaitMessages(1);
  StopSystemLog();
  ASSERT_EQ(msgs.size(), 1u);
  auto info = SmtpSink::Info(msgs[0]);
  EXPECT_EQ(info["env_from"], "k6@example.pl");
  EXPECT_EQ(info["env_to"], "admin@example.pl,serwis@example.pl");
  EXPECT_EQ(info["from"], "\"Quelda K6\" <k6@example.pl>");
  EXPECT_EQ(info["subject"], "Informacja systemu K6");
  EXPECT_EQ(info["date"], MailDate(clock_.Now()));
  EXPECT_EQ(info["body_charset"], "iso-8859-2");
  // ń is F1 in ISO-8859-2.
  EXPECT_EQ(info["body_hex"],
            test::Hex("2024-05-06\t07:08:09\tBrak wolnej przestrzeni na dysku w obszarze bufora nagra"
                      "\xF1.\n"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "System.log"));
}

TEST_F(SystemLogTest, MailFailureIsLoggedAndTheLineKept) {
  TLog_Sys_Set& s = MutableTextSettings().LogSys;
  s.EMail1 = "admin@example.pl";
  s.Smtp_Host = "127.0.0.1";
  s.Smtp_Port = 1;  // nothing listens there
  s.Smtp_Pass = "tajne-haslo";
  s.Smtp_Auth = true;
  StartSystemLog({.PaceMs = 1, .MailTimeoutMs = 2000});
  ReportSystemEvent(4, 0, 0, "");
  for (int i = 0; i < 500 && Lines().size() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  StopSystemLog();
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], L("Zatrzymanie systemu."));
  EXPECT_EQ(lines[1].rfind(L("Błąd wysyłania wiadomości email { "), 0), 0u) << lines[1];
  EXPECT_EQ(lines[1].substr(lines[1].size() - 3), " }.");
  EXPECT_EQ(lines[1].find("tajne"), std::string::npos);
}

// A server that takes the connection and never says a word: the stop breaks the mail off at once
// instead of waiting out its read time-out, and the events behind it still reach the file.
TEST_F(SystemLogTest, StopBreaksOffAMailInProgress) {
  const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(silent, 4), 0);
  socklen_t len = sizeof a;
  ::getsockname(silent, reinterpret_cast<sockaddr*>(&a), &len);
  TLog_Sys_Set& s = MutableTextSettings().LogSys;
  s.EMail1 = "admin@example.pl";
  s.Smtp_Host = "127.0.0.1";
  s.Smtp_Port = ntohs(a.sin_port);
  StartSystemLog({.PaceMs = 1, .MailTimeoutMs = 60000});
  ReportSystemEvent(4, 0, 0, "");
  for (int i = 0; i < 500 && Lines().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ReportSystemEvent(2, 0, 0, "");
  StopSystemLog();
  ::close(silent);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], L("Zatrzymanie systemu."));
  EXPECT_EQ(lines[1].rfind(L("Błąd wysyłania wiadomości email { "), 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], L("Zatrzymanie usługi systemowej \"Orvanta\"."));
}

// Several reporters at once: every line's text belongs to its own event.
class SystemLogConcurrency : public SystemLogTest {};

TEST_F(SystemLogConcurrency, TextsStayWithTheirEvents) {
  StartSystemLog({.PaceMs = 0, .MailTimeoutMs = 1000});
  std::vector<std::thread> reporters;
  for (std::uint16_t r = 1; r <= 4; ++r)
    reporters.emplace_back([r] {
      for (std::uint32_t i = 0; i < 200; ++i)
        ReportSystemEvent(112, i, r, std::to_string(r) + "-" + std::to_string(i));
    });
  for (auto& t : reporters) t.join();
  StopSystemLog();
  const auto lines = Lines();
  EXPECT_GE(lines.size(), 32u);
  for (const std::string& line : lines) {
    // "... ( i ) dla strumienia ( r ) o numerze seryjnym [ r-i ]."
    unsigned i = 0, r = 0, r2 = 0, i2 = 0;
    const auto at = line.find("nagrywania ( ");
    ASSERT_NE(at, std::string::npos) << line;
    ASSERT_EQ(std::sscanf(line.c_str() + at, "nagrywania ( %u ) dla strumienia ( %u ) o numerze seryjnym [ %u-%u ].",
                          &i, &r, &r2, &i2), 4) << line;
    EXPECT_EQ(r, r2) << line;
    EXPECT_EQ(i, i2) << line;
  }
}

}  // namespace
}  // namespace orv
