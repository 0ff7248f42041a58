/*
 * Converts between UTF-8 engine text and Qt strings; the number and date helpers let core do the
 * formatting and pass its result through Qs.
 */
#include "ui/common/PlText.h"

#include "core/UConvert.h"

namespace orv {

QString Qs(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string Ss(const QString& text) { return text.toStdString(); }

QString PlFloat(double value, int precision) { return Qs(FloatToStrGeneral(value, precision)); }

QString PlDate(TDateTime t) { return Qs(DateToStrYMD(t)); }

QString PlTime(TDateTime t) { return Qs(FormatTimeHMS(t)); }

QString QZeroPad(std::int64_t value, int width) {
  if (value < 0) {
    // Negating as unsigned also works for the lowest int64, whose magnitude has no signed form.
    // The minus takes one place: -7 at width 3 gives "-07".
    const std::uint64_t magnitude = 0 - static_cast<std::uint64_t>(value);
    return QLatin1Char('-') + QStringLiteral("%1").arg(magnitude, width - 1, 10, QLatin1Char('0'));
  }
  return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

QString QHexPad(std::uint64_t value, int digits) {
  return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

}  // namespace orv
