#include "install/UZStream.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace orv {

TInflateResult InflatePieces(const std::uint8_t* in, std::size_t len,
                             const std::function<bool(const std::uint8_t*, std::size_t)>& sink) {
  constexpr std::size_t kPiece = 64 * 1024;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return TInflateResult::kCorrupt;
  std::vector<std::uint8_t> piece(kPiece);
  // zlib counts its input in 32 bits: feed a longer input in slices.
  std::size_t fed = 0;
  TInflateResult result = TInflateResult::kCorrupt;
  for (;;) {
    if (z.avail_in == 0 && fed < len) {
      const std::size_t n = std::min<std::size_t>(len - fed, UINT_MAX);
      z.next_in = const_cast<Bytef*>(in + fed);
      z.avail_in = static_cast<uInt>(n);
      fed += n;
    }
    z.next_out = piece.data();
    z.avail_out = static_cast<uInt>(piece.size());
    const int rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t produced = piece.size() - z.avail_out;
    if (produced != 0 && !sink(piece.data(), produced)) {
      result = TInflateResult::kStopped;
      break;
    }
    if (rc == Z_STREAM_END) {
      result = TInflateResult::kOk;
      break;
    }
    if (rc == Z_OK) continue;
    // Z_BUF_ERROR: no progress was possible. With input left that cannot happen while the output
    // piece had room, so it means the stream was cut short.
    if (rc == Z_BUF_ERROR && z.avail_in == 0 && fed < len) continue;
    break;
  }
  inflateEnd(&z);
  return result;
}

bool DeflateStream(const void* data, std::size_t len, int level, std::string& out) {
  z_stream z{};
  if (deflateInit(&z, level) != Z_OK) return false;
  out.resize(deflateBound(&z, static_cast<uLong>(len)));
  z.next_in = static_cast<Bytef*>(const_cast<void*>(data));
  z.avail_in = static_cast<uInt>(len);
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = len > UINT_MAX ? Z_STREAM_ERROR : deflate(&z, Z_FINISH);
  const std::size_t produced = out.size() - z.avail_out;
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return false;
  out.resize(produced);
  return true;
}

}  // namespace orv
