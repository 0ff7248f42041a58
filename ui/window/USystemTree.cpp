#include "ui/window/USystemTree.h"

#include <array>

#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "ui/window/USysSetTexts.h"

namespace orv {
namespace {

// ---- Value shapes shared by many items.
using U8Get = std::uint8_t (*)();
using TextGet = std::string (*)();

template <U8Get Get>
std::string Flag1(std::uint8_t) { return YesNo(Get() == 1); }
template <U8Get Get>
std::string FlagNz(std::uint8_t) { return YesNo(Get() != 0); }
template <TextGet Get>
std::string Text(std::uint8_t) { return Get(); }
template <TextGet Get>
std::string FileOrNie(std::uint8_t) {
  std::string f = Get();
  return f.empty() ? "Nie" : f;
}
template <TextGet Get>
std::string Masked(std::uint8_t) { return MaskedSecret(Get()); }
template <U8Get Get>
std::string Decimal(std::uint8_t) { return std::to_string(Get()); }
template <U8Get Get>
std::string ThreadPriority(std::uint8_t) { return NameOrNumber(kThreadPriorityTexts, Get()); }

std::string Empty(std::uint8_t) { return {}; }
std::string AlwaysNie(std::uint8_t) { return "Nie"; }

// ---- Items of their own.
std::string W8Service(std::uint8_t) {
  if (GetW8Enabled() != 1) return "Nie";
  const std::string driver = GetCtiDriver();
  return driver.empty() ? "Tak" : "Tak + sterownik TAPI/CTI ( " + driver + " )";
}
std::string ProcessPriority(std::uint8_t) { return NameOrNumber(kProcessPriorityTexts, GetProcessPriority()); }
std::string BillingDelay(std::uint8_t) { return std::to_string(GetBillingDelayTime()) + " s"; }
std::string ExportMode(std::uint8_t) { return NameOrNumber(kAutoExportModeTexts, GetAutoExportMode()); }
std::string DeleteAge(std::uint8_t) { return NameOrNumber(kDeleteRegistrationsAgeTexts, GetDeleteRegistrationsAge()); }
std::string BufferFull(std::uint8_t) { return std::to_string(GetDeleteWhenBufferFull()) + " %"; }
std::string MultiCardPort(std::uint8_t port) { return YesNo(GetMultiCardPortEnabled(port) != 0); }
std::string RecorderProfile(std::uint8_t n) { return NameOrNumber(kRecorderProfileTexts, GetRecorderProfile(n)); }
std::string RecorderLocation(std::uint8_t n) { return GetRecorderLocation(n); }
std::string ReportInterval(std::uint8_t) { return std::to_string(GetReportInterval()) + " minut(y)(e)"; }
std::string NoRecordingAlarm(std::uint8_t) {
  const std::uint16_t m = GetAlarmNoRecordingMinutes();
  return m != 0 ? std::to_string(m) + " minut(y)(e)" : "Nie";
}
std::string RecorderModule(std::uint8_t n) {
  std::string kind;
  switch (GetModuleKind(n)) {
    case 'N': kind = "NORM "; break;
    case 'O': kind = "OLD  "; break;
    case 'P': kind = "PRI  "; break;
    case 'V': kind = "K6_V4"; break;
    default: break;
  }
  if (!kind.empty()) {
    const std::string port = GetModulePort(n);
    if (port.find("USBb") != std::string::npos) kind += "baza";
    else if (port.find("USBm") != std::string::npos) kind += "mini";
  }
  return GetModuleIdentity(n) + " " + kind;
}
std::string K5ATRecorder(std::uint8_t n) { return GetK5ATRecorderId(n); }

// The RS232 items show "--" while no COM port is set, the TCP/IP items while no host is.
bool NoComPort() { return GetCtiComPort() == 0; }
bool NoTcpHost() { return GetCtiTcpHost().empty(); }
std::string CtiDriver(std::uint8_t) {
  const std::string d = GetCtiDriver();
  return d.empty() ? "--" : d;
}
std::string CtiComPort(std::uint8_t) { return NoComPort() ? "--" : "COM" + std::to_string(GetCtiComPort()); }
std::string CtiComSpeed(std::uint8_t) {
  return NoComPort() ? "--" : std::to_string(GetCtiComSpeed()) + " bodów";
}
std::string CtiComParity(std::uint8_t) {
  return NoComPort() ? "--" : NameOrNumber(kCtiComParityTexts, GetCtiComParity());
}
std::string CtiComDataBits(std::uint8_t) {
  return NoComPort() ? "--" : NameOrNumber(kCtiComDataBitsTexts, GetCtiComDataBits());
}
std::string CtiComStopBits(std::uint8_t) {
  return NoComPort() ? "--" : NameOrNumber(kCtiComStopBitsTexts, GetCtiComStopBits());
}
std::string CtiTcpHost(std::uint8_t) { return NoTcpHost() ? "--" : GetCtiTcpHost(); }
std::string CtiTcpPort(std::uint8_t) { return NoTcpHost() ? "--" : std::to_string(GetCtiTcpPort()); }
std::string CtiSmdrOptions(std::uint8_t) { return BitNames(kCtiOptions1BitTexts, GetCtiOptions1(), "+", ""); }
std::string CtiDriverOptions(std::uint8_t) { return NameOrNumber(kCtiOptions2Texts, GetCtiOptions2()); }
std::string CtiDatabaseLink(std::uint8_t) { return NameOrNumber(kCtiDatabaseLinkTexts, GetCtiDatabaseLink()); }
// Set 1 has ten modes, set 2 also "Formuła filtrowania".
std::string FilterMode1(std::uint8_t) {
  return NameOrNumber(NameTable(kRecFilterModeTexts).first(10), GetRecFilter1Mode());
}
std::string FilterMode2(std::uint8_t) { return NameOrNumber(kRecFilterModeTexts, GetRecFilter2Mode()); }
std::string FilterMask1(std::uint8_t k) { return GetRecFilter1Mask(k); }
std::string FilterMask2(std::uint8_t k) { return GetRecFilter2Mask(k); }
std::string SqlPort(std::uint8_t) { return std::to_string(GetSqlPort()); }
std::string OutgoingRule(std::uint8_t n) { return GetOutgoingNumberRule(n); }
std::string IncomingRule(std::uint8_t n) { return GetIncomingNumberRule(n); }
std::string StartupLevel(std::uint8_t) { return NameOrNumber(kStartupLevelTexts, GetStartupLevel()); }
std::string VoipLcdMode(std::uint8_t n) { return NameOrNumber(kVoipModuleLcdModeTexts, GetVoipModuleLcdMode(n)); }
std::string VoipLanRx(std::uint8_t n) { return NameOrNumber(kVoipModuleLanModeTexts, GetVoipModuleLanRx(n)); }
std::string VoipLanTx(std::uint8_t n) { return NameOrNumber(kVoipModuleLanModeTexts, GetVoipModuleLanTx(n)); }

// The nodes in tree order; the comment is the absolute index.
constexpr std::array<SysNodeRow, kSystemTreeNodes> kRows = {{
    {-1, 0, SysNodeKind::Group, "Usługi", nullptr, 0},  // 0
    {0, 1, SysNodeKind::Item, "Autostart                : ", &Flag1<GetAutostart>, 0},  // 1
    {0, 2, SysNodeKind::Item, "K6 ( nagrywanie rozmów ) : ", &Flag1<GetK6Enabled>, 0},  // 2
    {0, 3, SysNodeKind::Item, "K5 ( biling )            : ", &Flag1<GetK5Enabled>, 0},  // 3
    {0, 4, SysNodeKind::Item, "P7 ( rozszerzenia )      : ", &Flag1<GetP7Enabled>, 0},  // 4
    {0, 5, SysNodeKind::Item, "W8 ( call center )       : ", &W8Service, 0},  // 5
    {0, 6, SysNodeKind::Item, "Priorytet K6             : ", &ThreadPriority<GetK6ThreadPriority>, 0},  // 6
    {0, 6, SysNodeKind::Item, "Priorytet K5 & P7        : ", &ThreadPriority<GetK5P7ThreadPriority>, 0},  // 7
    {0, 6, SysNodeKind::Item, "Priorytet W8             : ", &ThreadPriority<GetW8ThreadPriority>, 0},  // 8
    {0, 6, SysNodeKind::Item, "Priorytet procesu        : ", &ProcessPriority, 0},  // 9
    {0, 6, SysNodeKind::Item, "Główny wątek             : ", &ThreadPriority<GetMainThreadPriority>, 0},  // 10
    {-1, 7, SysNodeKind::Group, "Katalogi", nullptr, 0},  // 11
    {11, 7, SysNodeKind::Item, "Katalog bufora nagrań : ", &Text<GetRecBufferDir>, 0},  // 12
    {11, 7, SysNodeKind::Item, "Katalog odtwarzania   : ", &Text<GetPlaybackDir>, 0},  // 13
    {11, 7, SysNodeKind::Item, "Katalog nagrań głowny : ", &Text<GetRecMainDir>, 0},  // 14
    {11, 7, SysNodeKind::Item, "Katalog nagrań zapas 1: ", &Text<GetRecSpare1Dir>, 0},  // 15
    {11, 7, SysNodeKind::Item, "Katalog nagrań zapas 2: ", &Text<GetRecSpare2Dir>, 0},  // 16
    {11, 7, SysNodeKind::Item, "Katalog eksportu      : ", &Text<GetExportDir>, 0},  // 17
    {11, 7, SysNodeKind::Item, "Katalog komunikatów   : ", &Text<GetPromptsDir>, 0},  // 18
    {11, 7, SysNodeKind::Item, "Katalog programów     : ", &Text<GetProgramsDir>, 0},  // 19
    {11, 7, SysNodeKind::Item, "Katalog udostępniania : ", &Text<GetShareDir>, 0},  // 20
    {11, 7, SysNodeKind::Item, "Katalog informacji    : ", &Text<GetInfoDir>, 0},  // 21
    {11, 7, SysNodeKind::Item, "Katalog archiwizacji  : ", &Text<GetArchiveDir>, 0},  // 22
    {-1, 8, SysNodeKind::Group, "Opcje rejestracji", nullptr, 0},  // 23
    {23, 9, SysNodeKind::Item, "Usuń przeterminowane rozmowy      : ", &Flag1<GetDeleteExpiredCalls>, 0},  // 24
    {23, 9, SysNodeKind::Item, "Usuń przeterminowane nagrania     : ", &Flag1<GetDeleteExpiredRecordings>, 0},  // 25
    {23, 10, SysNodeKind::Item, "Obsługa rozmów łączonych          : ", &Flag1<GetJoinedCallsEnabled>, 0},  // 26
    {23, 9, SysNodeKind::Item, "Czas temporyzacji bilingu         : ", &BillingDelay, 0},  // 27
    {23, 11, SysNodeKind::Item, "Automatyczny eksport rejestracji  : ", &ExportMode, 0},  // 28
    {23, 12, SysNodeKind::Item, "Automatyczne usuwanie rejestracji : ", &Flag1<GetAutoDeleteRegistrations>, 0},  // 29
    {23, 13, SysNodeKind::Item, "Usuwaj rejestrację starszą niż    : ", &DeleteAge, 0},  // 30
    {23, 14, SysNodeKind::Item, "Usuwaj gdy bufor zapełniony w     : ", &BufferFull, 0},  // 31
    {23, 15, SysNodeKind::Item, "Automatyczna archiwizacja         : ", &Flag1<GetAutoArchive>, 0},  // 32
    {23, 54, SysNodeKind::Item, "Identyfikacja rozmówcy z bazą     : ", &Flag1<GetCallerIdFromDatabase>, 0},  // 33
    {-1, 18, SysNodeKind::Group, "Zaawansowane", nullptr, 0},  // 34
    {34, 4, SysNodeKind::Item, "Karta wielokanałowa 1 0  : ", &MultiCardPort, 0},  // 35
    {34, 4, SysNodeKind::Item, "Karta wielokanałowa 1 1  : ", &MultiCardPort, 1},  // 36
    {34, 4, SysNodeKind::Item, "Karta wielokanałowa 1 2  : ", &MultiCardPort, 2},  // 37
    {34, 4, SysNodeKind::Item, "Karta wielokanałowa 1 3  : ", &MultiCardPort, 3},  // 38
    {34, 4, SysNodeKind::Item, "Karta wielokanałowa 2 0  : ", &MultiCardPort, 4},  // 39
    {34, 4, SysNodeKind::Item, "Karta wielokanałowa 2 1  : ", &MultiCardPort, 5},  // 40
    {34, 4, SysNodeKind::Item, "Karta wielokanałowa 2 2  : ", &MultiCardPort, 6},  // 41
    {34, 4, SysNodeKind::Item, "Karta wielokanałowa 2 3  : ", &MultiCardPort, 7},  // 42
    {34, 4, SysNodeKind::Item, "Karta wielokanałowa 3 0  : ", &MultiCardPort, 8},  // 43
    {34, 4, SysNodeKind::Item, "Karta wielokanałowa 3 1  : ", &MultiCardPort, 9},  // 44
    {34, 4, SysNodeKind::Item, "Karta wielokanałowa 3 2  : ", &MultiCardPort, 10},  // 45
    {34, 4, SysNodeKind::Item, "Karta wielokanałowa 3 3  : ", &MultiCardPort, 11},  // 46
    {34, 4, SysNodeKind::Item, "Karta wielokanałowa 4 0  : ", &MultiCardPort, 12},  // 47
    {34, 4, SysNodeKind::Item, "Karta wielokanałowa 4 1  : ", &MultiCardPort, 13},  // 48
    {34, 4, SysNodeKind::Item, "Karta wielokanałowa 4 2  : ", &MultiCardPort, 14},  // 49
    {34, 4, SysNodeKind::Item, "Karta wielokanałowa 4 3  : ", &MultiCardPort, 15},  // 50
    {-1, 28, SysNodeKind::Group, "Bilingi", nullptr, 0},  // 51
    {51, 0, SysNodeKind::Item, "Profil 1      : ", &RecorderProfile, 1},  // 52
    {51, 28, SysNodeKind::Fixed, "Rejestrator 1 : >", nullptr, 0},  // 53
    {51, 3, SysNodeKind::Fixed, "Rozliczanie 1 : >", nullptr, 0},  // 54
    {51, 44, SysNodeKind::Item, "Lokalizacja 1 : ", &RecorderLocation, 1},  // 55
    {51, 0, SysNodeKind::Item, "Profil 2      : ", &RecorderProfile, 2},  // 56
    {51, 28, SysNodeKind::Fixed, "Rejestrator 2 : >", nullptr, 0},  // 57
    {51, 3, SysNodeKind::Fixed, "Rozliczanie 2 : >", nullptr, 0},  // 58
    {51, 44, SysNodeKind::Item, "Lokalizacja 2 : ", &RecorderLocation, 2},  // 59
    {51, 0, SysNodeKind::Item, "Profil 3      : ", &RecorderProfile, 3},  // 60
    {51, 28, SysNodeKind::Fixed, "Rejestrator 3 : >", nullptr, 0},  // 61
    {51, 3, SysNodeKind::Fixed, "Rozliczanie 3 : >", nullptr, 0},  // 62
    {51, 44, SysNodeKind::Item, "Lokalizacja 3 : ", &RecorderLocation, 3},  // 63
    {51, 0, SysNodeKind::Item, "Profil 4      : ", &RecorderProfile, 4},  // 64
    {51, 28, SysNodeKind::Fixed, "Rejestrator 4 : >", nullptr, 0},  // 65
    {51, 3, SysNodeKind::Fixed, "Rozliczanie 4 : >", nullptr, 0},  // 66
    {51, 44, SysNodeKind::Item, "Lokalizacja 4 : ", &RecorderLocation, 4},  // 67
    {51, 0, SysNodeKind::Item, "Profil 5      : ", &RecorderProfile, 5},  // 68
    {51, 28, SysNodeKind::Fixed, "Rejestrator 5 : >", nullptr, 0},  // 69
    {51, 3, SysNodeKind::Fixed, "Rozliczanie 5 : >", nullptr, 0},  // 70
    {51, 44, SysNodeKind::Item, "Lokalizacja 5 : ", &RecorderLocation, 5},  // 71
    {51, 0, SysNodeKind::Item, "Profil 6      : ", &RecorderProfile, 6},  // 72
    {51, 28, SysNodeKind::Fixed, "Rejestrator 6 : >", nullptr, 0},  // 73
    {51, 3, SysNodeKind::Fixed, "Rozliczanie 6 : >", nullptr, 0},  // 74
    {51, 44, SysNodeKind::Item, "Lokalizacja 6 : ", &RecorderLocation, 6},  // 75
    {51, 0, SysNodeKind::Item, "Profil 7      : ", &RecorderProfile, 7},  // 76
    {51, 28, SysNodeKind::Fixed, "Rejestrator 7 : >", nullptr, 0},  // 77
    {51, 3, SysNodeKind::Fixed, "Rozliczanie 7 : >", nullptr, 0},  // 78
    {51, 44, SysNodeKind::Item, "Lokalizacja 7 : ", &RecorderLocation, 7},  // 79
    {51, 0, SysNodeKind::Item, "Profil 8      : ", &RecorderProfile, 8},  // 80
    {51, 28, SysNodeKind::Fixed, "Rejestrator 8 : >", nullptr, 0},  // 81
    {51, 3, SysNodeKind::Fixed, "Rozliczanie 8 : >", nullptr, 0},  // 82
    {51, 44, SysNodeKind::Item, "Lokalizacja 8 : ", &RecorderLocation, 8},  // 83
    {-1, 30, SysNodeKind::Group, "Sieć", nullptr, 0},  // 84
    {84, 31, SysNodeKind::Fixed, "Serwer : >", nullptr, 0},  // 85
    {84, 32, SysNodeKind::Fixed, "Konta  : >", nullptr, 0},  // 86
    {-1, 33, SysNodeKind::Group, "Monitoring", nullptr, 0},  // 87
    {87, 9, SysNodeKind::Item, "Raportowanie co : ", &ReportInterval, 0},  // 88
    {87, 29, SysNodeKind::Item, "Raport do pliku : ", &FileOrNie<GetReportFile>, 0},  // 89
    {87, 34, SysNodeKind::Item, "Raport Email    : ", &FlagNz<GetReportEmailEnabled>, 0},  // 90
    {87, 43, SysNodeKind::Group, "Ustawienia EMail", nullptr, 0},  // 91
    {91, 39, SysNodeKind::Item, "EMail nadawcy   : ", &Text<GetReportSender>, 0},  // 92
    {91, 17, SysNodeKind::Item, "Serwer SMTP     : ", &Text<GetReportSmtpHost>, 0},  // 93
    {91, 38, SysNodeKind::Item, "Nazwa konta     : ", &Text<GetReportSmtpUser>, 0},  // 94
    {91, 35, SysNodeKind::Item, "Hasło           : ", &Masked<GetReportSmtpPassword>, 0},  // 95
    {91, 18, SysNodeKind::Item, "Autoryzacja     : ", &FlagNz<GetReportSmtpAuth>, 0},  // 96
    {91, 37, SysNodeKind::Item, "EMail odbiorcy  : ", &Text<GetReportRecipient>, 0},  // 97
    {91, 36, SysNodeKind::Item, "Temat           : ", &Text<GetReportSubject>, 0},  // 98
    {-1, 40, SysNodeKind::Group, "Alarmy", nullptr, 0},  // 99
    {99, 41, SysNodeKind::Item, "Wyświetl komunikat diagnostyczny      : ", &FlagNz<GetAlarmShowMessage>, 0},  // 100
    {99, 29, SysNodeKind::Item, "Zapisz raport do pliku                : ", &FileOrNie<GetAlarmLogFile>, 0},  // 101
    {99, 34, SysNodeKind::Item, "Wyślij Email                          : ", &FlagNz<GetAlarmEmailEnabled>, 0},  // 102
    {99, 43, SysNodeKind::Group, "Ustawienia EMail", nullptr, 0},  // 103
    {103, 39, SysNodeKind::Item, "EMail nadawcy   : ", &Text<GetAlarmSender>, 0},  // 104
    {103, 17, SysNodeKind::Item, "Serwer SMTP     : ", &Text<GetAlarmSmtpHost>, 0},  // 105
    {103, 38, SysNodeKind::Item, "Nazwa konta     : ", &Text<GetAlarmSmtpUser>, 0},  // 106
    {103, 35, SysNodeKind::Item, "Hasło           : ", &Masked<GetAlarmSmtpPassword>, 0},  // 107
    {103, 18, SysNodeKind::Item, "Autoryzacja     : ", &FlagNz<GetAlarmSmtpAuth>, 0},  // 108
    {103, 37, SysNodeKind::Item, "EMail odbiorcy  : ", &Text<GetAlarmRecipient>, 0},  // 109
    {103, 36, SysNodeKind::Item, "Temat           : ", &Text<GetAlarmSubject>, 0},  // 110
    {99, 42, SysNodeKind::Item, "Alarm, brak miejsca na dysku          : ", &FlagNz<GetAlarmOnDiskFull>, 0},  // 111
    {99, 42, SysNodeKind::Item, "Alarm, brak komunikacji z K6          : ", &FlagNz<GetAlarmOnK6Link>, 0},  // 112
    {99, 42, SysNodeKind::Item, "Alarm, brak komunikacji z K5          : ", &FlagNz<GetAlarmOnK5Link>, 0},  // 113
    {99, 42, SysNodeKind::Item, "Alarm, brak komunikacji z P7          : ", &FlagNz<GetAlarmOnP7Link>, 0},  // 114
    {99, 42, SysNodeKind::Item, "Alarm, błąd programu TT9              : ", &FlagNz<GetAlarmOnW8Error>, 0},  // 115
    {99, 42, SysNodeKind::Item, "Alarm, brak synchronizacji PRI (30B+D): ", &FlagNz<GetAlarmOnPriSync>, 0},  // 116
    {99, 42, SysNodeKind::Item, "Alarm, brak synchronizacji BRI (2B+D) : ", &FlagNz<GetAlarmOnBriSync>, 0},  // 117
    {99, 42, SysNodeKind::Item, "Alarm, brak rejestracji przez         : ", &NoRecordingAlarm, 0},  // 118
    {99, 42, SysNodeKind::Item, "Alarm, brak komunikacji z TAPI/CTI    : ", &Flag1<GetAlarmOnTapiLink>, 0},  // 119
    {99, 42, SysNodeKind::Item, "Alarm, brak komunikacji z bazą danych : ", &Flag1<GetAlarmOnDatabaseLink>, 0},  // 120
    {-1, 4, SysNodeKind::Group, "Podłączony sprzęt", nullptr, 0},  // 121
    {121, 4, SysNodeKind::Item, "Moduł nagrywania 1 : ", &RecorderModule, 1},  // 122
    {121, 4, SysNodeKind::Item, "Moduł nagrywania 2 : ", &RecorderModule, 2},  // 123
    {121, 4, SysNodeKind::Item, "Moduł nagrywania 3 : ", &RecorderModule, 3},  // 124
    {121, 4, SysNodeKind::Item, "Moduł nagrywania 4 : ", &RecorderModule, 4},  // 125
    {121, 4, SysNodeKind::Item, "Moduł nagrywania 5 : ", &RecorderModule, 5},  // 126
    {121, 4, SysNodeKind::Item, "Moduł nagrywania 6 : ", &RecorderModule, 6},  // 127
    {121, 4, SysNodeKind::Item, "Moduł nagrywania 7 : ", &RecorderModule, 7},  // 128
    {121, 4, SysNodeKind::Item, "Moduł nagrywania 8 : ", &RecorderModule, 8},  // 129
    {121, 4, SysNodeKind::Item, "Rejestrator K5AT 1 : ", &K5ATRecorder, 1},  // 130
    {121, 4, SysNodeKind::Item, "Rejestrator K5AT 2 : ", &K5ATRecorder, 2},  // 131
    {121, 4, SysNodeKind::Item, "Rejestrator K5AT 3 : ", &K5ATRecorder, 3},  // 132
    {121, 4, SysNodeKind::Item, "Rejestrator K5AT 4 : ", &K5ATRecorder, 4},  // 133
    {121, 4, SysNodeKind::Item, "Rejestrator K5AT 5 : ", &K5ATRecorder, 5},  // 134
    {121, 4, SysNodeKind::Item, "Rejestrator K5AT 6 : ", &K5ATRecorder, 6},  // 135
    {121, 4, SysNodeKind::Item, "Rejestrator K5AT 7 : ", &K5ATRecorder, 7},  // 136
    {121, 4, SysNodeKind::Item, "Rejestrator K5AT 8 : ", &K5ATRecorder, 8},  // 137
    {-1, 31, SysNodeKind::Group, "TAPI/CTI", nullptr, 0},  // 138
    {138, 31, SysNodeKind::Item, "Sterownik TAPI/CTI          : ", &CtiDriver, 0},  // 139
    {138, 23, SysNodeKind::Item, "Połączenie RS232 Port       : ", &CtiComPort, 0},  // 140
    {138, 23, SysNodeKind::Item, "Połączenie RS232 Prędkość   : ", &CtiComSpeed, 0},  // 141
    {138, 23, SysNodeKind::Item, "Połączenie RS232 Parzystość : ", &CtiComParity, 0},  // 142
    {138, 23, SysNodeKind::Item, "Połączenie RS232 Dane       : ", &CtiComDataBits, 0},  // 143
    {138, 23, SysNodeKind::Item, "Połączenie RS232 Bity Stopu : ", &CtiComStopBits, 0},  // 144
    {138, 30, SysNodeKind::Item, "Połączenie TCP/IP IP        : ", &CtiTcpHost, 0},  // 145
    {138, 30, SysNodeKind::Item, "Połączenie TCP/IP Port      : ", &CtiTcpPort, 0},  // 146
    {138, 28, SysNodeKind::Item, "Obsługa SMDR przez TAPI/CTI : ", &CtiSmdrOptions, 0},  // 147
    {138, 55, SysNodeKind::Item, "Opcje sterownika TAPI/CTI   : ", &CtiDriverOptions, 0},  // 148
    {138, 46, SysNodeKind::Item, "Definicja nr. wewnętrznych  : ", &Text<GetCtiExtensionsDef>, 0},  // 149
    {138, 56, SysNodeKind::Item, "Definicja portów miejskich  : ", &Text<GetCtiTrunksDef>, 0},  // 150
    {138, 54, SysNodeKind::Item, "Współpraca z bazą danych    : ", &CtiDatabaseLink, 0},  // 151
    {-1, 45, SysNodeKind::Group, "Filtrowanie nagrań", nullptr, 0},  // 152
    {152, 45, SysNodeKind::Item, "Rodzaj filtrowania   : ", &FilterMode1, 0},  // 153
    {152, 46, SysNodeKind::Item, "Maska filtrowania  1 : ", &FilterMask1, 1},  // 154
    {152, 46, SysNodeKind::Item, "Maska filtrowania  2 : ", &FilterMask1, 2},  // 155
    {152, 46, SysNodeKind::Item, "Maska filtrowania  3 : ", &FilterMask1, 3},  // 156
    {152, 46, SysNodeKind::Item, "Maska filtrowania  4 : ", &FilterMask1, 4},  // 157
    {152, 46, SysNodeKind::Item, "Maska filtrowania  5 : ", &FilterMask1, 5},  // 158
    {152, 46, SysNodeKind::Item, "Maska filtrowania  6 : ", &FilterMask1, 6},  // 159
    {152, 46, SysNodeKind::Item, "Maska filtrowania  7 : ", &FilterMask1, 7},  // 160
    {152, 46, SysNodeKind::Item, "Maska filtrowania  8 : ", &FilterMask1, 8},  // 161
    {152, 45, SysNodeKind::Item, "Rodzaj filtrowania   : ", &FilterMode2, 0},  // 162
    {152, 46, SysNodeKind::Item, "Maska filtrowania  1 : ", &FilterMask2, 1},  // 163
    {152, 46, SysNodeKind::Item, "Maska filtrowania  2 : ", &FilterMask2, 2},  // 164
    {152, 46, SysNodeKind::Item, "Maska filtrowania  3 : ", &FilterMask2, 3},  // 165
    {152, 46, SysNodeKind::Item, "Maska filtrowania  4 : ", &FilterMask2, 4},  // 166
    {152, 46, SysNodeKind::Item, "Maska filtrowania  5 : ", &FilterMask2, 5},  // 167
    {152, 46, SysNodeKind::Item, "Maska filtrowania  6 : ", &FilterMask2, 6},  // 168
    {152, 46, SysNodeKind::Item, "Maska filtrowania  7 : ", &FilterMask2, 7},  // 169
    {152, 46, SysNodeKind::Item, "Maska filtrowania  8 : ", &FilterMask2, 8},  // 170
    {-1, 48, SysNodeKind::Group, "Baza MySQL", nullptr, 0},  // 171
    {171, 17, SysNodeKind::Item, "Numer IP lub nazwa : ", &Text<GetSqlHost>, 0},  // 172
    {171, 17, SysNodeKind::Item, "Port TCP           : ", &SqlPort, 0},  // 173
    {171, 53, SysNodeKind::Item, "Użytkownik         : ", &Text<GetSqlUser>, 0},  // 174
    {171, 35, SysNodeKind::Item, "Hasło              : ", &Masked<GetSqlPassword>, 0},  // 175
    {171, 51, SysNodeKind::Item, "Linux              : ", &Empty, 0},  // 176
    {171, 52, SysNodeKind::Item, "Obsługa potoków    : ", &AlwaysNie, 0},  // 177
    {171, 49, SysNodeKind::Item, "Szyfrowanie SSL    : ", &AlwaysNie, 0},  // 178
    {171, 50, SysNodeKind::Item, "Kompresja          : ", &AlwaysNie, 0},  // 179
    {-1, 23, SysNodeKind::Group, "Isdn i VoIP", nullptr, 0},  // 180
    {180, 55, SysNodeKind::Item, "Katalog śledzenia kanałów D             : ", &Text<GetDChannelTraceDir>, 0},  // 181
    {180, 57, SysNodeKind::Item, "Ile cyfr pobrać z numeru dołączonego    : ", &Decimal<GetCallingNumberDigits>, 0},  // 182
    {180, 22, SysNodeKind::Item, "Numer dla rozmów bez numeru dołączonego : ", &Text<GetDefaultCallingNumber>, 0},  // 183
    {180, 46, SysNodeKind::Item, "Przelicznik numeracji wychodzące 1      : ", &OutgoingRule, 1},  // 184
    {180, 46, SysNodeKind::Item, "Przelicznik numeracji wychodzące 2      : ", &OutgoingRule, 2},  // 185
    {180, 46, SysNodeKind::Item, "Przelicznik numeracji wychodzące 3      : ", &OutgoingRule, 3},  // 186
    {180, 46, SysNodeKind::Item, "Przelicznik numeracji wychodzące 4      : ", &OutgoingRule, 4},  // 187
    {180, 46, SysNodeKind::Item, "Przelicznik numeracji wychodzące 5      : ", &OutgoingRule, 5},  // 188
    {180, 46, SysNodeKind::Item, "Przelicznik numeracji wychodzące 6      : ", &OutgoingRule, 6},  // 189
    {180, 46, SysNodeKind::Item, "Przelicznik numeracji wychodzące 7      : ", &OutgoingRule, 7},  // 190
    {180, 46, SysNodeKind::Item, "Przelicznik numeracji wychodzące 8      : ", &OutgoingRule, 8},  // 191
    {180, 57, SysNodeKind::Item, "Ile cyfr pobrać z numeru DDI/MSN        : ", &Decimal<GetDdiDigits>, 0},  // 192
    {180, 22, SysNodeKind::Item, "Numer dla rozmów bez numeru DDI/MSN     : ", &Text<GetDefaultDdiNumber>, 0},  // 193
    {180, 46, SysNodeKind::Item, "Przelicznik numeracji przychodzące 1    : ", &IncomingRule, 1},  // 194
    {180, 46, SysNodeKind::Item, "Przelicznik numeracji przychodzące 2    : ", &IncomingRule, 2},  // 195
    {180, 46, SysNodeKind::Item, "Przelicznik numeracji przychodzące 3    : ", &IncomingRule, 3},  // 196
    {180, 46, SysNodeKind::Item, "Przelicznik numeracji przychodzące 4    : ", &IncomingRule, 4},  // 197
    {180, 46, SysNodeKind::Item, "Przelicznik numeracji przychodzące 5    : ", &IncomingRule, 5},  // 198
    {180, 46, SysNodeKind::Item, "Przelicznik numeracji przychodzące 6    : ", &IncomingRule, 6},  // 199
    {180, 46, SysNodeKind::Item, "Przelicznik numeracji przychodzące 7    : ", &IncomingRule, 7},  // 200
    {180, 46, SysNodeKind::Item, "Przelicznik numeracji przychodzące 8    : ", &IncomingRule, 8},  // 201
    {-1, 58, SysNodeKind::Group, "Asysta", nullptr, 0},  // 202
    {202, 59, SysNodeKind::Item, "Zezwalaj na automatyczną aktualizację programu i zdalną pomoc : ", &FlagNz<GetRemoteAssistAllowed>, 0},  // 203
    {202, 60, SysNodeKind::Item, "Poziom uruchomienia systemu : ", &StartupLevel, 0},  // 204
    {-1, 30, SysNodeKind::Group, "VoIP", nullptr, 0},  // 205
    {205, 22, SysNodeKind::Item, "VoIP 1 Tryb LCD : ", &VoipLcdMode, 1},  // 206
    {205, 30, SysNodeKind::Item, "VoIP 1 LAN Rx   : ", &VoipLanRx, 1},  // 207
    {205, 30, SysNodeKind::Item, "VoIP 1 LAN Tx   : ", &VoipLanTx, 1},  // 208
    {205, 22, SysNodeKind::Item, "VoIP 2 Tryb LCD : ", &VoipLcdMode, 2},  // 209
    {205, 30, SysNodeKind::Item, "VoIP 2 LAN Rx   : ", &VoipLanRx, 2},  // 210
    {205, 30, SysNodeKind::Item, "VoIP 2 LAN Tx   : ", &VoipLanTx, 2},  // 211
    {205, 22, SysNodeKind::Item, "VoIP 3 Tryb LCD : ", &VoipLcdMode, 3},  // 212
    {205, 30, SysNodeKind::Item, "VoIP 3 LAN Rx   : ", &VoipLanRx, 3},  // 213
    {205, 30, SysNodeKind::Item, "VoIP 3 LAN Tx   : ", &VoipLanTx, 3},  // 214
    {205, 22, SysNodeKind::Item, "VoIP 4 Tryb LCD : ", &VoipLcdMode, 4},  // 215
    {205, 30, SysNodeKind::Item, "VoIP 4 LAN Rx   : ", &VoipLanRx, 4},  // 216
    {205, 30, SysNodeKind::Item, "VoIP 4 LAN Tx   : ", &VoipLanTx, 4},  // 217
    {205, 22, SysNodeKind::Item, "VoIP 5 Tryb LCD : ", &VoipLcdMode, 5},  // 218
    {205, 30, SysNodeKind::Item, "VoIP 5 LAN Rx   : ", &VoipLanRx, 5},  // 219
    {205, 30, SysNodeKind::Item, "VoIP 5 LAN Tx   : ", &VoipLanTx, 5},  // 220
    {205, 22, SysNodeKind::Item, "VoIP 6 Tryb LCD : ", &VoipLcdMode, 6},  // 221
    {205, 30, SysNodeKind::Item, "VoIP 6 LAN Rx   : ", &VoipLanRx, 6},  // 222
    {205, 30, SysNodeKind::Item, "VoIP 6 LAN Tx   : ", &VoipLanTx, 6},  // 223
    {205, 22, SysNodeKind::Item, "VoIP 7 Tryb LCD : ", &VoipLcdMode, 7},  // 224
    {205, 30, SysNodeKind::Item, "VoIP 7 LAN Rx   : ", &VoipLanRx, 7},  // 225
    {205, 30, SysNodeKind::Item, "VoIP 7 LAN Tx   : ", &VoipLanTx, 7},  // 226
    {205, 22, SysNodeKind::Item, "VoIP 8 Tryb LCD : ", &VoipLcdMode, 8},  // 227
    {205, 30, SysNodeKind::Item, "VoIP 8 LAN Rx   : ", &VoipLanRx, 8},  // 228
    {205, 30, SysNodeKind::Item, "VoIP 8 LAN Tx   : ", &VoipLanTx, 8},  // 229
    {205, 55, SysNodeKind::Item, "VoIP Log SIP    : ", &Text<GetVoipSipLog>, 0},  // 230
    {205, 55, SysNodeKind::Item, "VoIP Log RTP    : ", &Text<GetVoipRtpLog>, 0},  // 231
    {205, 55, SysNodeKind::Item, "VoIP Log LAN    : ", &Text<GetVoipLanLog>, 0},  // 232
}};

}  // namespace

std::span<const SysNodeRow> SystemTreeRows() { return kRows; }

std::string SystemNodeText(int index) {
  if (index < 0 || index >= kSystemTreeNodes) return {};
  const SysNodeRow& r = kRows[static_cast<std::size_t>(index)];
  if (r.kind != SysNodeKind::Item) return r.label;
  return std::string(r.label) + r.value(r.arg);
}

}  // namespace orv
