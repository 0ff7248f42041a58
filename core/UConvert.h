#pragma once
// Conversions between numbers, times, addresses and phone numbers and the fixed text forms the
// server writes into its logs, mails, file names, dialogs and client replies. Several forms are
// particular to this system: times with an apostrophe after the minutes, thousands separated by
// apostrophes, money with a comma and an explicit plus sign, IPv6 texts with empty groups, and
// phone numbers packed two digits a byte with 0, * and # as the nibbles A, B and C.
// Texts are UTF-8; none of these functions keeps state or takes a lock, except MakeRandomId.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/DateTime.h"
#include "core/ShortString.h"

namespace orv {

// Money is a 64-bit fixed-point count of ten-thousandths.
inline constexpr std::int64_t kCurrencyScale = 10000;

// Decimal text of Value padded on the left up to Width: with blanks when it starts with "-",
// otherwise with Fill. Longer texts are not cut.
std::string IntToStrPad(std::int32_t Value, std::uint8_t Width, char Fill);
// The text cut to Len bytes, or padded on the right with Fill up to Len.
std::string StrFixLen(std::string_view Text, std::uint8_t Len, char Fill);
std::string RemoveSpaces(std::string_view Text);

// Lenient integer parsing: leading blanks, a sign, decimal or hexadecimal ("$", "x", "0x")
// digits up to the first that is not one or would overflow. Never fails: no digits give 0.
std::int64_t StrToInt64Val(std::string_view Text);
// Strict integer parsing: the whole text must be one number of the forms above (leading blanks
// allowed) that fits in 32 bits.
bool TryStrToIntStrict(std::string_view Text, std::int32_t& Value);

std::string BoolToStr01(std::uint8_t Flag);
bool StrToBool01(std::string_view Text);
// Decimal with a "+" in front of values above 0.
std::string IntToStrSigned(std::int16_t Value);

// Money as "+12,5", "-0,0001", "0": no trailing zeros, decimal comma, "+" above 0.
std::string CurrToStrSigned(std::int64_t Money);
// Money from a text with a decimal comma or point; anything that is not a number gives 0.
std::int64_t StrToCurrDot(std::string_view Text);

// 1'234'567
std::string IntToStrThousands(std::uint32_t Value);

// The locale's decimal separator (a comma).
inline constexpr char kDecimalSeparator = ',';
// A number in general format with the locale's decimal comma: at most Precision (1-18)
// significant digits, no trailing zeros ("4,6566", "1023", "0,5"); fixed notation while the
// number has at most Precision digits before the separator and is not below 0.00001 in size,
// otherwise "1,2346E20" or "1E-7". NaN and infinities give "NAN", "INF", "-INF".
std::string FloatToStrGeneral(double Value, int Precision);

std::string FormatDateYMD(TDateTime T);  // yyyy-mm-dd
std::string DateToStrYMD(TDateTime T);   // yyyy-mm-dd
std::string FormatTimeHMS(TDateTime T);  // hh:mm:ss
std::string FormatTimeHMSApos(TDateTime T);  // hh:mm'ss
// A duration in tenths of a second as h:mm'ss" (hours unpadded, tenths dropped).
std::string TenthsToHMS(std::uint32_t Tenths);
// Seconds below 6,000 as "mm:ss".
std::string SecondsToMMSS(std::uint16_t Seconds);
// "mm:ss" back to seconds; a text shorter than five characters gives 0.
std::uint16_t MMSSToSeconds(std::string_view Text);
// |A - B| in whole seconds (nearest, halves to even), at most 65,535.
std::uint16_t SecondsBetween16(TDateTime A, TDateTime B);

// The locale's full month name (1-12), as the holiday dates are written ("yyyy mmmm dd").
std::string LongMonthName(int Month);
// A date as "yyyy mmmm dd".
std::string FormatDateYMonD(TDateTime T);
// Reads "number month-name number". A month name that matches none gives month 1; false when
// either number is not a whole number that fits.
[[nodiscard]] bool ParseDateYMonD(std::string_view Text, std::uint16_t& First,
                                  std::uint16_t& Month, std::uint16_t& Last);

// 16 upper-case hex digits: a random 32-bit number, then month, day, hour and minute.
std::string MakeRandomId();

// Pairs of hex characters to bytes: at most MaxCount and at most half the text's length.
void HexToBytes(std::string_view Text, std::uint8_t* Out, std::uint8_t MaxCount);

// 0 equal, -1 to -3 equal but for that many extra characters in A, -4 different or shorter than
// six characters.
std::int32_t FuzzyCompare(std::string_view A, std::string_view B);
// The lower bound the call-record pairing compares FuzzyCompare's result with.
std::int32_t PairingMinimum();

std::string MacToStr(const std::uint8_t* Mac);  // 00-1A-2B-3C-4D-5E
void StrToMac(std::uint8_t* Mac, std::string_view Text);
std::string IPv4ToStr(const std::uint8_t* IP);
// Reads up to four dotted parts; bytes after the point where reading stops keep their contents.
void StrToIPv4(std::uint8_t* IP, std::string_view Text);
// "010.001.000.255" -> "10.1.0.255"
std::string IPv4Unpad(std::string_view Text);
// The first part in the top byte; a part above 255 reaches into the next bytes up.
std::uint32_t IPv4StrToDWord(std::string_view Text);
std::string DWordToIPv4Str(std::uint32_t Value);
// Eight groups of four hex digits, a zero group written as nothing: "::::::::" is all zeros.
std::string IPv6ToStr(const std::uint8_t* IP);
void StrToIPv6(std::uint8_t* IP, std::string_view Text);

// Phone number (bytes "0"-"9", "*", "#") to its packed form and back. Characters outside that
// alphabet are skipped when packing. Unpacking stops at the first nibble 0 or 13-15.
std::string NumberToBCD(std::string_view Number);
std::string BCDToNumber(std::string_view Packed);

// The same on short strings; false (and Out left empty) when the result does not fit.
template <std::size_t N, std::size_t M>
bool NumberToBCD(ShortString<N>& Packed, const ShortString<M>& Number) {
  const std::string p = NumberToBCD(Number.Raw());
  if (p.size() > N) {
    Packed.Clear();
    return false;
  }
  return Packed.SetRaw(p);
}
template <std::size_t N, std::size_t M>
bool BCDToNumber(ShortString<N>& Number, const ShortString<M>& Packed) {
  const std::string n = BCDToNumber(Packed.Raw());
  if (n.size() > N) {
    Number.Clear();
    return false;
  }
  return Number.SetRaw(n);
}

}  // namespace orv
