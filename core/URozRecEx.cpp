/*
 * Copies a call record to and from its raw 512 bytes and builds the texts derived from it: type
 * names, attribute names and recording keys. No state is kept between calls.
 */
#include "core/URozRecEx.h"

#include <cstdio>

namespace orv {

namespace {

// Both tables hold exactly 16 entries; the text outputs pad every name to 12 characters.
constexpr const char* kTypeNames[16] = {
    "Wychodząca  ", "Przychodząca", "Niedoszła   ", "Nieodebrana ",
    "Wychodząca  ", "Przychodząca", "Niedoszła   ", "Nieodebrana ",
    "Wychodząca  ", "Przychodząca", "Niedoszła   ", "Nieodebrana ",
    "Nagranie    ", "Komunikat   ", "Inna        ", "Nietaryfiko.",
};

}  // namespace

void RozRecToBytes(const TRozRecEx& r, std::uint8_t* out512) {
  // Copied in the machine's own byte order; the caller provides room for 512 bytes.
  std::memcpy(out512, &r, sizeof r);
}

void RozRecFromBytes(TRozRecEx& r, const std::uint8_t* in512) {
  std::memcpy(&r, in512, sizeof r);
}

std::string TypRozmowyName(std::uint8_t type) {
  if (type < 16) return kTypeNames[type];
  std::string s = "Typ " + std::to_string(type);
  // This only pads, never cuts: the longest text, "Typ 255", has 7 characters.
  s.resize(12, ' ');
  return s;
}

std::string AtrybutName(std::uint8_t attribute) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "Atrybut %02u", static_cast<unsigned>(attribute & 0x0F));
  return buf;
}

std::string RecordingKey(TDateTime date, std::uint32_t recPosEx, std::uint32_t recPos,
                         std::uint32_t recSize) {
  const DateParts d = DecodeDateTime(date);
  char buf[48];
  // The masks cap the date fields at 4, 2 and 2 digits, so the key keeps its length. The time of
  // day is left out.
  std::snprintf(buf, sizeof buf, "{~%04X%02X%02X%08X%08X%08X~}",
                static_cast<unsigned>(d.year) & 0xFFFFu, static_cast<unsigned>(d.month) & 0xFFu,
                static_cast<unsigned>(d.day) & 0xFFu, recPosEx, recPos, recSize);
  return buf;
}

std::string RecordingKey(const TRozRecEx& r) {
  return RecordingKey(r.DataRozmowy, r.RecPosEx, r.RecPos, r.RecSize);
}

}  // namespace orv
