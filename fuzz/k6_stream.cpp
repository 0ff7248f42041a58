// Feeds arbitrary bytes to a K6 link as its unit's reply stream. The first bytes choose the card
// layout (protocols, first channels, card kinds), so envelopes of every stream number, every
// protocol and frames of every length reach the decoder and the dispatch.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "k6/UK6Util.h"

namespace {

class FuzzCore final : public orv::TK6CommCore {
 public:
  FuzzCore() {
    OnSystemEvent = [](std::uint8_t, std::uint32_t, std::uint16_t, const std::string&) {};
  }
  void Feed(const std::uint8_t* data, std::size_t len) {
    TRoDec d;
    // Through the test entry for the card-event codes, then the whole stream.
    if (len >= 2) DebugRozk(data[0], data + 1, static_cast<std::uint16_t>(len - 1 > 2048 ? 2048 : len - 1), d);
    DecodeReplies(data, len);
  }

 protected:
  bool LinkSleep(std::uint32_t) override { return true; }
  bool LinkTerminated() const override { return false; }

 private:
  using TRoDec = orv::TRoDec;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzCore* core = new FuzzCore;  // large buffers: built once
  orv::TInstConf conf{};
  const std::size_t head = size < 24 ? size : 24;
  static const std::uint8_t kProt[4] = {0, 8, 16, 3};
  static const std::uint8_t kKind[4] = {0x10, 0x21, 0x30, 0x31};
  for (std::size_t i = 0; i < head; ++i) {
    const int s = static_cast<int>(i % 8);
    switch (i / 8) {
      case 0: conf.roSubProt[s] = kProt[data[i] & 3]; conf.ouSubProt[s] = kProt[(data[i] >> 2) & 3]; break;
      case 1: conf.chCardStr[s] = data[i]; break;
      case 2: conf.chCardCnt[s] = data[i] & 0x3F; conf.chCardTyp[s] = kKind[(data[i] >> 6) & 3]; break;
    }
  }
  if (head > 3) {
    conf.chVoIPStr = data[1];
    conf.chVoIPCnt = data[2] & 0x1F;
  }
  core->InstConf = conf;
  core->ResetProtocols();
  core->ResetAudioBufs();
  core->ResetDChansBufs();
  core->ResetAudioOuts();
  core->ResetDChanOuts();
  core->Feed(data + head, size - head);
  return 0;
}
