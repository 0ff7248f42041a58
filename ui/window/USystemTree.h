#pragma once
// The system settings tree (TreeView2): 233 nodes in a fixed order, addressed by absolute index
// by the window's editors. The nodes are one table of rows (parent, icon, kind, label, value);
// a refresh writes label + value into every item from the settings.
#include <cstdint>
#include <span>
#include <string>

namespace orv {

inline constexpr int kSystemTreeNodes = 233;

enum class SysNodeKind : std::uint8_t {
  Group,  // a group or sub-group: its caption only
  Item,   // label + value
  Fixed,  // a fixed text that opens a dialog ("Rejestrator 1 : >")
};

using SysValueFn = std::string (*)(std::uint8_t arg);

struct SysNodeRow {
  std::int16_t parent;  // absolute index of the parent node, -1 at the top level
  std::uint8_t icon;    // ImageList1
  SysNodeKind kind;
  const char* label;    // UTF-8, trailing blanks included
  SysValueFn value;     // items only
  std::uint8_t arg;     // the instance, module, mask or port an item stands for
};

std::span<const SysNodeRow> SystemTreeRows();
// The node's text as the refresh writes it: label + value for items, the label for the rest.
std::string SystemNodeText(int index);

// Service status label texts.
inline constexpr char kServiceRunning[] = "Uruchomione";
inline constexpr char kServiceStopped[] = "Zatrzymane";

}  // namespace orv
