#pragma once
// The texts the windows show for the codes stored in the settings records. Each table is indexed
// by the stored code; CodeText gives "" for a code the table does not name, so a damaged or newer
// value shows as nothing instead of reading past the table.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orv {


template <std::size_t N>
constexpr std::string_view CodeText(const std::array<std::string_view, N>& table, unsigned code) {
  return code < N ? table[code] : std::string_view{};
}

// ---- Recording settings: engine options ---------------------------------------------------

// Main, TK6, TK5/TP7 and TW8 thread priority; other codes leave the priority unchanged.
inline constexpr std::array<std::string_view, 4> kThreadPriorityTexts = {
    "Bardzo wysoki", "Wysoki", "Ponad normalny", "Normalny"};
// Process priority class; other codes leave the class unchanged.
inline constexpr std::array<std::string_view, 2> kProcessPriorityTexts = {"Wysoki", "Normalny"};
inline constexpr std::array<std::string_view, 6> kAutoExportModeTexts = {
    "Wyłączony",
    "Plik nagrania + Plik opisu",
    "Plik tekstowy z rejestracją",
    "Do bazy MySQL bez treści",
    "Do bazy MySQL z treścią",
    "Plik nagrania z nazwą typu 1"};
inline constexpr std::array<std::string_view, 9> kDeleteRegistrationsAgeTexts = {
    "Nie usuwaj", "Tydzień",  "2 tygodnie", "3 tygodnie", "Miesiąc",
    "2 miesiące", "Kwartał", "Pół roku",   "Rok"};
inline constexpr std::array<std::string_view, 2> kStartupLevelTexts = {
    "Automatyczna obsługa błędów", "Interaktywna obsługa błędów"};

// ---- Recording settings: CTI link ---------------------------------------------------------

inline constexpr std::array<std::string_view, 5> kCtiComParityTexts = {
    "NONE", "SPACE", "MARK", "EVEN", "ODD"};
inline constexpr std::array<std::string_view, 4> kCtiComDataBitsTexts = {
    "5 bitów", "6 bitów", "7 bitów", "8 bitów"};
inline constexpr std::array<std::string_view, 3> kCtiComStopBitsTexts = {
    "1 bit", "1.5 bitu", "2 bity"};
// Driver options: bit 1 DEBUG, bit 2 MULTI_TSP.
inline constexpr std::array<std::string_view, 4> kCtiOptions2Texts = {
    "Wyłączone", "DEBUG", "MULTI_TSP", "DEBUG + MULTI_TSP"};
// Call kinds handled as SMDR through the CTI driver: the name of bit value 1 << i.
inline constexpr std::array<std::string_view, 7> kCtiOptions1BitTexts = {
    "Miejskie",    "Wewnętrzne", "SMDR_z_TAPI", "Śledzenie",
    "Nieodebrane", "Niedoszłe",  "Logowanie"};
inline constexpr std::array<std::string_view, 6> kCtiDatabaseLinkTexts = {
    "Wyłączone",
    "Identyfikacja rozmówców",
    "Stan centrali w bazie",
    "Identyfikacja rozmówców + Stan centrali w bazie",
    "Identyfikacja rozszerzona",
    "Identyfikacja rozszerzona + Stan centrali w bazie"};

// The names of the set bits of the SMDR call kinds, joined by "+" ("" when none is set).
std::string CtiOptions1Text(std::uint8_t bits);

// ---- Recording settings: filter ----------------------------------------------------------

// Both stages; code 10 only on stage 2.
inline constexpr std::array<std::string_view, 11> kRecFilterModeTexts = {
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

// ---- Recording settings: channels ---------------------------------------------------------

inline constexpr std::array<std::string_view, 24> kChannelControlModeTexts = {
    "Kanał wyłączony",
    "P7-Biegunowość A",
    "P7-Biegunowość B",
    "P7-Biegunowość A lub B",
    "P7-Zmiana biegunowości",
    "Kontrola Audio",
    "Kontrola ISDN Ch_D",
    "Program",
    "Wyłączony",
    "K5-Biegunowość A",
    "K5-Biegunowość B",
    "K5-Biegunowość A lub B",
    "K5-Zmiana biegunowości",
    "Kontrola Audio-Smdr",
    "Kontrola Smdr ANAL&DIGI",
    "Kontrola Smdr ISDN",
    "TAPI/CTI-Aktywny",
    "TAPI/CTI-Połączony",
    "Multi SMDR ISDN_D",
    "Multi CTI_ACTI ISDN_D",
    "Multi CTI_CONN ISDN_D",
    "Kontrola VoIP",
    "Automatyczne",
    "Kontrola ISDN Ch_B"};
inline constexpr std::array<std::string_view, 10> kChannelPabxPairingTexts = {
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
// Signal detectors, bit set: 1 DTMF, 2 FSK, 4 RING.
inline constexpr std::array<std::string_view, 8> kChannelDspFunctionsTexts = {
    "Wyłączone",
    "Dekodowanie DTMF",
    "Dekodowanie FSK",
    "Dekodowanie DTMF i FSK",
    "Dekodowanie RING",
    "Dekodowanie DTMF i RING",
    "Dekodowanie FSK i RING",
    "Dekodowanie DTMF i FSK i RING"};
inline constexpr std::array<std::string_view, 2> kChannelVoipProtocolTexts = {"Wyłączony",
                                                                             "SIP V2.0"};

// ---- Recording settings: modules ----------------------------------------------------------

inline constexpr std::array<std::string_view, 1> kVoipModuleLcdModeTexts = {"Auto"};
inline constexpr std::array<std::string_view, 3> kVoipModuleLanModeTexts = {"Auto", "10 Mbs",
                                                                           "100 Mbs"};

// The kind of a K6 module slot as the system window shows it: "NORM ", "OLD  ", "PRI  " or
// "K6_V4", followed by "baza" when the device description names a base unit ("USBb") or "mini"
// for a mini unit ("USBm"); "" for the other kind letters.
std::string ModuleKindText(std::uint8_t kind, std::string_view portDescription);

// ---- Profile slots and billing profiles ---------------------------------------------------

inline constexpr std::array<std::string_view, 9> kRecorderProfileTexts = {
    "Wyłączony",
    "Biling",
    "Biling + Porty",
    "TAPI/CTI + TRACE",
    "SMDR z TAPI",
    "Billing + Plugin \"Rej.dll\"",
    "Billing + Porty + Plugin \"Rej.dll\"",
    "TAPI/CTI + TRACE + Plugin \"Rej.dll\"",
    "SMDR z TAPI + Plugin \"Rej.dll\""};
inline constexpr std::array<std::string_view, 2> kProfileTransferCallModeTexts = {
    "Normalne taryfikowanie", "Część kosztów na łączącego"};
inline constexpr std::array<std::string_view, 2> kProfileLocalCallModeTexts = {
    "Na podstawie prefiksów", "Wg numeru abonenta"};
inline constexpr std::array<std::string_view, 3> kProfileOperatorBillingModeTexts = {
    "Operator wyłączony", "Tylko cena operatora", "Dodaj cenę operatora"};
// Plan numbers 0-15.
inline constexpr std::array<std::string_view, 16> kPlanTexts = {
    "Plan A", "Plan B", "Plan C", "Plan D", "Plan E", "Plan F", "Plan G", "Plan H",
    "Plan I", "Plan J", "Plan K", "Plan L", "Plan M", "Plan N", "Plan O", "Plan P"};

}  // namespace orv
