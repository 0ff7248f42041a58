// Exchange call-data text is outside input, and so are the line formats of a configuration image
// loaded from a file. Inputs shorter than an image are text for the sample formats; longer ones
// bring their own image (formats and options first, then the port table) followed by the text.
// Nothing may read outside the decoder's rings, and the record ring never holds more than 16.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tests/support/K5SmdrSample.h"
#include "k5/UK5Config.h"
#include "k5/UK5Inst.h"
#include "k5/UK5Record.h"
#include "k5/UK5Smdr.h"
#include "k5/URejInst.h"

using namespace orv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::uint8_t kInst = 2;
  if (K5RejInst(kInst) == nullptr) InitK5InstanceStates();
  std::uint8_t image[kK5SmdrImageBytes];
  const std::uint8_t* text = data;
  std::size_t textSize = size;
  if (size >= kK5SmdrImageBytes) {
    constexpr std::size_t kHigh = kK5SmdrImageBytes - kK5SmdrFormats;
    std::memcpy(image + kK5SmdrFormats, data, kHigh);
    std::memcpy(image, data + kHigh, kK5SmdrFormats);
    text = data + kK5SmdrImageBytes;
    textSize = size - kK5SmdrImageBytes;
  } else {
    sample::K5SmdrImage(image);
  }
  image[kK5RecOptions] &= static_cast<std::uint8_t>(~0x40);  // no raw log file
  (void)UpdateK5InstRec(kInst, [&](TK5InstRec& r) {
    std::memcpy(r.Konfig.RBuf.Bytes, image, kK5SmdrImageBytes);
  });
  TRejInst* rej = K5RejInst(kInst);
  rej->Emu = TEmu{};
  ClearK5LineTable();

  // In pieces, as a source delivers them, popping between pieces.
  TRozRecEx rec;
  std::size_t at = 0;
  while (at < textSize || rej->Emu.WaitCn != 0) {
    const std::size_t n = textSize - at < 40 ? textSize - at : 40;
    const std::size_t taken = K5SmdrFeed(kInst, text == nullptr ? nullptr : text + at, n);
    if (taken > n) std::abort();
    at += n;
    if (rej->Emu.BCnt > 16 || rej->Emu.WaitCn > kSmdrWaitSize) std::abort();
    int guard = 0;
    while (K5PopEvent(kInst, rec) != kK5PopNone || rej->Emu.BCnt != 0) {
      if (++guard > 10000) std::abort();
    }
    if (n == 0 && rej->Emu.WaitCn != 0 && rej->Emu.BCnt == 0) std::abort();
  }
  return 0;
}
