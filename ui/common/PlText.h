#pragma once
// Texts of the Polish locale for the forms, as Qt strings. The rules themselves are core's
// (core/UConvert.h: decimal comma, yyyy-mm-dd, hh:mm:ss); these only carry them into QString, so a
// form and the engine always write a number or a date the same way.
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/DateTime.h"

namespace orv {

// UTF-8 engine text to a Qt string and back.
QString Qs(std::string_view utf8);
std::string Ss(const QString& text);

// General format with the decimal comma and at most `precision` significant digits ("4,6566").
QString PlFloat(double value, int precision);
// yyyy-mm-dd, hh:mm:ss.
QString PlDate(TDateTime t);
QString PlTime(TDateTime t);
// Decimal, zero-padded on the left to `width`, never cut ("007", "1234" for width 3).
QString QZeroPad(std::int64_t value, int width);
// Upper-case hexadecimal, zero-padded to `digits`, never cut.
QString QHexPad(std::uint64_t value, int digits);

}  // namespace orv
