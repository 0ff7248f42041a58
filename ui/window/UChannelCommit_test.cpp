// The channel items' editor table against the settings tree's items, and the commit rules over a
// plain table of settings: one row per case of the rules, the messages compared byte for byte.
#include "ui/window/UChannelCommit.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/URecordingSettings.h"
#include "core/UTypy.h"
#include "ui/testing/SettingsBlocks.h"
#include "ui/window/UChannelTree.h"

namespace orv {
namespace {

// The settings of one channel, by key, as the rules read and write them.
class TableSettings final : public TChannelSettingsIo {
 public:
  std::string type;
  std::map<std::string, std::int64_t, std::less<>> numbers;
  std::map<std::string, std::string, std::less<>> texts;
  std::map<std::string, std::array<std::uint8_t, 16>, std::less<>> addresses;
  std::vector<std::string> writes;  // "key=value" in order

  std::string Type(std::uint16_t) override { return type; }
  std::int64_t Number(std::string_view key, std::uint16_t) override {
    const auto it = numbers.find(key);
    return it == numbers.end() ? 0 : it->second;
  }
  void SetNumber(std::string_view key, std::uint16_t, std::int64_t value) override {
    numbers[std::string(key)] = value;
    writes.push_back(std::string(key) + "=" + std::to_string(value));
  }
  std::string Text(std::string_view key, std::uint16_t) override {
    const auto it = texts.find(key);
    return it == texts.end() ? std::string() : it->second;
  }
  void SetText(std::string_view key, std::uint16_t, const std::string& text) override {
    texts[std::string(key)] = text;
    writes.push_back(std::string(key) + "=" + text);
  }
  void ReadAddress(std::string_view key, std::uint16_t, std::uint8_t (&bytes)[16]) override {
    const auto it = addresses.find(key);
    for (int i = 0; i < 16; ++i) bytes[i] = it == addresses.end() ? 0 : it->second[static_cast<std::size_t>(i)];
  }
  void WriteAddress(std::string_view key, std::uint16_t, const std::uint8_t (&bytes)[16]) override {
    auto& a = addresses[std::string(key)];
    for (int i = 0; i < 16; ++i) a[static_cast<std::size_t>(i)] = bytes[i];
    writes.push_back(std::string(key) + "=<address>");
  }
};

TInplaceValue Value(const char* key, InplaceKind kind, int channel = 7) {
  TInplaceValue v;
  v.name = key;
  v.kind = kind;
  v.tag = channel;
  return v;
}

TEST(ChannelEditorTable, EveryTreeItemButTheTypeHasItsEditorUnderTheTreesKey) {
  std::set<int> codes;
  for (const ChannelItemRow& item : ChannelItemRows()) {
    const ChannelEditorRow* row = ChannelEditorByCode(item.code);
    if (item.code == 0) {
      EXPECT_EQ(row, nullptr);  // the type only shows
      continue;
    }
    ASSERT_NE(row, nullptr) << int(item.code);
    EXPECT_STREQ(row->key, item.key);
    EXPECT_EQ(ChannelEditorByKey(item.key), row);
    codes.insert(item.code);
  }
  EXPECT_EQ(codes.size(), 32u);
  EXPECT_EQ(ChannelEditorRows().size(), 32u);
  for (int unused : {12, 13, 17, 18, 37}) EXPECT_EQ(ChannelEditorByCode(unused), nullptr);

  // The kinds and limits of the editors.
  const struct {
    const char* key;
    InplaceKind kind;
    int maxLength;
    bool digits;
    int maxValue;
    std::size_t choices;
  } cases[] = {
      {"Kryt", InplaceKind::ComboBox, 0, false, -1, 24}, {"StLv", InplaceKind::TrackBar, 0, false, 127, 0},
      {"SpLv", InplaceKind::TrackBar, 0, false, 127, 0}, {"SlTm", InplaceKind::Edit, 2, true, 99, 0},
      {"Koja", InplaceKind::ComboBox, 0, false, -1, 10}, {"FNum", InplaceKind::Edit, 16, false, -1, 0},
      {"MiTm", InplaceKind::Edit, 2, true, 99, 0},       {"TpTm", InplaceKind::Edit, 2, true, 99, 0},
      {"TrTm", InplaceKind::Edit, 2, true, 99, 0},       {"PK5", InplaceKind::ComboBox, 0, false, -1, 256},
      {"Clip", InplaceKind::CheckBox, 0, false, -1, 0},  {"CONam", InplaceKind::Edit, 8, false, -1, 0},
      {"KompA", InplaceKind::CheckBox, 0, false, -1, 0}, {"KompM", InplaceKind::CheckBox, 0, false, -1, 0},
      {"AClip", InplaceKind::CheckBox, 0, false, -1, 0}, {"FuDsp", InplaceKind::ComboBox, 0, false, -1, 8},
      {"VoProt", InplaceKind::ComboBox, 0, false, -1, 2}, {"VoPPVL", InplaceKind::Edit, 4, true, 4095, 0},
      {"VoPMac", InplaceKind::Edit, 17, false, -1, 0},   {"VoPIP4", InplaceKind::Edit, 15, false, -1, 0},
      {"VoPIP6", InplaceKind::Edit, 39, false, -1, 0},   {"VoPChk", InplaceKind::CheckList, 0, false, -1, 3},
      {"VoPPr1", InplaceKind::Edit, 5, true, 65535, 0},  {"VoPPr2", InplaceKind::Edit, 5, true, 65535, 0},
      {"VoPTra", InplaceKind::CheckList, 0, false, -1, 2}, {"VoPAVL", InplaceKind::Edit, 4, true, 4095, 0},
      {"VoAMac", InplaceKind::Edit, 17, false, -1, 0},   {"VoAIP4", InplaceKind::Edit, 15, false, -1, 0},
      {"VoAIP6", InplaceKind::Edit, 39, false, -1, 0},   {"VoAChk", InplaceKind::CheckList, 0, false, -1, 3},
      {"VoATra", InplaceKind::CheckList, 0, false, -1, 2}, {"VoIPID", InplaceKind::Edit, 16, false, -1, 0},
  };
  BuildPortNames();
  for (const auto& c : cases) {
    const ChannelEditorRow* row = ChannelEditorByKey(c.key);
    ASSERT_NE(row, nullptr) << c.key;
    EXPECT_EQ(row->editor, c.kind) << c.key;
    if (c.kind == InplaceKind::Edit) {
      EXPECT_EQ(row->maxLength, c.maxLength) << c.key;
      EXPECT_EQ(row->digits, c.digits) << c.key;
    }
    if (c.maxValue >= 0) {
      EXPECT_EQ(row->maxValue, c.maxValue) << c.key;
    }
    EXPECT_EQ(ChannelChoiceTexts(row->choices).size(), c.choices) << c.key;
  }
  EXPECT_EQ(ChannelChoiceTexts(ChannelChoices::PortNames).front(), "Port 001");
  EXPECT_EQ(ChannelChoiceTexts(ChannelChoices::PortNames).back(), "Port 256");
  EXPECT_EQ(ChannelChoiceTexts(ChannelChoices::StreamChecks), (std::vector<std::string>{"MAC", "IP V4", "IP V6"}));
  EXPECT_EQ(ChannelChoiceTexts(ChannelChoices::ControlModes)[15], "Kontrola Smdr ISDN");
}

// The rules of the Part, one row each: the settings before, the value committed, the messages and
// what is stored afterwards.
TEST(ChannelCommitRules, Cases) {
  struct Case {
    const char* what;
    std::string type;
    std::map<std::string, std::int64_t, std::less<>> before;
    TInplaceValue value;
    std::vector<std::string> messages;
    const char* key;  // the setting looked at afterwards
    std::int64_t after;
  };
  auto combo = [](const char* key, int index) {
    TInplaceValue v = Value(key, InplaceKind::ComboBox);
    v.index = index;
    return v;
  };
  auto edit = [](const char* key, const char* text) {
    TInplaceValue v = Value(key, InplaceKind::Edit);
    v.text = text;
    return v;
  };
  auto check = [](const char* key, bool on) {
    TInplaceValue v = Value(key, InplaceKind::CheckBox);
    v.checked = on;
    return v;
  };
  auto track = [](const char* key, int position) {
    TInplaceValue v = Value(key, InplaceKind::TrackBar);
    v.position = position;
    return v;
  };
  const Case cases[] = {
      {"analogue card, Kontrola Smdr ISDN, no pairing: rules 1 and 4", "K6 ANAL", {}, combo("Kryt", 15),
       {kRuleAnalogMode, kRulePairing}, "Kryt", 0},
      {"analogue card, Kontrola ISDN Ch_D", "K6 ANAL", {}, combo("Kryt", 6), {kRuleAnalogMode}, "Kryt", 0},
      {"analogue card, Kontrola Audio", "K6 ANAL", {}, combo("Kryt", 5), {}, "Kryt", 5},
      {"ISDN card, Kontrola Audio", "K6 ISDN PRA", {}, combo("Kryt", 5), {kRuleIsdnMode}, "Kryt", 0},
      {"ISDN card, Automatyczne", "K6 ISDN PRA", {}, combo("Kryt", 22), {}, "Kryt", 22},
      {"ISDN card, Kontrola ISDN Ch_B", "K6 ISDN BRA", {}, combo("Kryt", 23), {}, "Kryt", 23},
      {"ISDN card, Kontrola Smdr ISDN with pairing", "K6 ISDN", {{"Koja", 5}}, combo("Kryt", 15), {}, "Kryt", 15},
      {"empty type, Program", "", {}, combo("Kryt", 7), {}, "Kryt", 7},
      {"empty type, Kanał wyłączony", "", {}, combo("Kryt", 0), {}, "Kryt", 0},
      {"empty type, Kontrola Audio", "", {}, combo("Kryt", 5), {kRuleEmptyMode}, "Kryt", 0},
      {"empty type, Kontrola Audio-Smdr: rules 3 and 4", "", {}, combo("Kryt", 13),
       {kRuleEmptyMode, kRulePairing}, "Kryt", 0},
      {"VoIP card, Kontrola Smdr ANAL&DIGI without pairing", "K6 VOIP", {}, combo("Kryt", 14), {kRulePairing},
       "Kryt", 0},
      {"TrTm 0 is always taken", "K6 ANAL", {{"TpTm", 0}}, edit("TrTm", "0"), {}, "TrTm", 0},
      {"TrTm equal to TpTm", "K6 ANAL", {{"TpTm", 5}}, edit("TrTm", "5"), {kRuleTransferTest}, "TrTm", 0},
      {"TrTm 5 with TpTm 0", "K6 ANAL", {{"TpTm", 0}}, edit("TrTm", "5"), {kRuleTransferTest}, "TrTm", 0},
      {"TrTm below TpTm", "K6 ANAL", {{"TpTm", 9}}, edit("TrTm", "4"), {}, "TrTm", 4},
      {"SlTm on an ISDN card: kept, notice", "K6 ISDN", {{"Kryt", 5}}, edit("SlTm", "12"), {kRuleAnalogNotice},
       "SlTm", 12},
      {"SlTm on an analogue card in Kontrola Audio", "K6 ANAL", {{"Kryt", 5}}, edit("SlTm", "12"), {}, "SlTm", 12},
      {"StLv on an analogue card in Program: notice", "K6 ANAL", {{"Kryt", 7}}, track("StLv", 40),
       {kRuleAnalogNotice}, "StLv", 40},
      {"SpLv on an analogue card in Automatyczne", "K6 ANAL", {{"Kryt", 22}}, track("SpLv", 127), {}, "SpLv", 127},
      {"Clip on an analogue card", "K6 ANAL", {}, check("Clip", true), {kRuleIsdnVoip}, "Clip", 0},
      {"Clip on a VoIP card", "K6 VOIP", {}, check("Clip", true), {}, "Clip", 1},
      {"KompA with DSP functions on", "K6 ANAL", {{"FuDsp", 1}}, check("KompA", true), {kRuleDspCompression},
       "KompA", 0},
      {"KompA off with DSP functions on", "K6 ANAL", {{"FuDsp", 1}, {"KompA", 1}}, check("KompA", false), {},
       "KompA", 0},
      {"KompA without DSP functions", "K6 ANAL", {}, check("KompA", true), {}, "KompA", 1},
      {"KompM with DSP functions on", "K6 ANAL", {{"FuDsp", 7}}, check("KompM", true), {kRuleDspDynamics}, "KompM",
       0},
      {"a digits box stores the number", "", {}, edit("MiTm", "42"), {}, "MiTm", 42},
      {"an empty digits box stores 0", "", {{"MiTm", 9}}, edit("MiTm", ""), {}, "MiTm", 0},
      {"a VLAN of 4095", "", {}, edit("VoPPVL", "4095"), {}, "VoPPVL", 4095},
      {"a port of 65535", "", {}, edit("VoPPr2", "65535"), {}, "VoPPr2", 65535},
      {"the K5 line by its index", "", {}, combo("PK5", 255), {}, "PK5", 255},
  };
  for (const Case& c : cases) {
    TableSettings io;
    io.type = c.type;
    io.numbers = c.before;
    const TCommitOutcome out = CommitChannelValue(c.value, io);
    EXPECT_TRUE(out.stored) << c.what;
    EXPECT_FALSE(out.outOfRange) << c.what;
    EXPECT_EQ(out.messages, c.messages) << c.what;
    EXPECT_EQ(io.Number(c.key, 7), c.after) << c.what;
  }
}

TEST(ChannelCommitRules, NumbersOutsideTheirLimitsAreRefusedAndTheOldValueStays) {
  const struct {
    const char* key;
    const char* text;
    std::int64_t max;
  } cases[] = {{"VoPPVL", "4096", 4095}, {"VoPAVL", "9999", 4095}, {"VoPPr1", "65536", 65535},
               {"VoPPr2", "99999", 65535}};
  for (const auto& c : cases) {
    TableSettings io;
    io.numbers[c.key] = 100;
    TInplaceValue v = Value(c.key, InplaceKind::Edit);
    v.text = c.text;
    const TCommitOutcome out = CommitChannelValue(v, io);
    EXPECT_TRUE(out.outOfRange) << c.key;
    EXPECT_FALSE(out.stored) << c.key;
    EXPECT_EQ(out.rangeMin, 0) << c.key;
    EXPECT_EQ(out.rangeMax, c.max) << c.key;
    EXPECT_TRUE(out.messages.empty()) << c.key;
    EXPECT_EQ(io.Number(c.key, 7), 100) << c.key;
    EXPECT_TRUE(io.writes.empty()) << c.key;
  }
}

TEST(ChannelCommitRules, TagsKeysAndKindsThatNameNoChannelItemStoreNothing) {
  for (int tag : {0, 257, -1, 65536}) {
    TableSettings io;
    TInplaceValue v = Value("MiTm", InplaceKind::Edit, tag);
    v.text = "5";
    EXPECT_FALSE(CommitChannelValue(v, io).stored) << tag;
    EXPECT_TRUE(io.writes.empty()) << tag;
  }
  TableSettings io;
  TInplaceValue wrongKind = Value("MiTm", InplaceKind::CheckBox, 256);
  wrongKind.checked = true;
  EXPECT_FALSE(CommitChannelValue(wrongKind, io).stored);
  TInplaceValue system = Value("Ust", InplaceKind::Edit, 27);
  system.text = "5";
  EXPECT_FALSE(CommitChannelValue(system, io).stored);
  TInplaceValue none = Value("Kryt", InplaceKind::ComboBox, 256);
  none.index = -1;  // an empty list selects nothing
  EXPECT_FALSE(CommitChannelValue(none, io).stored);
  EXPECT_TRUE(io.writes.empty());
}

TEST(ChannelCommitRules, CheckListsStoreTheBitsOfTheCheckedItems) {
  TableSettings io;
  io.numbers["VoPChk"] = 7;
  TInplaceValue v = Value("VoPChk", InplaceKind::CheckList);
  v.bits = 0;
  EXPECT_TRUE(CommitChannelValue(v, io).stored);
  EXPECT_EQ(io.Number("VoPChk", 7), 0);
  v = Value("VoATra", InplaceKind::CheckList);
  v.bits = 2;
  (void)CommitChannelValue(v, io);
  EXPECT_EQ(io.Number("VoATra", 7), 2);
}

// An address that does not parse whole leaves the rest of the buffer 0, whatever was stored.
TEST(ChannelCommitRules, AddressesParseIntoAZeroedBuffer) {
  const struct {
    const char* key;
    const char* text;
    std::array<std::uint8_t, 16> want;
  } cases[] = {
      {"VoPMac", "00-1A-2B-3C-4D-5E", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
      {"VoAMac", "AA-BB", {0xAA}},  // a group not followed by "-" ends the reading
      {"VoPIP4", "192.168.1.20", {192, 168, 1, 20}},
      {"VoAIP4", "10.1", {10}},
      {"VoAIP4", "", {}},
      {"VoPIP6", "2001:db8:::::1:2", {0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2}},
  };
  for (const auto& c : cases) {
    TableSettings io;
    io.addresses[c.key].fill(0xEE);
    TInplaceValue v = Value(c.key, InplaceKind::Edit);
    v.text = c.text;
    EXPECT_TRUE(CommitChannelValue(v, io).stored) << c.key << " " << c.text;
    EXPECT_EQ(io.addresses[c.key], c.want) << c.key << " " << c.text;
  }
}

// The start values and the commit through the real block, on channel 256.
TEST(ChannelCommitRules, TheRecordingSettingsBlockOnChannel256) {
  SettingsBlocks blocks;
  TChannelSettingsIo& io = RecordingSettingsIo();
  SetChannelType(256, "K6 VOIP");
  SetChannelVoipCtlVlan(256, 300);
  SetChannelVoipAudioCheck(256, 5);
  SetChannelCompression(256, 2);
  const std::uint8_t mac[6] = {1, 2, 3, 4, 5, 6};
  (void)WriteChannelVoipCtlMac(mac, 256);
  EXPECT_EQ(ChannelEditorStart(*ChannelEditorByKey("VoPPVL"), 256, io).text, "300");
  EXPECT_EQ(ChannelEditorStart(*ChannelEditorByKey("VoAChk"), 256, io).bits, 5u);
  EXPECT_EQ(ChannelEditorStart(*ChannelEditorByKey("VoPMac"), 256, io).text, "01-02-03-04-05-06");
  // The compression switches show "Tak" only for 1, and start so.
  EXPECT_FALSE(ChannelEditorStart(*ChannelEditorByKey("KompA"), 256, io).checked);
  const TInplaceValue start = ChannelEditorStart(*ChannelEditorByKey("Kryt"), 256, io);
  EXPECT_EQ(start.kind, InplaceKind::ComboBox);
  EXPECT_EQ(start.name, "Kryt");
  EXPECT_EQ(start.tag, 256);

  TInplaceValue v = Value("VoIPID", InplaceKind::Edit, 256);
  v.text = "sip:601";
  (void)CommitChannelValue(v, io);
  EXPECT_EQ(GetChannelVoipId(256), "sip:601");
  EXPECT_EQ(GetChannelVoipId(255), "");
  v = Value("VoAIP4", InplaceKind::Edit, 256);
  v.text = "10.0.0.9";
  (void)CommitChannelValue(v, io);
  std::uint8_t ip[4] = {};
  (void)ReadChannelVoipAudioIp4(256, ip);
  EXPECT_EQ(ip[3], 9);
  v = Value("VoPPr1", InplaceKind::Edit, 256);
  v.text = "5060";
  (void)CommitChannelValue(v, io);
  EXPECT_EQ(GetChannelVoipCtlPort1(256), 5060);
}

}  // namespace
}  // namespace orv
