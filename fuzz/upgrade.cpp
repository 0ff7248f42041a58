// Settings files of older versions, read at start-up, and the legacy network-user block a client
// sends: any bytes, at the layout's length or any other, convert without reading past the input
// and give a block whose texts read back within their fields. The first byte picks the layout;
// its low bit says whether the rest is padded to the layout's length or given as it is.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "core/USettingsUpgrade.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckBlock(const orv::TRecordingSettings& block) {
  for (const auto& s : block.ChannelType) Check(s.Length() <= 40);
  for (const auto& s : block.ModuleIdentity) Check(s.Length() <= 32);
  for (const auto& s : block.ChannelVoipId) Check(s.Length() <= 16);
  // No older layout carries the VLAN numbers.
  for (std::size_t i = 0; i < orv::kRecChannels; ++i) {
    const std::uint16_t ctl = block.ChannelVoipCtlVlan[i];
    const std::uint16_t audio = block.ChannelVoipAudioVlan[i];
    Check(ctl == 0 && audio == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t pick = data[0];
  std::vector<std::uint8_t> body(data + 1, data + size);
  const auto block = std::make_unique<orv::TRecordingSettings>();
  using Converter = bool (*)(std::span<const std::uint8_t>, orv::TRecordingSettings&);
  struct Layout {
    std::size_t size;
    Converter convert;
  };
  static const Layout kLayouts[] = {
      {orv::kRecordingSettings123699Size, orv::ConvertRecordingSettingsFrom123699},
      {orv::kRecordingSettings123435Size, orv::ConvertRecordingSettingsFrom123435},
      {orv::kRecordingSettings47819Size, orv::ConvertRecordingSettingsFrom47819},
      {orv::kOldRecConfig37892Size, orv::MigrateSettings},
      {orv::kOldRecConfig9700Size, orv::ConvertOldRecConfig},
  };
  const unsigned which = (pick >> 1) % 7;
  const bool pad = (pick & 1) != 0;
  if (which < 5) {
    const Layout& l = kLayouts[which];
    if (pad) body.resize(l.size, 0);
    const bool ok = l.convert(body, *block);
    Check(ok == (body.size() == l.size));
    CheckBlock(*block);
  } else if (which == 5) {
    // The 35,120-byte layout is converted in place inside a whole block.
    std::memset(block.get(), 0, sizeof *block);
    if (!body.empty()) {
      std::memcpy(block.get(), body.data(),
                  std::min(body.size(), orv::kRecordingSettings35120Size));
    }
    orv::ConvertRecordingSettingsFrom35120(*block);
    CheckBlock(*block);
  } else {
    if (pad) body.resize(orv::kNetUsersLegacySize, 0);
    const bool ok = orv::WriteNetUsersLegacyBlock(body.data(), body.size());
    Check(ok == (body.size() == orv::kNetUsersLegacySize));
    std::vector<std::uint8_t> back(orv::kNetUsersLegacySize);
    orv::ReadNetUsersLegacyBlock(back.data());
    if (ok) Check(std::memcmp(back.data() + 6, body.data() + 6, 16960) == 0);
  }
  return 0;
}
