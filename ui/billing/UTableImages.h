#pragma once
// The editors' reading of a table file image, apart from any window (no Qt here, so it can be
// fuzzed on its own): how many whole entries of a .PRX, .SWX or .CLI image a load may show.
#include <cstddef>
#include <cstdint>

#include "billing/UBillingTables.h"

namespace orv {

// The header of an image of `size` bytes: false when the magic is not that of the kind (a file
// too short to hold one included). Otherwise *count is the number of entries to show: the
// header's count as every reader limits it, and never more than the whole entries present, so a
// file shorter than its header or its count gives fewer rows.
[[nodiscard]] bool ReadListHeader(const std::uint8_t* data, std::size_t size, TableKind kind,
                                  int* count);

}  // namespace orv
