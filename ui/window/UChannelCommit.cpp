/*
 * Turns a channel setting into the value an in-place editor starts with, and writes the edited
 * value back under the setting's rules. One table describes every editable item; its key links the
 * editor's value, the settings field and the rule. ChannelEditorStart fills a TInplaceValue with
 * key and channel, and CommitChannelValue finds the row again from those two. A commit stores
 * first and then runs most rules on the stored settings, which may put 0 back and add messages.
 * All access goes through TChannelSettingsIo, so another store can stand in for the recording
 * settings.
 */
#include "ui/window/UChannelCommit.h"

#include <algorithm>
#include <array>

#include "core/UConvert.h"
#include "core/URecordingSettings.h"
#include "core/UTypy.h"

namespace orv {
namespace {

using E = InplaceKind;
using V = ChannelValueKind;
using C = ChannelChoices;
using R = ChannelRule;

// The limits of the numeric boxes: the times are seconds in a byte (two digits), the VLAN numbers
// 12 bits, the ports 16 bits.
constexpr std::int32_t kSecondsMax = 99;
constexpr std::int32_t kVlanMax = 4095;
constexpr std::int32_t kPortMax = 65535;

// Rows are found by comparing code or key, never by position, so the codes may have gaps and need
// not be in order. Keys and codes must be unique, as the first match wins. An Edit row for a
// number needs a maximum of 0 or more, since -1 would refuse every value. The array size must
// match the number of rows, or blank rows without a key would reach the lookup.
constexpr std::array<ChannelEditorRow, 32> kEditors = {{
    {1, &kChannelControlMode, "Kryt", E::ComboBox, V::Number, 0, false, -1, C::ControlModes, R::ControlMode, false},
    {2, &kChannelTriggerLevel, "StLv", E::TrackBar, V::Number, 0, false, 127, C::None, R::AnalogNotice, false},
    {3, &kChannelHoldLevel, "SpLv", E::TrackBar, V::Number, 0, false, 127, C::None, R::AnalogNotice, false},
    {4, &kChannelSilenceOff, "SlTm", E::Edit, V::Number, 2, true, kSecondsMax, C::None, R::AnalogNotice, false},
    {5, &kChannelPabxPairing, "Koja", E::ComboBox, V::Number, 0, false, -1, C::Pairings, R::None, false},
    {6, &kChannelNumber, "FNum", E::Edit, V::Text, 16, false, -1, C::None, R::None, false},
    {7, &kChannelMinCallTime, "MiTm", E::Edit, V::Number, 2, true, kSecondsMax, C::None, R::None, false},
    {8, &kChannelDelayTime, "TpTm", E::Edit, V::Number, 2, true, kSecondsMax, C::None, R::None, false},
    {16, &kChannelTransferTestTime, "TrTm", E::Edit, V::Number, 2, true, kSecondsMax, C::None, R::TransferTest, false},
    {9, &kChannelK5Line, "PK5", E::ComboBox, V::Number, 0, false, -1, C::PortNames, R::None, false},
    {10, &kChannelIsdnVoipData, "Clip", E::CheckBox, V::Number, 0, false, -1, C::None, R::IsdnVoip, false},
    {11, &kChannelCtiLine, "CONam", E::Edit, V::Text, 8, false, -1, C::None, R::None, false},
    {14, &kChannelCompression, "KompA", E::CheckBox, V::Number, 0, false, -1, C::None, R::DspCompression, true},
    {15, &kChannelDynamicCompression, "KompM", E::CheckBox, V::Number, 0, false, -1, C::None, R::DspCompression, true},
    {19, &kChannelAnalogClip, "AClip", E::CheckBox, V::Number, 0, false, -1, C::None, R::None, false},
    {20, &kChannelDspFunctions, "FuDsp", E::ComboBox, V::Number, 0, false, -1, C::Dsp, R::None, false},
    {21, &kChannelVoipProtocol, "VoProt", E::ComboBox, V::Number, 0, false, -1, C::VoipProtocols, R::None, false},
    {22, &kChannelVoipCtlVlan, "VoPPVL", E::Edit, V::Number, 4, true, kVlanMax, C::None, R::None, false},
    {23, &kChannelVoipCtlMac, "VoPMac", E::Edit, V::Mac, 17, false, -1, C::None, R::None, false},
    {24, &kChannelVoipCtlIp4, "VoPIP4", E::Edit, V::Ip4, 15, false, -1, C::None, R::None, false},
    {25, &kChannelVoipCtlIp6, "VoPIP6", E::Edit, V::Ip6, 39, false, -1, C::None, R::None, false},
    {26, &kChannelVoipCtlCheck, "VoPChk", E::CheckList, V::Number, 0, false, -1, C::StreamChecks, R::None, false},
    {27, &kChannelVoipCtlPort1, "VoPPr1", E::Edit, V::Number, 5, true, kPortMax, C::None, R::None, false},
    {28, &kChannelVoipCtlPort2, "VoPPr2", E::Edit, V::Number, 5, true, kPortMax, C::None, R::None, false},
    {29, &kChannelVoipCtlTransport, "VoPTra", E::CheckList, V::Number, 0, false, -1, C::StreamTransports, R::None, false},
    {30, &kChannelVoipAudioVlan, "VoPAVL", E::Edit, V::Number, 4, true, kVlanMax, C::None, R::None, false},
    {31, &kChannelVoipAudioMac, "VoAMac", E::Edit, V::Mac, 17, false, -1, C::None, R::None, false},
    {32, &kChannelVoipAudioIp4, "VoAIP4", E::Edit, V::Ip4, 15, false, -1, C::None, R::None, false},
    {33, &kChannelVoipAudioIp6, "VoAIP6", E::Edit, V::Ip6, 39, false, -1, C::None, R::None, false},
    {34, &kChannelVoipAudioCheck, "VoAChk", E::CheckList, V::Number, 0, false, -1, C::StreamChecks, R::None, false},
    {35, &kChannelVoipAudioTransport, "VoATra", E::CheckList, V::Number, 0, false, -1, C::StreamTransports, R::None, false},
    {36, &kChannelVoipId, "VoIPID", E::Edit, V::Text, 16, false, -1, C::None, R::None, false},
}};

// The check list items as the editor shows them.
constexpr std::array<const char*, 3> kStreamCheckItems = {"MAC", "IP V4", "IP V6"};
constexpr std::array<const char*, 2> kStreamTransportItems = {"UDP", "TCP"};

// The recording settings block through the descriptor of each item's row.
class RecordingSettingsAccess final : public TChannelSettingsIo {
 public:
  std::string Type(std::uint16_t channel) override { return GetChannelType(channel); }
  std::int64_t Number(std::string_view key, std::uint16_t channel) override {
    // A key that is not in the table reads as 0 or as an empty text, and a store under it does
    // nothing.
    const record::Field* f = FieldOf(key);
    return f != nullptr ? record::GetNumber(*f, {channel}) : 0;
  }
  void SetNumber(std::string_view key, std::uint16_t channel, std::int64_t value) override {
    if (const record::Field* f = FieldOf(key)) (void)record::SetNumber(*f, {channel}, value);
  }
  std::string Text(std::string_view key, std::uint16_t channel) override {
    const record::Field* f = FieldOf(key);
    return f != nullptr ? record::GetText(*f, {channel}) : std::string();
  }
  void SetText(std::string_view key, std::uint16_t channel, const std::string& text) override {
    if (const record::Field* f = FieldOf(key)) (void)record::SetText(*f, {channel}, text);
  }
  void ReadAddress(std::string_view key, std::uint16_t channel, std::uint8_t (&bytes)[16]) override {
    // Clearing first means that an unknown key, or a field too large for the buffer, gives an
    // all-zero address instead of leftover bytes.
    std::fill(std::begin(bytes), std::end(bytes), std::uint8_t{0});
    const record::Field* f = FieldOf(key);
    // The size test keeps the read within the caller's 16 bytes; WriteAddress has the same limit.
    if (f != nullptr && f->AddressBytes() <= sizeof bytes) (void)record::ReadBytes(*f, {channel}, bytes);
  }
  void WriteAddress(std::string_view key, std::uint16_t channel, const std::uint8_t (&bytes)[16]) override {
    const record::Field* f = FieldOf(key);
    if (f != nullptr && f->AddressBytes() <= sizeof bytes) (void)record::WriteBytes(*f, {channel}, bytes);
  }

