#pragma once
#include <cstddef>
#include <cstdint>

namespace orv {

// IEEE 802.3 CRC-32 as zlib computes it (reflected 0xEDB88320, register starting at all ones,
// result complemented). len of 0 or less gives 0.
std::uint32_t Crc32(const void* data, std::int32_t len);

// Continues a CRC over further bytes: Crc32Update(Crc32Update(0, a), b) == Crc32 of a then b.
std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t len);

}  // namespace orv
