#pragma once
// zlib streams (RFC 1950) of the installer payload: inflated in pieces, so that no buffer is
// sized by a number read from the payload, and deflated whole by the packer.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace orv {

enum class TInflateResult {
  kOk,       // the stream ended (Z_STREAM_END) inside the input
  kCorrupt,  // not a zlib stream, damaged, or cut before its end
  kStopped,  // the sink refused a piece
};

// Inflates one stream from in[0..len), handing each piece of output (up to 64 KiB) to sink;
// sink returns false to stop. Bytes after the stream's end are ignored.
TInflateResult InflatePieces(const std::uint8_t* in, std::size_t len,
                             const std::function<bool(const std::uint8_t*, std::size_t)>& sink);

// One zlib stream of the bytes at the given level (0..9); false when zlib fails.
bool DeflateStream(const void* data, std::size_t len, int level, std::string& out);

}  // namespace orv
