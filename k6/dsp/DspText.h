#pragma once
// A short text of fixed capacity inside a detector's state (length byte and characters), so the
// state stays a plain record that allocates nothing. A character that does not fit is dropped.
#include <cstdint>
#include <string_view>

namespace orv {

template <int N>
struct TDspText {
  static_assert(N > 0 && N < 256);
  std::uint8_t Len;
  char Text[N];

  static constexpr int kCapacity = N;
  // False when the text is full (the character is dropped).
  bool Append(char c) {
    if (Len >= N) return false;
    Text[Len++] = c;
    return true;
  }
  // Appends as much of s as fits.
  void Assign(const std::uint8_t* s, int n) {
    Len = 0;
    for (int i = 0; i < n && i < N; ++i) Text[Len++] = static_cast<char>(s[i]);
  }
  void Clear() { Len = 0; }
  std::string_view View() const { return {Text, Len <= N ? Len : static_cast<std::size_t>(N)}; }
};

}  // namespace orv
