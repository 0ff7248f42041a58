#pragma once
// The header record of a K5AT memory card: the card format writes it into card block 545, the
// card launcher reads it back from the card's header file, and each K5 instance keeps a copy.
#include <cstddef>
#include <cstdint>

namespace orv {

#pragma pack(push, 1)
struct TSD_MMC_K5AT {
  char Id[8];             // identity text of the card image, 8 characters, no length byte
  std::uint32_t Sec_al;   // card size in 512-byte blocks
  std::uint32_t Sec_st;   // first data block (1505 after a format)
  std::uint32_t Sec_wr;   // next block to be written (1505 after a format)
};
#pragma pack(pop)
static_assert(sizeof(TSD_MMC_K5AT) == 20);
static_assert(offsetof(TSD_MMC_K5AT, Id) == 0);
static_assert(offsetof(TSD_MMC_K5AT, Sec_al) == 8);
static_assert(offsetof(TSD_MMC_K5AT, Sec_st) == 12);
static_assert(offsetof(TSD_MMC_K5AT, Sec_wr) == 16);

// First data block of a freshly formatted card.
inline constexpr std::uint32_t kCardFirstDataBlock = 1505;
// Card block that holds the header.
inline constexpr std::uint32_t kCardHeaderBlock = 545;

}  // namespace orv
