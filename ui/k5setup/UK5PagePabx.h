#pragma once
// The PABX and SMDR settings page of the K5 setup dialog (page 1) with its SMDR header editor:
// the value texts of its three byte kinds and the parsers of its editors' texts, shared by the
// page and the SMDR preview.
//
// Node tags: section a, header b, item c. Sections 0 ("Centrala") and 1 (the SMDR line) carry
// header 0; sections 2-29 belong to header b (0-15). Item 0 is a group node; the header node is
// (2, h, 0), its "Status nagłówka" (2, h, 1).
#include <QString>
#include <cstdint>

namespace orv {

inline constexpr char kK5PabxPageTitle[] = "Edycja nastaw centrali telefonicznej";

// Sections of the page.
inline constexpr std::uint8_t kPabxSecCentrala = 0;
inline constexpr std::uint8_t kPabxSecLine = 1;
inline constexpr std::uint8_t kPabxSecStatus = 2;
inline constexpr std::uint8_t kPabxSecIdChar1 = 3;    // 3-10: identification characters 1-8
inline constexpr std::uint8_t kPabxSecIdField1 = 11;  // 11, 12: long identifications 1, 2
inline constexpr std::uint8_t kPabxSecTrunk = 13;
inline constexpr std::uint8_t kPabxSecDate = 14;
inline constexpr std::uint8_t kPabxSecTransfer = 19;
inline constexpr std::uint8_t kPabxSecPrice = 24;
inline constexpr std::uint8_t kPabxSecMask1 = 25;     // 25-28: location masks 1-4
inline constexpr std::uint8_t kPabxSecNextTest = 29;

// "$0D  .  CR", "$41  A"; empty for 255 (no character).
QString CharValueText(std::uint8_t code);
// The position counted from 1, "Maska lokalizacji 1"-"4" for 251-254, "Pole wyłączone" for 255;
// " ; " and the field number behind it when that is not 31.
QString PositionValueText(std::uint8_t position, std::uint8_t fieldNo);
// The number, or "Do pierwszej nie cyfry" for 255.
QString LengthValueText(std::uint8_t length);

// The editors' texts as numbers. They give the number as typed (a wider range than a byte), so
// that the page can refuse what does not fit instead of keeping its low bits.
// Empty: 255; one character: its cp1250 code; longer: the number it reads as ("13", "$0D").
std::int64_t ParseCharEntry(const QString& text);
// "Maska lokalizacji 1"-"4": 251-254, "Pole wyłączone": 255; otherwise the number before the
// first ";" less one, 255 for 0 or an empty text.
std::int64_t ParsePositionEntry(const QString& text);
// 31 without ";", otherwise the number behind the first ";".
std::int64_t ParseFieldNoEntry(const QString& text);
// "Do pierwszej nie cyfry": 255; otherwise the number.
std::int64_t ParseLengthEntry(const QString& text);

}  // namespace orv
