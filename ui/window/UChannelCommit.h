#pragma once
// The editable items of the channel settings tree and what storing one of them means, apart from
// the window: which in-place editor an item opens with which limits and choices, the value it
// starts with, and the rules a committed value passes before it stays (a control mode that does
// not suit the card, a transfer test time not below the hold-over time, compression with DSP
// functions on, ...). The window reads an editor into a TInplaceValue, hands it to
// CommitChannelValue and shows the messages it returns; the settings are reached through
// TChannelSettingsIo, so the rules can be checked over a plain table of values.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/RecordFields.h"
#include "ui/window/USysSetTexts.h"

namespace orv {

// The five in-place editors of the settings trees.
enum class InplaceKind : std::uint8_t { None, Edit, CheckBox, ComboBox, TrackBar, CheckList };

// What an in-place editor holds when it loses the focus: its kind, its name (the item key, "Ust"
// for the system tree), its tag (the channel 1-256, or the system item's index) and its value.
struct TInplaceValue {
  InplaceKind kind = InplaceKind::None;
  std::string name;
  int tag = 0;
  std::string text;        // Edit (UTF-8)
  int index = -1;          // ComboBox: the selected item, -1 for none
  bool checked = false;    // CheckBox
  int position = 0;        // TrackBar
  std::uint32_t bits = 0;  // CheckList: bit i for each checked item i
};

// How the table reaches a channel setting.
enum class ChannelValueKind : std::uint8_t { Number, Text, Mac, Ip4, Ip6 };

// The check a channel item's value passes after it is stored.
enum class ChannelRule : std::uint8_t {
  None,
  ControlMode,     // "Kryt": the mode must suit the card and, for the SMDR modes, the pairing
  AnalogNotice,    // "SlTm", "StLv", "SpLv": kept, with a notice unless the card and mode use it
  TransferTest,    // "TrTm": below the hold-over time "TpTm", or 0
  IsdnVoip,        // "Clip": ISDN and VoIP cards only
  DspCompression,  // "KompA", "KompM": not while DSP functions are on
};

// Where a drop-down list or check list takes its items from.
enum class ChannelChoices : std::uint8_t { None, ControlModes, Pairings, PortNames, Dsp, VoipProtocols,
                                           StreamChecks, StreamTransports };

struct ChannelEditorRow {
  std::uint8_t code;           // the item code of the tree's node data
  const record::Field* field;  // the channel setting it edits (kChannelControlMode, ...)
  const char* key;             // the editor's name
  InplaceKind editor;
  ChannelValueKind value;
  std::uint8_t maxLength;  // Edit: characters
  bool digits;             // Edit: only '0'-'9' and Backspace
  std::int32_t maxValue;   // digits Edit: the largest number stored
  ChannelChoices choices;
  ChannelRule rule;
  bool checkedIsOne;  // CheckBox: starts checked only for the stored value 1 (as the tree shows it)
};

// The 32 editable items in tree order (item 0, the type, only shows and has no row).
std::span<const ChannelEditorRow> ChannelEditorRows();
const ChannelEditorRow* ChannelEditorByCode(int code);
const ChannelEditorRow* ChannelEditorByKey(std::string_view key);
// The items of a drop-down list or check list (UTF-8).
std::vector<std::string> ChannelChoiceTexts(ChannelChoices choices);

// The channel settings as the rules see them, by the editors' keys.
class TChannelSettingsIo {
 public:
  virtual ~TChannelSettingsIo() = default;
  virtual std::string Type(std::uint16_t channel) = 0;
  // Byte and 16-bit settings (modes, levels, times, switches, bit sets, ports, VLANs).
  virtual std::int64_t Number(std::string_view key, std::uint16_t channel) = 0;
  virtual void SetNumber(std::string_view key, std::uint16_t channel, std::int64_t value) = 0;
  virtual std::string Text(std::string_view key, std::uint16_t channel) = 0;
  virtual void SetText(std::string_view key, std::uint16_t channel, const std::string& text) = 0;
  // MAC (6 bytes), IPv4 (4) and IPv6 (16) addresses, in a 16-byte buffer.
  virtual void ReadAddress(std::string_view key, std::uint16_t channel, std::uint8_t (&bytes)[16]) = 0;
  virtual void WriteAddress(std::string_view key, std::uint16_t channel,
                            const std::uint8_t (&bytes)[16]) = 0;
};

// The recording settings block through core's accessors.
TChannelSettingsIo& RecordingSettingsIo();

// The value an item's editor opens with (kind, name and tag filled; the channel 1-256).
TInplaceValue ChannelEditorStart(const ChannelEditorRow& row, std::uint16_t channel, TChannelSettingsIo& io);

// What a commit did: the rule messages to show, in order, and whether a typed number was
// refused for lying outside its limits (nothing stored then).
struct TCommitOutcome {
  bool stored = false;
  std::vector<std::string> messages;
  bool outOfRange = false;
  std::int64_t rangeMin = 0;
  std::int64_t rangeMax = 0;
};

// Stores a channel editor's value (its name a channel key, its tag the channel 1-256) and runs the
// item's rule. A tag outside 1-256, or a name or kind that is no channel item, stores nothing.
TCommitOutcome CommitChannelValue(const TInplaceValue& value, TChannelSettingsIo& io);

// The rule messages (caption "Niewłaściwe ustawienie").
inline constexpr char kRuleCaption[] = "Niewłaściwe ustawienie";
inline constexpr char kRuleAnalogMode[] =
    "Dla kart ANAL nie można ustawić trybu pracy \"Kontrola ISDN\" i \"Kontrola Smdr ISDN\".";
inline constexpr char kRuleIsdnMode[] =
    "Dla kart ISDN można ustawić tylko tryb pracy \"Kontrola ISDN Ch_D\" i \"Kontrola Smdr ANAL\" oraz "
    "\"TAPI/CTI-Aktywny\" i \"TAPI/CTI-Połączony\" i \"Automatyczny\" oraz \"Kontrola ISDN Ch_D\".";
inline constexpr char kRuleEmptyMode[] =
    "Dla nieobsadzonych lub wirtualnych kanałów można ustawić tylko tryb pracy \"Program\".";
inline constexpr char kRulePairing[] = "Dla tego trybu kanał nagrywania musi być skojarzony z centralą.";
inline constexpr char kRuleAnalogNotice[] =
    "Dotyczy tylko kart \"ANAL\" i trybu \"Kontrola Audio\", \"Kontrola Audio-Smdr\", \"Kontrola Smdr "
    "ANAL\" i \"Automatyczny\".";
inline constexpr char kRuleTransferTest[] = "Czas testu transferu musi być mniejszy niż czas temporyzacji.";
inline constexpr char kRuleIsdnVoip[] = "Dotyczy tylko kart ISDN i VoIP.";
inline constexpr char kRuleDspCompression[] =
    "Włączone funkcje DSP nie pozwalają na włączenie kompresji nagrań.";
inline constexpr char kRuleDspDynamics[] =
    "Włączone funkcje DSP nie pozwalają na włączenie kompresji dynamiki.";

}  // namespace orv
