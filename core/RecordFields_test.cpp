// The descriptors the record tables give: what each says about its field, that the generic access
// goes through the field's own accessors (and so keeps their range checks), and the lists.
#include "core/RecordFields.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "core/UChannelState.h"
#include "core/UKontoD.h"
#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USettingsStore.h"
#include "core/USystemStatus.h"

namespace orv {
namespace {

using record::Form;
using record::Numbering;
using record::Place;
using record::Storage;
using record::Type;

// The descriptors are constants: a table of them can be built at compile time.
static_assert(kChannelControlMode.shape.offset == 10502);
static_assert(kChannelControlMode.name == "ChannelControlMode");
static_assert(kP7ModuleId.member == "Id");

TEST(RecordFields, EachDescriptorTellsItsField) {
  const struct {
    const record::Field& field;
    const char* name;
    const char* member;
    Type type;
    std::size_t offset, stride, outer, inner;
    Numbering numbering;
    Storage storage;
    Form form;
  } cases[] = {
      {kChannelControlMode, "ChannelControlMode", "ChannelControlMode", Type::U8, 10502, 1, 256, 1,
       Numbering::Channel, Storage::Locked, Form::GS},
      {kRecBufferDir, "RecBufferDir", "RecBufferDir", Type::Text, 21350, 0, 1, 1, Numbering::One, Storage::Locked,
       Form::Text},
      // A nested struct's row: numbered by its array, named apart from its member.
      {kP7ModuleId, "P7ModuleId", "Id", Type::U16, 24443 + 1, 6, 16, 1, Numbering::Slot, Storage::Locked, Form::GS},
      {kChannelVoipCtlMac, "ChannelVoipCtlMac", "ChannelVoipCtlMac", Type::U8, 35376, 6, 256, 6,
       Numbering::ChannelIndex, Storage::Locked, Form::Addr},
      {kModuleSyncCount, "ModuleSyncCount", "SyncCount", Type::U32, offsetof(TSystemStatus, Modules) + 9,
       sizeof(TK6ModuleStatus), 8, 1, Numbering::Slot, Storage::Atomic, Form::GSI},
      {kProfilePlanChangeDate1, "ProfilePlanChangeDate1", "PlanChangeDate1", Type::F64,
       kProfilePlanChangeDate1.shape.offset, kProfilePlanChangeDate1.shape.stride, kProfilePlanChangeDate1.shape.outer,
       1, Numbering::Plan, Storage::Locked, Form::GS},
      // A row without accessors: named by its struct and member, reached by nothing.
      {kTRecordingSettings_Reserved24202, "Reserved24202", "Reserved24202", Type::U8, 24202, 1, 240, 1,
       Numbering::One, Storage::Locked, Form::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const record::Field& f = c.field;
    EXPECT_EQ(f.name, c.name);
    EXPECT_EQ(f.member, c.member);
    EXPECT_EQ(f.type, c.type);
    EXPECT_EQ(f.shape.offset, c.offset);
    EXPECT_EQ(f.shape.stride, c.stride);
    EXPECT_EQ(f.shape.outer, c.outer);
    EXPECT_EQ(f.shape.inner, c.inner);
    EXPECT_EQ(f.numbering, c.numbering);
    EXPECT_EQ(f.storage, c.storage);
    EXPECT_EQ(f.form, c.form);
  }
  EXPECT_EQ(kChannelVoipCtlMac.AddressBytes(), 6u);
  EXPECT_EQ(kChannelVoipAudioIp6.AddressBytes(), 16u);
  EXPECT_EQ(kProfilePlanChangeDate1.shape.mid, 16u);
}

class RecordFieldsAccess : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() {
    std::vector<unsigned char> zero(kRecordingSettingsSize, 0);
    WriteRecordingSettings(zero.data());
  }
};

// Generic access is the accessors' access: the same element, the same refusals.
TEST_F(RecordFieldsAccess, NumbersGoThroughTheFieldsAccessors) {
  EXPECT_TRUE(record::SetNumber(kChannelControlMode, {256}, 21));
  EXPECT_EQ(GetChannelControlMode(256), 21);
  EXPECT_EQ(record::GetNumber(kChannelControlMode, {256}), 21);
  SetChannelVoipCtlPort1(3, 5060);
  EXPECT_EQ(record::GetNumber(kChannelVoipCtlPort1, {3}), 5060);
  // The value goes in at the field's width, as the typed setter takes it.
  EXPECT_TRUE(record::SetNumber(kChannelVoipAudioVlan, {4}, 4095));
  EXPECT_EQ(GetChannelVoipAudioVlan(4), 4095);

  // Numbers that name no element: 0 (channels count from 1), past the field, past the parameter.
  for (unsigned bad : {0u, 257u, 65536u + 1u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(record::SetNumber(kChannelControlMode, {bad}, 99));
    EXPECT_EQ(record::GetNumber(kChannelControlMode, {bad}), 0);
  }
  for (int c = 1; c <= 256; ++c)
    EXPECT_EQ(GetChannelControlMode(static_cast<std::uint16_t>(c)), c == 256 ? 21 : 0) << c;

  // Two numbers: module slot and byte.
  EXPECT_TRUE(record::SetNumber(kVoipModuleNetMac, {8, 5}, 0xAB));
  EXPECT_EQ(GetVoipModuleNetMac(8, 5), 0xAB);
  EXPECT_EQ(record::GetNumber(kVoipModuleNetMac, {8, 6}), 0);  // six bytes: 0-5
  // A field of another kind has no number; a get-only field no setter.
  EXPECT_EQ(record::GetNumber(kRecBufferDir, {}), 0);
  EXPECT_FALSE(record::SetNumber(kRecBufferDir, {}, 1));
  EXPECT_FALSE(record::SetNumber(kTRecordingSettings_Reserved24202, {}, 1));
}

TEST_F(RecordFieldsAccess, TextsRealsAndAddresses) {
  EXPECT_TRUE(record::SetText(kChannelNumber, {9}, "Łódź 12"));
  EXPECT_EQ(GetChannelNumber(9), "Łódź 12");
  EXPECT_EQ(record::GetText(kChannelNumber, {9}), "Łódź 12");
  EXPECT_EQ(record::GetText(kChannelNumber, {0}), "");
  EXPECT_TRUE(record::SetText(kRecBufferDir, {}, "/var/lib/orvanta/"));
  EXPECT_EQ(GetRecBufferDir(), "/var/lib/orvanta/");

  const std::uint8_t mac[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_TRUE(record::WriteBytes(kChannelVoipAudioMac, {7}, mac));
  std::uint8_t back[6] = {};
  EXPECT_TRUE(ReadChannelVoipAudioMac(7, back));
  EXPECT_EQ(std::vector<std::uint8_t>(back, back + 6), std::vector<std::uint8_t>(mac, mac + 6));
  std::uint8_t out[6] = {9, 9, 9, 9, 9, 9};
  EXPECT_FALSE(record::ReadBytes(kChannelVoipAudioMac, {257}, out));
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 6), std::vector<std::uint8_t>(6, 0));
  EXPECT_FALSE(record::WriteBytes(kChannelVoipAudioMac, {0}, mac));
  // The address byte by byte: channel, byte.
  EXPECT_EQ(record::GetNumber(kChannelVoipAudioMac, {7, 5}), 6);
  EXPECT_FALSE(record::WriteBytes(kChannelNumber, {7}, mac));  // not an address

  const std::uint8_t profile = 2, entry = 3;
  EXPECT_TRUE(record::SetReal(kProfilePlanChangeDate1, {profile, entry}, 45000.5));
  EXPECT_EQ(GetProfilePlanChangeDate1(profile, entry), 45000.5);
  EXPECT_EQ(record::GetReal(kProfilePlanChangeDate1, {profile, entry}), 45000.5);
  SetProfilePlanChangeDate1(profile, entry, 0);
}

TEST_F(RecordFieldsAccess, CopyElementCopiesEachKind) {
  SetChannelPabxPairing(1, 7);
  SetChannelVoipId(1, "sip:101@pbx");
  const std::uint8_t ip6[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  (void)WriteChannelVoipCtlIp6(ip6, 1);
  for (const record::Field* f : {&kChannelPabxPairing, &kChannelVoipId, &kChannelVoipCtlIp6})
    EXPECT_TRUE(record::CopyElement(*f, {1}, {200})) << f->name;
  EXPECT_EQ(GetChannelPabxPairing(200), 7);
  EXPECT_EQ(GetChannelVoipId(200), "sip:101@pbx");
  std::uint8_t b[16] = {};
  (void)ReadChannelVoipCtlIp6(200, b);
  EXPECT_EQ(std::vector<std::uint8_t>(b, b + 16), std::vector<std::uint8_t>(ip6, ip6 + 16));
  EXPECT_FALSE(record::CopyElement(kTRecordingSettings_Reserved24202, {}, {}));
}

// Every record's list: in table order, each row with accessors named once in all the records,
// findable by that name and reachable through the access of its kind.
TEST(RecordFields, EveryRecordListsEachOfItsRows) {
  const struct {
    const char* record;
    record::FieldList list;
  } records[] = {
      {"TRecordingSettings", kTRecordingSettingsFields}, {"TSystemStatus", kTSystemStatusFields},
      {"TStatusMemory", kTStatusMemoryFields},           {"TChannelState", kTChannelStateFields},
      {"TRecordingState", kTRecordingStateFields},       {"TNetUsers", kTNetUsersFields},
      {"TBillingSettings", kTBillingSettingsFields},     {"TProfiles", kTProfilesFields},
      {"TGroups", kTGroupsFields},                       {"TSipTable", kTSipTableFields},
      {"TInstConf", kTInstConfFields},                   {"TKontoD", kTKontoDFields},
  };
  std::set<std::string_view> accessorNames;
  for (const auto& r : records) {
    SCOPED_TRACE(r.record);
    ASSERT_FALSE(r.list.empty());
    for (const record::Field* f : r.list) {
      const record::Access& a = f->access;
      const bool reachable = a.getNumber || a.setNumber || a.getReal || a.setReal || a.getText || a.setText;
      if (f->form == Form::None) {
        EXPECT_FALSE(reachable) << f->name;
        continue;
      }
      EXPECT_TRUE(accessorNames.insert(f->name).second) << "two rows name " << f->name;
      EXPECT_EQ(record::FindField(r.list, f->name), f);
      if (f->type == Type::Other) continue;  // a pointer: its own accessors only
      EXPECT_TRUE(reachable) << f->name;
      EXPECT_EQ(a.getText != nullptr || a.setText != nullptr, f->type == Type::Text) << f->name;
    }
  }
  // The record's own table comes first, in layout order.
  std::size_t last = 0;
  for (const record::Field* f : kTRecordingSettingsFields) {
    if (f->shape.offset < last) break;
    last = f->shape.offset;
  }
  EXPECT_EQ(last, kChannelVoipAudioVlan.shape.offset);
  EXPECT_EQ(record::FindField(kTRecordingSettingsFields, "ChannelControlMode"), &kChannelControlMode);
  EXPECT_EQ(record::FindField(kTRecordingSettingsFields, "NoSuchField"), nullptr);
}

}  // namespace
}  // namespace orv
