#pragma once
// The remote desktop's screen image: a captured screen as one JPEG (24-bit colour, the library's
// default quality, the fast DCT), for "SCREEN" and its benchmark.
#include <cstdint>
#include <vector>

#include "platform/Desktop.h"

namespace orv {

// False (out empty) for an image without pixels or with fewer bytes than its size needs.
bool EncodeScreenJpeg(const ScreenImage& image, std::vector<std::uint8_t>& out);

}  // namespace orv
