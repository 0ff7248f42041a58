#pragma once
// A fixed-capacity string of the stored formats: one length byte, then N bytes of Windows-1250.
// The bytes past the length are part of the file and of its CRC, so setters never touch them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/Ansi.h"

namespace orv {

template <std::size_t N>
struct ShortString {
  static_assert(N >= 1 && N <= 255, "a short string holds 1 to 255 characters");
  static constexpr std::size_t kCapacity = N;

  std::uint8_t len;
  char data[N];

  // Length as stored, clamped to the capacity: a damaged length byte never reads past the field.
  std::size_t Length() const { return len > N ? N : len; }

  // The raw Windows-1250 bytes.
  std::string_view Raw() const { return std::string_view(data, Length()); }

  // The text converted to UTF-8.
  std::string Get() const { return FromAnsi(Raw()); }

  // Stores raw Windows-1250 bytes, cut to the capacity. Returns false when it had to cut.
  bool SetRaw(std::string_view ansi) {
    const std::size_t n = ansi.size() > N ? N : ansi.size();
    std::memcpy(data, ansi.data(), n);
    len = static_cast<std::uint8_t>(n);
    return n == ansi.size();
  }

  // Stores UTF-8 text in its Windows-1250 form, cut to the capacity. Returns false when cut.
  bool Set(std::string_view utf8) { return SetRaw(ToAnsi(utf8)); }

  void Clear() { len = 0; }
};

// Same layout, exactly N + 1 bytes, alignment 1: usable inside packed records.
static_assert(sizeof(ShortString<16>) == 17);
static_assert(sizeof(ShortString<255>) == 256);
static_assert(alignof(ShortString<16>) == 1);

}  // namespace orv
