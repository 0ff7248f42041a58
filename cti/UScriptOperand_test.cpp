#include "cti/UScriptOperand.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "core/UChannelState.h"
#include "core/UFiles.h"
#include "core/URecordingControl.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/UScriptLines.h"
#include "core/USettingsStore.h"
#include "core/USystemStatus.h"
#include "cti/UCtiPlugin.h"
#include "cti/UScriptDatabase.h"
#include "tests/support/PluginKit.h"
#include "tests/support/ScriptFixture.h"
#include "tests/support/SqlServer.h"
#include "tests/support/SqlSession.h"

namespace orv {
namespace {

constexpr std::uint16_t kCh = 5;

struct Eval {
  OperandType type;
  std::int32_t i = 0;
  float f = 0;
  std::string text;
};

Eval Evaluate(const std::string& op, std::uint16_t ch = kCh) {
  Eval e{};
  e.text = op;
  e.type = EvalOperand(e.text, e.i, e.f, ch);
  return e;
}

class ScriptOperandTest : public ::testing::Test {
 protected:
  test::ScriptWorld world_;
};

TEST_F(ScriptOperandTest, IntegerForms) {
  auto& clock = world_.Clock();  // 2020-12-31 23:59:59, a Thursday
  clock.SetTick(100000);
  SetScriptVar(kCh, 1, 42);
  SetScriptTimer(kCh, 1, 100500);
  SetScriptTimer(kCh, 2, 99000);
  SetScriptStopwatch(kCh, 2, 96500);
  SetScriptResult(kCh, -3);
  SetScriptGlobalVar(99, 8);
  SetScriptGlobalVar(4, 11);
  SetScriptVar(kCh, 2, 4);
  SetScriptBool(kCh, 3, 1);
  SetScriptGlobalBool(0, 1);
  SetChannelLineEvents(kCh, 0x4 | 0x400);
  SetChannelLineEvents(9, 0x20);
  SetCtiResult(0);
  SetChannelRecLevel(kCh, 0x1234);
  SetChannelLevelSum(kCh, 0x3000 * 3);
  SetChannelLevelCount(kCh, 3);
  SetChannelPlayedSamples(kCh, 16001);
  SetChannelPabxPairing(kCh, 6);
  SetCtiConTime(kCh, 77);
  SetCtiConnId(kCh, 0x01020304);
  SetChannelCaseInfo1(9, 200);
  SetCrmLecturer(255, 31);
  SetSignalIncoming(9, 1);
  SetChannelPhoneState(kCh, 0, 0x2);
  SetChannelPhoneState(kCh, 1, 0x20);
  SetChannelRecording(9, 1);  // a recording requested counts as recording
  SetModuleDChannelDeadlineA(3, 101000);
  SetModuleDChannelDeadlineB(3, 102000);
  SetModuleState(3, 4);
  SetModuleDChannelDeadlineA(4, 99000);  // expired
  SetModuleDChannelDeadlineB(4, 102000);
  SetModuleState(4, 1);

  struct Case {
    const char* op;
    OperandType type;
    std::int32_t value;
  };
  const Case cases[] = {
      {"var1", OperandType::Integer, 42},
      {"var12", OperandType::Unknown, 0},
      {"var", OperandType::Unknown, 0},
      {"timer1", OperandType::Integer, 500},
      {"timer2", OperandType::Integer, 0},  // ran out: never negative
      {"timer6", OperandType::Unknown, 0},
      {"stoper2", OperandType::Integer, 3},
      {"chanel", OperandType::Integer, kCh},
      {"hour", OperandType::Integer, 23},
      {"minute", OperandType::Integer, 59},
      {"time", OperandType::Integer, 23 * 60 + 59},
      {"year", OperandType::Integer, 2020},
      {"month", OperandType::Integer, 12},
      {"day", OperandType::Integer, 31},
      {"day_of_week", OperandType::Integer, 5},
      {"level_rec", OperandType::Integer, 0x12},
      {"level_mid", OperandType::Integer, 0x30},
      {"played", OperandType::Integer, 2},
      {"tt9_koj", OperandType::Integer, 6},
      {"cti_con_time", OperandType::Integer, 77},
      {"cti_con_id", OperandType::Integer, 0x01020304},
      {"result", OperandType::Integer, -3},
      {"results", OperandType::Integer, -3},
      {"gl_var4", OperandType::Integer, 11},
      {"gl_var{99}", OperandType::Integer, 8},
      {"gl_var{var2}", OperandType::Integer, 11},
      {"gl_var{100}", OperandType::Unknown, 0},
      {"gl_var{'4'}", OperandType::Unknown, 0},
      {"gl_var{4", OperandType::Unknown, 0},
      {"gl_case_inf1{9}", OperandType::Integer, 200},
      {"gl_lecturer{255}", OperandType::Integer, 31},
      {"gl_lecturer{256}", OperandType::Unknown, 0},
      {"gl_co0012", OperandType::BadChannel, 0},
      {"gl_coab12", OperandType::BadChannel, 0},
      {"gl_co0725", OperandType::Integer, 0},
      {"gl_co0712", OperandType::Integer, 0},
      {"is_hook", OperandType::Integer, 1},
      {"is_sp-phone", OperandType::Integer, 0},
      {"is_active", OperandType::Integer, 1},
      {"is_revers", OperandType::Integer, 1},
      {"is_flash", OperandType::Integer, 0},
      {"is_event_busy", OperandType::Integer, 1},
      {"is_event_info25", OperandType::Integer, 1},
      {"is_event_loop", OperandType::Integer, 0},
      {"gl_event_iconnect{9}", OperandType::Integer, 1},
      {"gl_event_iconnect{257}", OperandType::Unknown, 0},
      {"isdn_inc{9}", OperandType::Integer, 1},
      {"gl_record{9}", OperandType::Integer, 1},
      {"gl_record{5}", OperandType::Integer, 0},
      {"is_cti", OperandType::Integer, 1},
      {"is_pri3", OperandType::Integer, 1},
      {"is_pri4", OperandType::Integer, 0},
      {"is_pri9", OperandType::Unknown, 0},
      {"is_bool3", OperandType::Integer, 1},
      {"gl_bool0", OperandType::Integer, 1},
      {"gl_bool{0}", OperandType::Integer, 1},
      {"is_sql", OperandType::Integer, 0},
      {"sql_fieldscount", OperandType::Integer, 0},
      {"sql_field_var{0}", OperandType::Integer, 0},  // no database objects: 0
      {"false", OperandType::Integer, 0},
      {"true", OperandType::Integer, 1},
      {"b_#", OperandType::Integer, 28},
      {"b_flash900ms", OperandType::Integer, 153},
      {"b_csta_transfercall", OperandType::Integer, 80},
      {"b_2_ext", OperandType::Integer, 4},
      {"ster_tog", OperandType::Integer, 2},
      {"15", OperandType::Integer, 15},
      {"-7", OperandType::Integer, -7},
      {"$ff", OperandType::Integer, 255},
      {"15a", OperandType::Unknown, 0},
      {"STR1", OperandType::Unknown, 0},
      {"", OperandType::Unknown, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    const Eval e = Evaluate(c.op);
    EXPECT_EQ(e.type, c.type);
    EXPECT_EQ(e.i, c.value);
  }
}

TEST_F(ScriptOperandTest, TextAndNumberForms) {
  SetScriptStr(kCh, 3, "trzy");
  SetScriptGlobalStr(5, "pięć");
  SetScriptGlobalDate(0, "20240101");
  SetScriptFloat(kCh, 2, 2.5f);
  SetChannelDtmf(kCh, "123#");
  SetChannelDtmf(9, "9");
  SetChannelClip(kCh, "600100200");
  SetScriptDialNumber(kCh, "0601");
  SetChannelNumber(kCh, "101");
  SetChannelCtiLine(kCh, "CO1");
  SetScriptEmailSubject(kCh, "temat");
  SetSignalCalledNumber(9, "700");
  SetCtiExtDdi(kCh, "42");
  struct Case {
    const char* op;
    OperandType type;
    const char* text;
    float number;
  };
  const Case cases[] = {
      {"str3", OperandType::Text, "trzy", 0},
      {"gl_str{5}", OperandType::Text, "pięć", 0},
      {"gl_date0", OperandType::Text, "20240101", 0},
      {"date", OperandType::Text, "20201231", 0},
      {"dtmf", OperandType::Text, "123#", 0},
      {"dtmf{9}", OperandType::Text, "9", 0},
      {"dtmf{300}", OperandType::Text, "123#", 0},  // the braced form fails, "dtmf" takes it
      {"dtmf_cnt", OperandType::Integer, "dtmf_cnt", 0},
      {"clip", OperandType::Text, "600100200", 0},
      {"to_dial", OperandType::Text, "0601", 0},
      {"tt9_ext", OperandType::Text, "101", 0},
      {"tt9_con", OperandType::Text, "CO1", 0},
      {"email_r_subj", OperandType::Text, "temat", 0},
      {"isdn_called{9}", OperandType::Text, "700", 0},
      {"cti_ext_ddi", OperandType::Text, "42", 0},
      {"peerip", OperandType::Text, "", 0},
      {"'a b'", OperandType::Text, "a b", 0},
      {"'", OperandType::Text, "", 0},
      {"''", OperandType::Text, "", 0},
      {"float2", OperandType::Number, "float2", 2.5f},
      {"1.5", OperandType::Number, "1.5", 1.5f},
      {"-.5", OperandType::Number, "-.5", -0.5f},
      {"1e3", OperandType::Number, "1e3", 1000.0f},
      {"1.", OperandType::Number, "1.", 1.0f},
      {"1,5", OperandType::Unknown, "1,5", 0},
      {"1e40", OperandType::Unknown, "1e40", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    const Eval e = Evaluate(c.op);
    EXPECT_EQ(e.type, c.type);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.f, c.number);
    if (c.type == OperandType::Text) {
      EXPECT_EQ(e.i, 0);
    }
  }
}

// Lines come from clients: an operand nested beyond the bound is unknown, not a blown stack.
TEST_F(ScriptOperandTest, DeepNestingEndsAtTheBound) {
  const auto nested = [](int levels) {
    std::string op;
    for (int i = 0; i < levels; ++i) op += "cti_ext_state{";
    return op + "'101'" + std::string(static_cast<std::size_t>(levels), '}');
  };
  // Within the bound the form is taken (no plug-in: value 0).
  EXPECT_EQ(Evaluate(nested(1)).type, OperandType::Integer);
  EXPECT_EQ(Evaluate(nested(2000)).type, OperandType::Unknown);
}

TEST_F(ScriptOperandTest, LineAndPortStates) {
  struct Case {
    std::uint8_t p7;
    std::int32_t state;
  };
  const Case p7[] = {{0x00, 0}, {0x80, 4}, {0x81, 4}, {0x01, 0}, {0x10, 1}, {0x20, 2},
                     {0x50, 3}, {0x60, 3}, {0x30, 0}, {0x90, 1}, {0xA0, 2}, {0xD0, 3},
                     {0x91, 0}, {0xF0, 0}};
  for (const Case& c : p7) {
    SetP7LineState(kCh, c.p7);
    EXPECT_EQ(Evaluate("line_state").i, c.state) << int(c.p7);
  }
  // Channel 256 reads its own line (the channel is no byte here).
  SetP7LineState(256, 0x20);
  SetP7LineState(1, 0x10);
  EXPECT_EQ(Evaluate("line_state", 256).i, 2);
  EXPECT_EQ(Evaluate("line_state{256}").i, 2);

  std::uint8_t k5[256] = {};
  k5[3] = 2, k5[4] = 6, k5[5] = 9, k5[7] = 1;
  WriteK5LineStates(k5);
  SetChannelK5Line(kCh, 3);
  SetChannelK5Line(256, 4);
  SetChannelK5Line(9, 5);
  SetChannelK5Line(1, 7);
  EXPECT_EQ(Evaluate("port_state").i, 2);
  EXPECT_EQ(Evaluate("port_state", 256).i, 3);
  EXPECT_EQ(Evaluate("port_state{9}").i, 0);
  EXPECT_EQ(Evaluate("port_state{256}").i, 3);
  EXPECT_EQ(Evaluate("port_state{1}").i, 1);
}

TEST_F(ScriptOperandTest, ClientLoginAccountsAndGroups) {
  const TDateTime now = world_.Clock().Now();
  const std::string key = "0123456789ABCDEF";
  TKontoD acc{};
  ASSERT_TRUE(HexToKeyRecord(key, acc.KeyNr));
  acc.Login.Set("jan");
  acc.Group[0].Set("g1");
  acc.Group[2].Set("g3");
  WriteAccount(3, acc);
  SetNumberGroupName(7, "101");
  SetNumberGroupNumber(7, 0, "600");
  SetNumberGroupNumber(7, 3, "700");
  SetChannelNumber(kCh, "101");
  SetChannelPabxPairing(kCh, 2);
  ASSERT_TRUE(PeerLogin(kCh, "10.0.0.9", 4000, 4001, key, now));
  ASSERT_TRUE(PeerLogin(9, "10.0.0.8", 4000, 4001, "", now));

  EXPECT_EQ(Evaluate("peerip").text, "10.0.0.9");
  EXPECT_EQ(Evaluate("peerkey").text, key);
  EXPECT_EQ(Evaluate("peerport").i, 4000);
  EXPECT_EQ(Evaluate("peeropen").i, 4001);
  EXPECT_EQ(Evaluate("peerlogin").text, "jan");
  EXPECT_EQ(Evaluate("peergroupuseall").text, "g1++g3+++++");
  EXPECT_EQ(Evaluate("peergroupuse3").text, "g3");
  EXPECT_EQ(Evaluate("peergroupnumall").text, "600+700");
  EXPECT_EQ(Evaluate("peergroupnum4").text, "700");
  EXPECT_EQ(Evaluate("peergroupnum9").text, "");
  EXPECT_EQ(Evaluate("gl_peerkey{5}").text, key);
  EXPECT_EQ(Evaluate("peerlogin", 9).text, "");  // no key

  // Another pairing hides the login name and the groups.
  SetChannelPabxPairing(kCh, 3);
  EXPECT_EQ(Evaluate("peerlogin").text, "");
  EXPECT_EQ(Evaluate("peergroupnumall").text, "");
  SetChannelPabxPairing(kCh, 6);
  EXPECT_EQ(Evaluate("peerlogin").text, "jan");

  // After the login expired: empty and 0.
  world_.Clock().Set(now + 1.0);
  EXPECT_EQ(Evaluate("peerip").text, "");
  EXPECT_EQ(Evaluate("peerport").i, 0);
  EXPECT_EQ(Evaluate("peerlogin").text, "");
  EXPECT_EQ(Evaluate("gl_peerkey{5}").text, "");

  ClearAccount(3);
  SetNumberGroupName(7, "");
  SetNumberGroupNumber(7, 0, "");
  SetNumberGroupNumber(7, 3, "");
}

class ScriptOperandCtiTest : public ScriptOperandTest {
 protected:
  void SetUp() override {
    test::InstallPlugin(ORV_TEST_CTI_PLUGIN, world_.Folder(), "TestCti.cti");
    ASSERT_EQ(LoadCtiPlugin(world_.Folder(), "TestCti"), kCtiEntryCount);
    cti_ = std::make_unique<test::TestCti>(world_ / "TestCti.cti");
  }
  std::unique_ptr<test::TestCti> cti_;
};

TEST_F(ScriptOperandCtiTest, ExtensionAndLineStates) {
  cti_->Command("ext 101 hook=1 conn=1 numb=555 ddi=42");
  cti_->Command("ext 102 hook=1 conn=0 numb=556");
  cti_->Command("ext 103 hook=0 ring=1 numb=557 ddi=43");
  cti_->Command("ext 104");
  cti_->Command("line co1 ring=1");
  SetScriptStr(kCh, 2, "103");
  struct Case {
    const char* op;
    OperandType type;
    std::int32_t value, result;
    const char* numb;
    const char* ddi;
    std::uint8_t dir;
  };
  const Case cases[] = {
      {"cti_ext_state{'101'}", OperandType::Integer, 2, 0, "555", "42", 0},
      {"cti_ext_state{'102'}", OperandType::Integer, 1, 0, "556", "", 0},
      {"cti_ext_state{str2}", OperandType::Integer, 3, 0, "557", "43", 1},
      {"cti_ext_state{'104'}", OperandType::Integer, 0, 0, "", "", 0},
      // Unknown to the plug-in: its negative result, the fields as they were.
      {"cti_ext_state{'999'}", OperandType::Integer, 0, -2, "", "", 0},
      {"cti_co_state{'co1'}", OperandType::Integer, 3, 0, "", "", 0},
      {"cti_ext_state{str2", OperandType::Unknown, 0, 7, "", "", 0},
      {"cti_ext_state{var1}", OperandType::Unknown, 0, 7, "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    SetScriptResult(kCh, 7);
    SetCtiExtNumber(kCh, "");
    SetCtiExtDdi(kCh, "");
    SetCtiConDir(kCh, 0);
    const Eval e = Evaluate(c.op);
    EXPECT_EQ(e.type, c.type);
    EXPECT_EQ(e.i, c.value);
    EXPECT_EQ(GetScriptResult(kCh), c.result);
    EXPECT_EQ(GetCtiExtNumber(kCh), c.numb);
    EXPECT_EQ(GetCtiExtDdi(kCh), c.ddi);
    EXPECT_EQ(GetCtiConDir(kCh), c.dir);
  }
  UnloadCtiPlugin();
  SetScriptResult(kCh, 7);
  EXPECT_EQ(Evaluate("cti_ext_state{'101'}").i, 0);
  EXPECT_EQ(GetScriptResult(kCh), -1);
}

TEST_F(ScriptOperandCtiTest, ConnectionQueries) {
  const TDateTime now = world_.Clock().Now();
  const std::string start = std::to_string(now - 95.4 / 86400.0);
  cti_->Command("conn 0 - state=2 start=" + start + " ext1=101:c1 ext2=102:c1");
  cti_->Command("conn 2 102 state=2 start=" + start + " ext1=101:c1 ext2=102:c1");
  cti_->Command("conn 2 103 state=2 start=" + start + " ext1=103:c2 co1=CO5:c2");
  cti_->Command("ext 103 ring=1");
  cti_->Command("conn 1 CO7 state=2 start=" + start + " co1=CO6:c3 co2=CO7:c3");
  cti_->Command("conn 1 CO8 state=1 start=" + start + " ext1=104");  // a party without id
  struct Case {
    const char* op;
    std::int32_t value, result;
    std::uint8_t type;
    const char *ext1, *ext2, *co1, *co2;
    std::uint16_t time;
    std::uint8_t dir;
  };
  const Case cases[] = {
      {"cti_new_connect", 1, 0, 0, "101", "102", "", "", 95, 255},
      {"cti_ext_connect{'102'}", 1, 0, 0, "102", "101", "", "", 95, 255},
      {"cti_ext_connect{'103'}", 1, 0, 1, "103", "", "CO5", "", 95, 0},
      {"cti_co_connect{'CO7'}", 1, 0, 2, "", "", "CO7", "CO6", 95, 255},
      {"cti_co_connect{'CO8'}", 1, 0, 255, "", "", "", "", 95, 255},
      {"cti_co_connect{'CO9'}", 0, -3, 255, "", "", "", "", 0, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    SetCtiConExt1(kCh, "old");
    const Eval e = Evaluate(c.op);
    EXPECT_EQ(e.type, OperandType::Integer);
    EXPECT_EQ(e.i, c.value);
    EXPECT_EQ(GetScriptResult(kCh), c.result);
    EXPECT_EQ(GetCtiConType(kCh), c.type);
    EXPECT_EQ(GetCtiConExt1(kCh), c.ext1);
    EXPECT_EQ(GetCtiConExt2(kCh), c.ext2);
    EXPECT_EQ(GetCtiConCo1(kCh), c.co1);
    EXPECT_EQ(GetCtiConCo2(kCh), c.co2);
    EXPECT_EQ(GetCtiConTime(kCh), c.time);
    EXPECT_EQ(GetCtiConDir(kCh), c.dir);
  }
}

TEST_F(ScriptOperandTest, Comparisons) {
  using C = CompareCode;
  EXPECT_TRUE(CompareInt(1, 2, C::NotEqual));
  EXPECT_TRUE(CompareInt(2, 2, C::GreaterEqual));
  EXPECT_TRUE(CompareInt(-1, 2, C::LessEqual));
  EXPECT_TRUE(CompareInt(2, 2, C::Equal));
  EXPECT_FALSE(CompareInt(2, 2, C::Greater));
  EXPECT_TRUE(CompareInt(1, 2, C::Less));
  for (C c : {C::AnyChar, C::Mask, C::Contains}) {
    EXPECT_FALSE(CompareInt(1, 1, c));
    EXPECT_FALSE(CompareFloat(1, 1, c));
  }
  EXPECT_TRUE(CompareFloat(1.5f, 2.5f, C::Less));
  EXPECT_TRUE(CompareFloat(NAN, NAN, C::NotEqual));
  EXPECT_FALSE(CompareFloat(NAN, NAN, C::Equal));

  struct Case {
    const char *left, *right;
    C code;
    bool result;
  };
  const Case texts[] = {
      {"abc", "abd", C::NotEqual, true},
      {"abc", "abc", C::Equal, true},
      {"b", "a", C::Greater, true},
      {"ab", "abc", C::Less, true},
      {"abc", "abc", C::GreaterEqual, true},
      // By Windows-1250 codes: ś (0x9C) comes before ą (0xB9), though not in UTF-8.
      {"ś", "ą", C::Less, true},
      {"ś", "ą", C::GreaterEqual, false},
      {"abc", "xc", C::AnyChar, true},
      {"abc", "xy", C::AnyChar, false},
      {"abc", "", C::AnyChar, false},
      {"żółw", "ó", C::AnyChar, true},
      {"12345", "12*4", C::Mask, true},
      {"12345", "", C::Mask, true},
      {"123", "1234", C::Mask, false},
      {"123", "***", C::Mask, true},
      {"ąb", "*b", C::Mask, true},
      {"12345", "13", C::Mask, false},
      {"hello", "ll", C::Contains, true},
      {"hello", "", C::Contains, false},
      {"hello", "lo!", C::Contains, false},
  };
  for (const Case& t : texts)
    EXPECT_EQ(CompareText(t.left, t.right, t.code), t.result)
        << t.left << " " << static_cast<int>(t.code) << " " << t.right;
}

TEST_F(ScriptOperandTest, ExtractBracedAndParseNumber) {
  const std::tuple<const char*, bool, const char*> braced[] = {
      {"a{b}c", true, "b"}, {"a{}", true, ""}, {"a{b{c}}", true, "b{c"}, {"a}b{c}", false, ""},
      {"a{b", false, ""},   {"ab", false, ""}};
  for (const auto& [text, ok, inner] : braced) {
    std::string_view in;
    EXPECT_EQ(ExtractBraced(text, in), ok) << text;
    if (ok) {
      EXPECT_EQ(in, inner) << text;
    }
  }
  struct Case {
    const char* text;
    OperandType type;
    std::int32_t i;
    float f;
  };
  const Case numbers[] = {
      {"0", OperandType::Integer, 0, 0},
      {"2147483647", OperandType::Integer, 2147483647, 0},
      {"-2147483648", OperandType::Integer, INT32_MIN, 0},
      {"2147483648", OperandType::Number, 0, 2147483648.0f},
      {"$7fffffff", OperandType::Integer, 0x7fffffff, 0},
      {"0x10", OperandType::Integer, 16, 0},
      {"+5", OperandType::Integer, 5, 0},
      {"1.25", OperandType::Number, 0, 1.25f},
      {"-1.5e2", OperandType::Number, 0, -150.0f},
      {"1e", OperandType::Unknown, 0, 0},
      {".", OperandType::Unknown, 0, 0},
      {"-", OperandType::Unknown, 0, 0},
      {"1.2.3", OperandType::Unknown, 0, 0},
      {"nan", OperandType::Unknown, 0, 0},
      {"inf", OperandType::Unknown, 0, 0},
      {"0x1p3", OperandType::Unknown, 0, 0},
      {"12 ", OperandType::Unknown, 0, 0},
  };
  for (const Case& c : numbers) {
    std::int32_t i = 99;
    float f = 99;
    EXPECT_EQ(ParseNumber(c.text, i, f), c.type) << c.text;
    EXPECT_EQ(i, c.i) << c.text;
    EXPECT_EQ(f, c.f) << c.text;
  }
  const std::pair<float, const char*> formats[] = {
      {1.5f, "1.5"}, {-2.0f, "-2"}, {0.0f, "0"}, {0.1f, "0.100000001490116"},
      {1e20f, "1.00000002004088E20"}, {1e-6f, "9.99999997475243E-7"}, {123456.0f, "123456"}};
  for (const auto& [v, text] : formats) EXPECT_EQ(FormatScriptFloat(v), text);
}

TEST_F(ScriptOperandTest, Assignments) {
  world_.Clock().SetTick(5000);
  SetScriptStr(kCh, 1, "tekst");
  SetScriptGlobalStr(3, "globalny");
  using R = AssignResult;
  struct Case {
    const char* line;
    R result;
  };
  const Case cases[] = {
      {"var1=5", R::Done},
      {"var2=var1", R::Done},
      {"var3='x'", R::Failed},
      {"var3=1.5", R::Failed},
      {"var12=5", R::NotAssignment},
      {"var1", R::NotAssignment},
      {"float1=1.5", R::Done},
      {"float2=2", R::Failed},
      {"is_bool1=1", R::Done},
      {"is_bool2=2", R::Failed},
      {"gl_bool{99}=1", R::Done},
      {"gl_bool{100}=1", R::NotAssignment},
      {"gl_var{99}=3", R::Done},
      {"gl_var{99}3", R::NotAssignment},
      {"gl_var7=-4", R::Done},
      {"timer2=1000", R::Done},
      {"timer6=1000", R::NotAssignment},
      {"email_s_auth=true", R::Done},
      {"email_s_auth=yes", R::Failed},
      {"email_r_mail2='b@c'", R::Done},
      {"email_r_mail='a@b'", R::Done},
      {"email_s_port=70000", R::Done},
      {"roz_nr{7}='123'", R::Done},
      {"roz_nr{257}='1'", R::NotAssignment},
      {"roz_tm=90", R::Done},
      {"roz_tm='90'", R::Failed},
      {"str2=gl_str{3}", R::Done},
      {"str3=str1", R::Done},
      {"gl_date{0}='20240101'", R::Done},
      {"tt9_koj=262", R::Done},
      {"play_autostop=1", R::Done},
      {"gl_lecturer{255}=9", R::Done},
      {"gl_lecturer{256}=9", R::NotAssignment},
      {"hook_on", R::NotAssignment},
  };
  SetScriptEmailTo1(kCh, "x");
  for (const Case& c : cases) EXPECT_EQ(AssignVariable(c.line, kCh), c.result) << c.line;
  EXPECT_EQ(GetScriptVar(kCh, 1), 5);
  EXPECT_EQ(GetScriptVar(kCh, 2), 5);
  EXPECT_EQ(GetScriptVar(kCh, 3), 0);
  EXPECT_EQ(GetScriptFloat(kCh, 1), 1.5f);
  EXPECT_EQ(GetScriptFloat(kCh, 2), 0.0f);
  EXPECT_EQ(GetScriptBool(kCh, 1), 1);
  EXPECT_EQ(GetScriptBool(kCh, 2), 0);
  EXPECT_EQ(GetScriptGlobalBool(99), 1);
  EXPECT_EQ(GetScriptGlobalVar(99), 3);
  EXPECT_EQ(GetScriptGlobalVar(7), -4);
  EXPECT_EQ(GetScriptTimer(kCh, 2), 6000u);
  EXPECT_EQ(GetScriptEmailAuth(kCh), 1);
  EXPECT_EQ(GetScriptEmailTo(kCh), "a@b");
  EXPECT_EQ(GetScriptEmailTo1(kCh), "");  // the first recipient empties the others
  EXPECT_EQ(GetScriptEmailTo2(kCh), "");
  EXPECT_EQ(GetScriptEmailPort(kCh), 70000 & 0xFFFF);
  EXPECT_EQ(GetScriptCallNumber(7), "123");
  EXPECT_EQ(GetScriptCallNumber(kCh), "");
  EXPECT_EQ(GetScriptCallDuration(kCh), 90);
  EXPECT_EQ(GetScriptStr(kCh, 2), "globalny");
  EXPECT_EQ(GetScriptStr(kCh, 3), "tekst");
  EXPECT_EQ(GetScriptGlobalDate(0), "20240101");
  EXPECT_EQ(GetChannelPabxPairing(kCh), 6);
  EXPECT_EQ(GetChannelPlayAutoStop(kCh), 1);
  EXPECT_EQ(GetCrmLecturer(255), 9);
}

TEST_F(ScriptOperandTest, JumpToLabel) {
  const std::vector<std::string> lines = {"hook_on", "on_crm_login", "var1=1", "on_tapi_err"};
  SetScriptProgramCounter(kCh, 2);
  SetScriptHandlerLine(kCh, 4, 2);
  JumpToLabel(kCh, lines, "on_crm_login", 4);
  EXPECT_EQ(GetScriptProgramCounter(kCh), 2);
  EXPECT_EQ(GetScriptResumeLine(kCh), 2);

  // A recorded line outside the program: the label line is searched.
  SetScriptProgramCounter(kCh, 0);
  SetScriptHandlerLine(kCh, 0, 4);
  JumpToLabel(kCh, lines, "on_tapi_err", 0);
  EXPECT_EQ(GetScriptProgramCounter(kCh), 3);
  EXPECT_EQ(GetScriptResumeLine(kCh), 0);

  // Neither: nothing changes.
  SetScriptHandlerLine(kCh, 2, -1);
  JumpToLabel(kCh, lines, "on_sql_err", 2);
  EXPECT_EQ(GetScriptProgramCounter(kCh), 3);
  EXPECT_EQ(GetScriptResumeLine(kCh), 0);

  // The loaded program of the channel.
  ASSERT_TRUE(ReplaceScriptLines(kCh, lines));
  SetScriptHandlerLine(kCh, 2, -1);
  JumpToLabel(kCh, "on_crm_login", 2);
  EXPECT_EQ(GetScriptProgramCounter(kCh), 1);
  EXPECT_EQ(GetScriptResumeLine(kCh), 3);
}

// The script's database rows, read by the operands, from a real server.
class ScriptOperandSqlTest : public ScriptOperandTest {
 protected:
  void SetUp() override {
    server_ = test::SqlServer::Get();
    if (!server_) GTEST_SKIP() << test::SqlServer::MissingMessage();
  }
  // Opens the channel's connection and runs a statement into its data set.
  void Query(std::uint16_t ch, const std::string& sql) {
    WithScriptDatabase(ch, [&](TScriptDatabase& db) {
      db.Connection = std::make_unique<TSqlConnection>();
      test::SetSqlSession(*db.Connection, *server_);
      ASSERT_TRUE(db.Connection->Connect()) << db.Connection->LastError();
      db.DataSet = std::make_unique<TSqlQuery>(db.Connection.get());
      db.DataSet->SetSql(sql);
      ASSERT_TRUE(db.DataSet->Open()) << db.DataSet->LastError();
      db.Row = 0;
    });
  }
  const test::SqlServer* server_ = nullptr;
};

TEST_F(ScriptOperandSqlTest, FieldsOfTheCurrentRow) {
  Query(kCh, "SELECT 12, 'Łódź', 1.5, NULL, '7x' UNION ALL SELECT 13, 'b', -2.25, 4, '8'");
  struct Case {
    const char* op;
    OperandType type;
    std::int32_t i;
    float f;
    const char* text;
  };
  const auto check = [](std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.op);
      const Eval e = Evaluate(c.op);
      EXPECT_EQ(e.type, c.type);
      EXPECT_EQ(e.i, c.i);
      EXPECT_EQ(e.f, c.f);
      if (c.type == OperandType::Text) {
        EXPECT_EQ(e.text, c.text);
      }
    }
  };
  check({
      {"is_sql", OperandType::Integer, 1, 0, ""},
      {"sql_fieldscount", OperandType::Integer, 5, 0, ""},
      {"sql_rowscount", OperandType::Integer, 2, 0, ""},
      {"sql_field_var{0}", OperandType::Integer, 12, 0, ""},
      {"sql_field_str{1}", OperandType::Text, 0, 0, "Łódź"},
      {"sql_field_float{2}", OperandType::Number, 0, 1.5f, ""},
      {"sql_field_var{2}", OperandType::Integer, 1, 0, ""},
      {"sql_field_var{3}", OperandType::Integer, 0, 0, ""},
      {"sql_field_str{3}", OperandType::Text, 0, 0, ""},
      {"sql_field_var{4}", OperandType::Integer, 7, 0, ""},
      {"sql_field_var{5}", OperandType::Unknown, 0, 0, ""},  // at the field count: not taken
  });
  WithScriptDatabase(kCh, [](TScriptDatabase& db) { db.Row = 1; });
  check({
      {"sql_field_var{0}", OperandType::Integer, 13, 0, ""},
      {"sql_field_float{2}", OperandType::Number, 0, -2.25f, ""},
      {"sql_field_var{3}", OperandType::Integer, 4, 0, ""},
  });
  EXPECT_TRUE(FreeScriptDatabase(kCh, 1000));
  check({
      {"is_sql", OperandType::Integer, 0, 0, ""},
      {"sql_rowscount", OperandType::Integer, 0, 0, ""},
      {"sql_field_str{1}", OperandType::Text, 0, 0, ""},
  });
}

// A client reads the rows while the engine replaces and frees the data set: every read sees a
// whole data set or none.
TEST_F(ScriptOperandSqlTest, ConcurrencyClientReadsWhileTheEngineFreesRows) {
  Query(kCh, "SELECT 'jeden'");
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread client([&] {
    while (!stop.load()) {
      const Eval e = Evaluate("sql_field_str{0}");
      if (e.type != OperandType::Text || (e.text != "jeden" && !e.text.empty())) bad.fetch_add(1);
    }
  });
  for (int i = 0; i < 50; ++i) {
    WithScriptDatabase(kCh, [&](TScriptDatabase& db) { db.DataSet.reset(); });
    WithScriptDatabase(kCh, [&](TScriptDatabase& db) {
      db.DataSet = std::make_unique<TSqlQuery>(db.Connection.get());
      db.DataSet->SetSql("SELECT 'jeden'");
      EXPECT_TRUE(db.DataSet->Open());
    });
  }
  stop.store(true);
  client.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
}  // namespace orv
