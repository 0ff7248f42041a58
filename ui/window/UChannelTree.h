#pragma once
// The channel settings tree (TreeView1): for each channel 1-256 a node "Kanał NN" at absolute
// index 34(c - 1) and its 33 items at 34(c - 1) + 1 .. + 33. The items are one table of rows
// (item code, label, icon, the setting and how it shows, editor key); NodeInfo tells the editor which channel and item
// code an item stands for.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "core/RecordFields.h"

namespace orv {

inline constexpr int kTreeChannels = 256;
inline constexpr int kChannelItems = 33;
inline constexpr int kChannelNodeStride = kChannelItems + 1;
inline constexpr int kChannelTreeNodes = kTreeChannels * kChannelNodeStride;
inline constexpr int kNodeInfoCodes = 37;  // item codes 0-36; 12, 13, 17 and 18 have no item

// One entry of NodeInfo: 2 bytes.
struct TNodeInfo {
  std::uint8_t channel;  // channel index 0-255
  std::uint8_t code;     // item code 0-36
};
static_assert(sizeof(TNodeInfo) == 2);
using TNodeInfoTable = std::array<std::array<TNodeInfo, kNodeInfoCodes>, kTreeChannels>;
void FillNodeInfo(TNodeInfoTable& info);

// How an item shows its setting's value.
enum class ChannelShow : std::uint8_t {
  Text, Decimal, Seconds, FlagOne, FlagNonZero, Checks, Transports, Mac, Ip4, Ip6,
  ControlMode, Pairing, K5Line, Dsp, VoipProtocol,
};

struct ChannelItemRow {
  std::uint8_t code;
  const char* label;  // 22 characters and ": "
  std::uint8_t icon;
  const record::Field* field;  // the setting shown (kChannelType, kChannelControlMode, ...)
  ChannelShow show;
  const char* key;    // the name the editor stores the setting under ("" for the type)
};

std::span<const ChannelItemRow> ChannelItemRows();

// Absolute index of channel c's node (c 1-256) and of its item k (1-33).
constexpr int ChannelNodeIndex(int c) { return kChannelNodeStride * (c - 1); }
constexpr int ChannelItemIndex(int c, int k) { return ChannelNodeIndex(c) + k; }
// "Kanał 07", "Kanał 100".
std::string ChannelNodeText(int c);
// Label + value of item k (1-33) of channel c.
std::string ChannelItemText(int c, int k);
// The value as the item shows it, for channel c.
std::string ChannelItemValue(const ChannelItemRow& r, std::uint16_t c);

}  // namespace orv
