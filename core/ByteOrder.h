#pragma once
// Multi-byte fields of records and frames: big- and little-endian loads and stores of 16, 24 and
// 32 bits over a span that is checked first. A field that does not lie wholly inside the span
// loads as 0 and is not stored (the store returns false). Decoders still check their lengths
// before they read, and report what is short; these checks keep a mistake there from reading or
// writing outside the bytes.
#include <cstddef>
#include <cstdint>
#include <span>

namespace orv {

using ByteSpan = std::span<const std::uint8_t>;
using MutableByteSpan = std::span<std::uint8_t>;

// Whether width bytes at offset at lie inside size bytes (without overflowing).
constexpr bool FieldFits(std::size_t size, std::size_t at, std::size_t width) {
  return at <= size && width <= size - at;
}

namespace byte_order_detail {

template <std::size_t Width, bool BigEndian>
constexpr std::uint32_t Load(ByteSpan s, std::size_t at) {
  if (!FieldFits(s.size(), at, Width)) return 0;
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < Width; ++i)
    v = (v << 8) | s[at + (BigEndian ? i : Width - 1 - i)];
  return v;
}

template <std::size_t Width, bool BigEndian>
constexpr bool Store(MutableByteSpan s, std::size_t at, std::uint32_t v) {
  if (!FieldFits(s.size(), at, Width)) return false;
  for (std::size_t i = 0; i < Width; ++i)
    s[at + (BigEndian ? Width - 1 - i : i)] = static_cast<std::uint8_t>(v >> (8 * i));
  return true;
}

}  // namespace byte_order_detail

constexpr std::uint16_t LoadBe16(ByteSpan s, std::size_t at) {
  return static_cast<std::uint16_t>(byte_order_detail::Load<2, true>(s, at));
}
constexpr std::uint32_t LoadBe24(ByteSpan s, std::size_t at) {
  return byte_order_detail::Load<3, true>(s, at);
}
constexpr std::uint32_t LoadBe32(ByteSpan s, std::size_t at) {
  return byte_order_detail::Load<4, true>(s, at);
}
constexpr std::uint16_t LoadLe16(ByteSpan s, std::size_t at) {
  return static_cast<std::uint16_t>(byte_order_detail::Load<2, false>(s, at));
}
constexpr std::uint32_t LoadLe24(ByteSpan s, std::size_t at) {
  return byte_order_detail::Load<3, false>(s, at);
}
constexpr std::uint32_t LoadLe32(ByteSpan s, std::size_t at) {
  return byte_order_detail::Load<4, false>(s, at);
}

// Stores keep the low bits of v that the field has room for (24 bits: v mod 2^24).
constexpr bool StoreBe16(MutableByteSpan s, std::size_t at, std::uint16_t v) {
  return byte_order_detail::Store<2, true>(s, at, v);
}
constexpr bool StoreBe24(MutableByteSpan s, std::size_t at, std::uint32_t v) {
  return byte_order_detail::Store<3, true>(s, at, v);
}
constexpr bool StoreBe32(MutableByteSpan s, std::size_t at, std::uint32_t v) {
  return byte_order_detail::Store<4, true>(s, at, v);
}
constexpr bool StoreLe16(MutableByteSpan s, std::size_t at, std::uint16_t v) {
  return byte_order_detail::Store<2, false>(s, at, v);
}
constexpr bool StoreLe24(MutableByteSpan s, std::size_t at, std::uint32_t v) {
  return byte_order_detail::Store<3, false>(s, at, v);
}
constexpr bool StoreLe32(MutableByteSpan s, std::size_t at, std::uint32_t v) {
  return byte_order_detail::Store<4, false>(s, at, v);
}

}  // namespace orv
