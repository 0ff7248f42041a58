#pragma once
// The name tables of the system window: a stored code is shown by its name, and a code outside
// its table by its number in decimal (so an unknown value is visible as what it is, never as a
// neighbouring entry). Texts are UTF-8.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace orv {

using NameTable = std::span<const char* const>;

// The name of `code` in `table`, or the code in decimal when the table has no such entry.
std::string NameOrNumber(NameTable table, std::uint32_t code);
// The names of the set bits (bit i = table[i]) in bit order, each followed by `after` and
// separated by `between` ("MAC IPV6 ", "Miejskie+SMDR_z_TAPI").
std::string BitNames(NameTable table, std::uint32_t bits, const char* between, const char* after);

// Channel settings.
inline constexpr std::array<const char*, 24> kControlModeNames = {
    "Kanał wyłączony", "P7-Biegunowość A", "P7-Biegunowość B", "P7-Biegunowość A lub B",
    "P7-Zmiana biegunowości", "Kontrola Audio", "Kontrola ISDN Ch_D", "Program", "Wyłączony",
    "K5-Biegunowość A", "K5-Biegunowość B", "K5-Biegunowość A lub B", "K5-Zmiana biegunowości",
    "Kontrola Audio-Smdr", "Kontrola Smdr ANAL&DIGI", "Kontrola Smdr ISDN", "TAPI/CTI-Aktywny",
    "TAPI/CTI-Połączony", "Multi SMDR ISDN_D", "Multi CTI_ACTI ISDN_D", "Multi CTI_CONN ISDN_D",
    "Kontrola VoIP", "Automatyczne", "Kontrola ISDN Ch_B"};
inline constexpr std::array<const char*, 10> kPairingModeNames = {
    "Wyłączone",
    "Zgodność linii K5@",
    "Zgodność numeru K5@ lub TAPI/CTI",
    "Zgodność linii TAPI/CTI",
    "Zgodność numerów K5@ lub TAPI/CTI (Nr1 lub Nr2)",
    "Zgodność z kanałem D ( tylko dla ISDN-u )",
    "Automatyczne",
    "Zgodność z kanałem B ( tylko dla ISDN-u )",
    "Zgodność z numerem wewnętrznym VoIP",
    "Zgodność z numerem wybranym lub clip VoIP"};
inline constexpr std::array<const char*, 8> kDspSelectionNames = {
    "Wyłączone",          "Dekodowanie DTMF",         "Dekodowanie FSK",
    "Dekodowanie DTMF i FSK", "Dekodowanie RING",     "Dekodowanie DTMF i RING",
    "Dekodowanie FSK i RING", "Dekodowanie DTMF i FSK i RING"};
inline constexpr std::array<const char*, 2> kVoipProtocolNames = {"Wyłączony", "SIP V2.0"};
inline constexpr std::array<const char*, 3> kVoipCheckBits = {"MAC", "IPV4", "IPV6"};
inline constexpr std::array<const char*, 2> kVoipTransportBits = {"UDP", "TCP"};

// System settings.
inline constexpr std::array<const char*, 4> kThreadPriorityNames = {"Bardzo wysoki", "Wysoki",
                                                                    "Ponad normalny", "Normalny"};
inline constexpr std::array<const char*, 2> kProcessPriorityNames = {"Wysoki", "Normalny"};
inline constexpr std::array<const char*, 6> kExportModeNames = {
    "Wyłączony",
    "Plik nagrania + Plik opisu",
    "Plik tekstowy z rejestracją",
    "Do bazy MySQL bez treści",
    "Do bazy MySQL z treścią",
    "Plik nagrania z nazwą typu 1"};
inline constexpr std::array<const char*, 9> kAgeNames = {
    "Nie usuwaj", "Tydzień", "2 tygodnie", "3 tygodnie", "Miesiąc",
    "2 miesiące", "Kwartał", "Pół roku",   "Rok"};
inline constexpr std::array<const char*, 9> kK5ProfileNames = {
    "Wyłączony",
    "Biling",
    "Biling + Porty",
    "TAPI/CTI + TRACE",
    "SMDR z TAPI",
    "Billing + Plugin \"Rej.dll\"",
    "Billing + Porty + Plugin \"Rej.dll\"",
    "TAPI/CTI + TRACE + Plugin \"Rej.dll\"",
    "SMDR z TAPI + Plugin \"Rej.dll\""};
inline constexpr std::array<const char*, 5> kParityNames = {"NONE", "SPACE", "MARK", "EVEN", "ODD"};
inline constexpr std::array<const char*, 4> kDataBitsNames = {"5 bitów", "6 bitów", "7 bitów",
                                                              "8 bitów"};
inline constexpr std::array<const char*, 3> kStopBitsNames = {"1 bit", "1.5 bitu", "2 bity"};
inline constexpr std::array<const char*, 7> kSmdrOptionBits = {
    "Miejskie", "Wewnętrzne", "SMDR_z_TAPI", "Śledzenie", "Nieodebrane", "Niedoszłe", "Logowanie"};
inline constexpr std::array<const char*, 4> kCtiDriverOptionNames = {
    "Wyłączone", "DEBUG", "MULTI_TSP", "DEBUG + MULTI_TSP"};
inline constexpr std::array<const char*, 6> kCtiDatabaseLinkNames = {
    "Wyłączone",
    "Identyfikacja rozmówców",
    "Stan centrali w bazie",
    "Identyfikacja rozmówców + Stan centrali w bazie",
    "Identyfikacja rozszerzona",
    "Identyfikacja rozszerzona + Stan centrali w bazie"};
// The second filter set also has entry 10.
inline constexpr std::array<const char*, 11> kFilterModeNames = {
    "Filtrowanie wyłączone",
    "Zachowaj nagrania dla zdefiniowanych numerów wewnętrznych",
    "Zachowaj nagrania z wyjątkiem zdefiniowanych numerów wewnętrznych",
    "Zachowaj nagrania dla zdefiniowanych numerów wybranych",
    "Zachowaj nagrania z wyjątkiem zdefiniowanych numerów wybranych",
    "Zachowaj nagrania dla zdefiniowanych kodów konta",
    "Zachowaj nagrania z wyjątkiem zdefiniowanych kodów konta",
    "Zachowaj nagrania dla zdefiniowanych numerów ddi/msn",
    "Zachowaj nagrania z wyjątkiem zdefiniowanych numerów ddi/msn",
    "Wymagane potwierdzenie nagrania przez V6uZOR",
    "Formuła filtrowania"};
inline constexpr std::array<const char*, 2> kStartupLevelNames = {"Automatyczna obsługa błędów",
                                                                  "Interaktywna obsługa błędów"};
inline constexpr std::array<const char*, 3> kLanSpeedNames = {"Auto", "10 Mbs", "100 Mbs"};
inline constexpr std::array<const char*, 1> kLcdModeNames = {"Auto"};

// "Tak" / "Nie".
inline const char* YesNo(bool v) { return v ? "Tak" : "Nie"; }

// What a password shows in a tree: eight asterisks whatever its length, nothing when empty.
inline std::string MaskedSecret(const std::string& secret) {
  return secret.empty() ? std::string() : std::string(8, '*');
}

}  // namespace orv