 private:
  static const record::Field* FieldOf(std::string_view key) {
    const ChannelEditorRow* row = ChannelEditorByKey(key);
    return row != nullptr ? row->field : nullptr;
  }
};

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool OneOf(std::int64_t v, std::initializer_list<int> set) {
  return std::find(set.begin(), set.end(), v) != set.end();
}

// The four control-mode rules, on the type, mode and pairing read once after the store: each that
// fails adds its message and stores mode 0, so one commit can give two messages.
void ControlModeRules(std::uint16_t channel, TChannelSettingsIo& io, TCommitOutcome& out) {
  // All three values are read before any rule runs. fail changes the stored mode but not the local
  // one, so later rules still judge the mode the user chose.
  const std::string type = io.Type(channel);
  const std::int64_t mode = io.Number("Kryt", channel);
  const std::int64_t pairing = io.Number("Koja", channel);
  auto fail = [&](const char* message) {
    out.messages.emplace_back(message);
    io.SetNumber("Kryt", channel, 0);
  };
  // An "ANAL" type with mode 15 and pairing 0 fails here and again at the pairing rule: two
  // messages, and mode 0 stored.
  if (Contains(type, "ANAL") && OneOf(mode, {6, 15})) fail(kRuleAnalogMode);
  // Mode 15 passes here, but still needs a pairing other than 0 in the last rule.
  if (Contains(type, "ISDN") && !OneOf(mode, {0, 6, 15, 16, 17, 22, 23})) fail(kRuleIsdnMode);
  // A channel with no type accepts just modes 0 and 7.
  if (type.empty() && !OneOf(mode, {0, 7})) fail(kRuleEmptyMode);
  if (OneOf(mode, {13, 14, 15}) && pairing == 0) fail(kRulePairing);
}

}  // namespace

// The span points into a constant table, so it stays valid for the whole run.
std::span<const ChannelEditorRow> ChannelEditorRows() { return kEditors; }

// The result points into the table and must not be freed; an unknown code gives nullptr.
const ChannelEditorRow* ChannelEditorByCode(int code) {
  for (const ChannelEditorRow& r : kEditors)
    if (r.code == code) return &r;
  return nullptr;
}

const ChannelEditorRow* ChannelEditorByKey(std::string_view key) {
  // Compares the characters, not the pointers, and upper and lower case differ.
  for (const ChannelEditorRow& r : kEditors)
    if (key == r.key) return &r;
  return nullptr;
}

std::vector<std::string> ChannelChoiceTexts(ChannelChoices choices) {
  // Copies a table in its own order, because a combo box's index is stored directly as the
  // setting's number. Reordering a table would change what stored numbers mean.
  auto list = [](auto table) { return std::vector<std::string>(table.begin(), table.end()); };
  switch (choices) {
    case C::ControlModes: return list(kChannelControlModeTexts);
    case C::Pairings: return list(kChannelPabxPairingTexts);
    case C::Dsp: return list(kChannelDspFunctionsTexts);
    case C::VoipProtocols: return list(kChannelVoipProtocolTexts);
    case C::StreamChecks: return list(kStreamCheckItems);
    case C::StreamTransports: return list(kStreamTransportItems);
    case C::PortNames: {
      std::vector<std::string> v;
      v.reserve(256);
      // Port names count from 1 and list positions from 0: position 0 holds the name of port 1,
      // position 255 that of port 256.
      for (int n = 1; n <= 256; ++n) v.push_back(GetPortName(n));
      return v;
    }
    case C::None: break;
  }
  return {};
}

TChannelSettingsIo& RecordingSettingsIo() {
  // One object for the whole program, made on the first call. It has no data members, so callers
  // share nothing but the settings behind it.
  static RecordingSettingsAccess io;
  return io;
}

TInplaceValue ChannelEditorStart(const ChannelEditorRow& row, std::uint16_t channel, TChannelSettingsIo& io) {
  TInplaceValue v;
  v.kind = row.editor;
  // Key and channel travel with the value, and CommitChannelValue relies on both to know what it
  // must store.
  v.name = row.key;
  v.tag = channel;
  // Texts and addresses return from this switch; only numbers go on to the second one, where the
  // editor decides which member takes the number.
  switch (row.value) {
    case V::Text: v.text = io.Text(row.key, channel); return v;
    case V::Mac:
    case V::Ip4:
    case V::Ip6: {
      std::uint8_t b[16];
      io.ReadAddress(row.key, channel, b);
      v.text = row.value == V::Mac ? MacToStr(b) : row.value == V::Ip4 ? IPv4ToStr(b) : IPv6ToStr(b);
      return v;
    }
    case V::Number: break;
  }
  const std::int64_t n = io.Number(row.key, channel);
  switch (row.editor) {
    case E::Edit: v.text = std::to_string(n); break;
    case E::ComboBox: v.index = static_cast<int>(n); break;
    // A stored 2 shows as unchecked in a row with checkedIsOne and as checked in the others. A
    // commit writes just 0 or 1.
    case E::CheckBox: v.checked = row.checkedIsOne ? n == 1 : n != 0; break;
    case E::TrackBar: v.position = static_cast<int>(n); break;
    case E::CheckList: v.bits = static_cast<std::uint32_t>(n); break;
    case E::None: break;
  }
  return v;
}

TCommitOutcome CommitChannelValue(const TInplaceValue& value, TChannelSettingsIo& io) {
  TCommitOutcome out;
  const ChannelEditorRow* row = ChannelEditorByKey(value.name);
  // The kind must match the row, as it decides which member of value is read. The channel is
  // tested before it is narrowed to 16 bits, where 65537 would turn into 1. A failed test returns
  // with nothing stored.
  if (row == nullptr || row->editor != value.kind || value.tag < 1 || value.tag > 256) return out;
  const auto channel = static_cast<std::uint16_t>(value.tag);
  const char* key = row->key;

  switch (row->editor) {
    case E::Edit:
      if (row->value == V::Text) {
        io.SetText(key, channel, value.text);
      } else if (row->value != V::Number) {
        // A text that does not parse whole leaves the rest of the address 0, never old bytes.
        std::uint8_t b[16] = {};
        if (row->value == V::Mac) StrToMac(b, value.text);
        else if (row->value == V::Ip4) StrToIPv4(b, value.text);
        else StrToIPv6(b, value.text);
        io.WriteAddress(key, channel, b);
      } else {
        const std::int64_t n = StrToInt64Val(value.text);
        // Nothing is written when the number is out of range; the caller gets the limit instead.
        // In a box with a maximum of 99, "120" returns outOfRange with rangeMax 99, and the old
        // setting stays.
        if (n < 0 || n > row->maxValue) {
          out.outOfRange = true;
          out.rangeMax = row->maxValue;
          return out;
        }
        io.SetNumber(key, channel, n);
      }
      break;
    case E::ComboBox:
      // A negative index means no item is selected, so the old setting stays.
      if (value.index < 0) return out;
      io.SetNumber(key, channel, value.index);
      break;
    case E::TrackBar: io.SetNumber(key, channel, value.position); break;
    case E::CheckList: io.SetNumber(key, channel, value.bits); break;
    case E::CheckBox:
      // Checked before the store, unlike the other rules: compression cannot be switched on while
      // "FuDsp" is not 0. The setting becomes 0 whatever it was before.
      if (row->rule == R::DspCompression && value.checked && io.Number("FuDsp", channel) != 0) {
        // Two rows carry this rule, so a name other than "KompA" here is "KompM".
        out.messages.emplace_back(value.name == "KompA" ? kRuleDspCompression : kRuleDspDynamics);
        io.SetNumber(key, channel, 0);
        // Counts as stored because the 0 was written; the return skips the rules below.
        out.stored = true;
        return out;
      }
      io.SetNumber(key, channel, value.checked ? 1 : 0);
      break;
    case E::None: return out;
  }
  // The new value is in the settings from here on, and the rules below read it back through io.
  // stored stays true even when a rule then puts 0 in its place.
  out.stored = true;

  switch (row->rule) {
    case R::ControlMode: ControlModeRules(channel, io, out); break;
    case R::AnalogNotice:
      // A notice only: the stored value is kept. An "ANAL" type in mode 5 gives no message, while
      // the same type in mode 0, or a type without "ANAL" in any mode, does.
      if (!(Contains(io.Type(channel), "ANAL") && OneOf(io.Number("Kryt", channel), {5, 13, 14, 22})))
        out.messages.emplace_back(kRuleAnalogNotice);
      break;
    case R::TransferTest: {
      const std::int64_t test = io.Number("TrTm", channel);
      // 0 always passes. Any other time must be below "TpTm": with "TpTm" at 10, a 9 is kept,
      // while a 10 gives the message and is set to 0.
      if (test != 0 && test >= io.Number("TpTm", channel)) {
        out.messages.emplace_back(kRuleTransferTest);
        io.SetNumber("TrTm", channel, 0);
      }
      break;
    }
    case R::IsdnVoip: {
      const std::string type = io.Type(channel);
      // Either part within the type's name is enough; a type with neither gets the message and the
      // setting goes to 0.
      if (!Contains(type, "ISDN") && !Contains(type, "VOIP")) {
        out.messages.emplace_back(kRuleIsdnVoip);
        io.SetNumber("Clip", channel, 0);
      }
      break;
    }
    // The compression rule has already been applied in the check box branch above.
    case R::DspCompression:
    case R::None: break;
  }
  return out;
}

}  // namespace orv
