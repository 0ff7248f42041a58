#include "cti/UScriptCheck.h"

#include <gtest/gtest.h>

#include "core/Ansi.h"
#include "core/UChannelState.h"
#include "core/USystemStatus.h"
#include "cti/UCtiPlugin.h"
#include "cti/USmsPlugin.h"
#include "tests/support/PluginKit.h"
#include "tests/support/ScriptFixture.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

constexpr std::uint16_t kCh = 7;

class ScriptCheckTest : public ::testing::Test {
 protected:
  void TearDown() override {
    UnloadSmsPlugin();
    SetScriptEngineVersion(0x23);
    SetScriptDebug(0);
  }
  CheckResult Check(const std::string& line, std::string* message = nullptr) {
    std::string m;
    const CheckResult r = CheckProgramLine(line, program_, kCh, 12, m);
    if (message) *message = m;
    if (r == CheckResult::Pass) {
      EXPECT_EQ(m, "") << line;
    } else {
      EXPECT_FALSE(m.empty()) << line;
    }
    return r;
  }
  test::ScriptWorld world_;
  std::vector<std::string> program_ = {"  Label = Start", "label=next", "label=s1"};
};

TEST_F(ScriptCheckTest, Lines) {
  SetScriptStr(kCh, 3, "next");
  SetScriptStr(kCh, 4, "nowhere");
  test::WriteText(world_ / "hello.wav", "RIFF");
  struct Case {
    const char* line;
    bool pass;
  };
  const Case cases[] = {
      // markers, comments, labels
      {"", true},
      {"   ", true},
      {"// note", true},
      {"label=x", true},
      {"on_tapi_err", true},
      {"on_error", true},
      {"on_tapi_err:", false},
      // version lines
      {"engine=2.3", true},
      {"engine=1.a", true},
      {"engine=2.3 hook_on", false},
      {"engine=23", false},
      // conditions
      {"if(var1=1)goto=start", true},
      {"if(var1=1)goto=nostart", false},
      {"If (Var1 = 1) GoTo = Start", true},
      {"if(abc=def)hook_on", true},
      {"if(abc)hook_on", false},
      {"if(get_semaphore33)hook_on", false},
      {"if(get_semaphore32)hook_on", true},
      {"if(get_semaphore0)hook_on", false},
      {"if(is_hook)if(is_bool3)hook_on", true},
      {"if(is_hook)if(is_bool)hook_on", false},
      {"if(is_pri8)hook_on", true},
      {"if(is_pri9)hook_on", false},
      {"if(gl_play{var1})hook_on", true},
      {"if(gl_play{'1'})hook_on", false},
      {"if(gl_event_busy{3})hook_on", true},
      {"if(gl_event_bus{3})hook_on", false},
      {"if(is_file{'a.txt'})hook_on", true},
      {"if(is_file{var1})hook_on", false},
      {"if(cti_new_connect)hook_on", true},
      {"if(cti_ext_connect{str1})hook_on", true},
      {"if(cti_ext_connect{str1)hook_on", false},
      {"if(is_hook hook_on", false},
      {"if)is_hook(hook_on", false},
      {"if(is_hook)", false},
      // jumps
      {"goto=str3", true},
      {"gosub=s1", true},
      {"break=str3", true},
      {"break=str4", false},
      {"break=next", true},
      // assignments and their types
      {"var1=5", true},
      {"var1=var2", true},
      {"var1=hour", true},
      {"var1='x'", false},
      {"var1=1.5", false},
      {"float1=1.5", true},
      {"float1=2", false},
      {"is_bool1=1", true},
      {"is_bool1=2", false},
      {"is_bool1=var3", true},
      {"play_autostop=0", true},
      {"gl_bool{100}=1", false},
      {"gl_bool{99}=1", true},
      {"gl_var{99}=1", true},
      {"gl_var{100}=1", false},
      {"gl_varx=1", false},
      {"gl_lecturer{0}=1", false},
      {"gl_lecturer{255}=1", true},
      {"gl_str{1}='a'", true},
      {"gl_date{1}=5", false},
      {"str1=date", true},
      {"str1=co13", false},
      {"var1=co13", true},
      {"var1=co24", true},
      {"var1=co25", false},
      {"var1=gl_co0112", true},
      {"var1=gl_coxx", false},
      {"var1=$ff", true},
      {"var1=0x1f", true},
      {"var1=b_csta_makecall", true},
      {"email_s_auth=true", true},
      {"email_s_auth=1", false},
      {"email_r_mail2=str1", true},
      {"email_r_mail2=to_dial", true},
      {"email_s_port=25", true},
      {"tt9_koj=2", true},
      {"tt9_ext=var1", false},
      {"timer1=500", true},
      {"timer1='500'", false},
      {"timer6=500", false},
      {"dsp_dtmf_t_hold=6", false},
      {"dsp_dtmf_t_hold=6.0", true},
      {"dsp_dtmf_mode=1", true},
      {"dsp_dtmf_foo=1", false},
      {"var1=cti_ext_state{'101'}", true},
      {"var1=cti_ext_state{str2}", true},
      {"var1=cti_ext_state{str2", false},
      {"var1=cti_ext_state{var2}", false},
      // call-record fields
      {"roz_nr=str1", true},
      {"roz_nr=gl_str{1}", false},
      {"roz_nr{3}=str1", true},
      {"roz_nr{3}str1", false},
      {"roz_tm=60", true},
      {"roz_tm='60'", false},
      {"roz_out", true},
      // statement forms
      {"hook_onx", true},
      {"record_onx", false},
      {"record_on", true},
      {"record_off+mail", true},
      {"wait_timer1", true},
      {"wait_timer6", false},
      {"wait_play", true},
      {"clr_stoper5", true},
      {"clr_semaphore32", true},
      {"clr_semaphore33", false},
      {"init_semaphore", true},
      {"iocontrol1($ff)", true},
      {"iocontrol1($f)", false},
      {"iocontrol1($fff)", false},
      {"iocontrol1($zz)", false},
      {"play_on('hello.wav')", true},
      {"play_on('HELLO.WAV')", true},
      {"play_on('hello.wav',300)", false},
      {"play_on('hello.wav',256)", true},
      {"play_on('missing.wav')", false},
      {"play_on()", false},
      {"play_link('hello.wav','','hello.wav')", true},
      {"play_link('hello.wav','missing.wav')", false},
      {"play_str('12',str1)", true},
      {"play_bin(var1)", true},
      {"play_bin('1')", false},
      {"play_curr(12.34)", true},
      {"play_curr(12)", false},
      {"play_off", true},
      {"play_off(3)", true},
      {"play_off(0)", false},
      {"play_offx", false},
      {"dial_sys(b_1)", true},
      {"dial_num('123')", true},
      {"dial_num(123)", false},
      {"inc(var1)", true},
      {"inc(var1,5)", true},
      {"inc(gl_var{var2},1)", true},
      {"inc(stoper1)", false},
      {"dec(stoper1,1000)", true},
      {"dec(str1)", false},
      {"save_str('f.txt',str1)", true},
      {"load_str('f.txt',str1)", true},
      {"load_str('f.txt',var1)", false},
      {"file_delete('f.txt')", true},
      {"cti_ext_on('101')", true},
      {"cti_ext_on(101)", false},
      {"cti_ext_dial('101','600')", true},
      {"cti_ext_exec('101','x',b_tapi_hold)", true},
      {"cti_ext_exec('101','x')", false},
      {"dyn_grp_ab('a','b',1,2)", true},
      {"str_del(str1,1,2)", true},
      {"str_del(var1,1,2)", false},
      {"def_crm_relog", true},
      {"sql_connect", true},
      {"sql_create_db('baza')", true},
      {"sql_create_db('')", false},
      {"sql_drop_db('baza'", false},
      {"sql_query: select * from t where id={var1}", true},
      {"sql_query: select {", false},
      {"sql_query: select } {var1}", false},
      {"SQL_QUERY: SELECT {'a'}, {var1}", true},
      // The search starts again from the left: a "{" that a value brings in needs its "}".
      {"sql_query: select {'{'}", false},
      {"sql_query:// note", true},
      {"sql_foo", false},
      {"crm_port='1'", true},
      {"crm_dir=258", true},
      {"crm_dir='x'", false},
      {"clr_event", true},
      {"gl_clr_event{3}", true},
      {"send_event('101','x')", true},
      {"send_event ( '101' , 'x' )", false},
      {"sign_rst", true},
      {"sign_ext_rec('101')", true},
      {"sign_chan_rec(3)", true},
      {"morvel('10.0.0.1',80,'pw','1',1)", true},
      {"morvel('10.0.0.1','80','pw','1',1)", false},
      {"logprint(anything)", true},
      {"info(var1)", true},
      {"info(anything)", false},
      {"disp_state", false},
      {"disp_lcd('x')", false},
      {"nonsense", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Check(c.line), c.pass ? CheckResult::Pass : CheckResult::Fail) << c.line;
  }
}

TEST_F(ScriptCheckTest, TheEngineVersionIsTheServersSetting) {
  std::string m;
  EXPECT_EQ(Check("engine=2.4", &m), CheckResult::Fail);
  EXPECT_EQ(m, kEngineVersionText);
  EXPECT_EQ(ToAnsi(m), "Niew\xb3\x61\x9c\x63iwa wersja silnika wykonywania program\xf3w TT9");
  SetScriptEngineVersion(0x24);
  EXPECT_EQ(Check("engine=2.4"), CheckResult::Pass);
  EXPECT_EQ(Check("engine=2.5"), CheckResult::Fail);
  EXPECT_EQ(ParseEngineVersion("f.f"), 0xFF);
  EXPECT_EQ(ParseEngineVersion("x.3"), 0x03);
  EXPECT_EQ(ParseEngineVersion("2.34"), std::nullopt);
}

TEST_F(ScriptCheckTest, TheGeneralMessageBytes) {
  std::string m;
  EXPECT_EQ(CheckProgramLine("Hook_X  'Ab'", program_, kCh, 12, m), CheckResult::Fail);
  EXPECT_EQ(ToAnsi(m),
            "Nierozpoznany rozkaz !!!\r\nKana\xb3=7\r\nPrgCnt=12\r\n\"hook_x  'ab'\"");
  // A long line: the message is cut at 255 bytes of Windows-1250.
  const std::string longLine = "x" + std::string(300, 'y');
  EXPECT_EQ(CheckProgramLine(longLine, program_, 256, 1000, m), CheckResult::Fail);
  const std::string head = "Nierozpoznany rozkaz !!!\r\nKana\xb3=256\r\nPrgCnt=1000\r\n\"x";
  EXPECT_EQ(ToAnsi(m), head + std::string(255 - head.size(), 'y'));
  // Cut inside a character of two UTF-8 bytes: whole characters only.
  EXPECT_EQ(ToAnsi(CutToAnsiBytes("aąb", 2)), "a\xb9");
}

TEST_F(ScriptCheckTest, SmsOutBindsThePluginWhenItIsThere) {
  EXPECT_EQ(Check("sms_out(1,'a','b','c')"), CheckResult::Fail);
  EXPECT_FALSE(SmsPluginBound());
  test::InstallPlugin(ORV_TEST_SMS_PLUGIN, world_.Folder(), kSmsPluginFileName);
  EXPECT_EQ(Check("sms_out(1,'a','b','c')"), CheckResult::Pass);
  EXPECT_TRUE(SmsPluginBound());
  EXPECT_EQ(Check("sms_out('1','a','b','c')"), CheckResult::Fail);
  EXPECT_EQ(Check("sms_out(1,'a','b')"), CheckResult::Fail);
}

TEST_F(ScriptCheckTest, DebugPrintsAreCheckedWhileTheDebugSwitchIsOn) {
  EXPECT_EQ(Check("debugprint(anything)"), CheckResult::Pass);
  SetScriptDebug(1);
  EXPECT_EQ(Check("logprint(anything)"), CheckResult::Fail);
  EXPECT_EQ(Check("logprint(var1)"), CheckResult::Pass);
  EXPECT_EQ(Check("debugprint('x')"), CheckResult::Pass);
}

// An operand the checker evaluates has its effects: the extension state asks the CTI plug-in.
TEST_F(ScriptCheckTest, EvaluatedOperandsAskThePlugin) {
  test::InstallPlugin(ORV_TEST_CTI_PLUGIN, world_.Folder(), "TestCti.cti");
  ASSERT_EQ(LoadCtiPlugin(world_.Folder(), "TestCti"), kCtiEntryCount);
  test::TestCti cti(world_ / "TestCti.cti");
  cti.Command("ext 101 hook=1 numb=5");
  EXPECT_EQ(Check("timer1=cti_ext_state{'101'}"), CheckResult::Pass);
  EXPECT_EQ(GetCtiExtNumber(kCh), "5");
  EXPECT_EQ(GetScriptResult(kCh), 0);
  EXPECT_EQ(cti.Log(), "CTIGetAbState 101 0\n");
  // A typed operand is not evaluated.
  EXPECT_EQ(Check("var1=cti_ext_state{'101'}"), CheckResult::Pass);
  EXPECT_EQ(cti.Log(), "CTIGetAbState 101 0\n");
}

TEST_F(ScriptCheckTest, OperandKinds) {
  struct Case {
    const char* op;
    OperandKind kind;
    const char* after;  // the operand text afterwards
    std::int32_t value;
  };
  SetChannelLineEvents(3, 0x8);
  const Case cases[] = {
      {"timer5", OperandKind::Integer, "timer5", 0},
      {"timer0", OperandKind::Invalid, "timer0", 0},
      {"co13", OperandKind::Integer, "co13", 0},
      {"hour", OperandKind::Integer, "hour", 23},
      {"result_x", OperandKind::Integer, "result_x", 0},
      {"sql_field_float{1}", OperandKind::Number, "sql_field_float{1}", 0},
      {"gl_event_alert{3}", OperandKind::Integer, "gl_event_alert{3}", 1},
      {"gl_event_alert{4}", OperandKind::Integer, "gl_event_alert{4}", 0},
      {"gl_event_alert{0}", OperandKind::Invalid, "gl_event_alert{0}", 0},
      {"clip{var1}", OperandKind::Text, "", 0},
      {"clip{'1'}", OperandKind::Invalid, "clip{'1'}", 0},
      {"str1", OperandKind::Text, "", 0},
      {"date", OperandKind::Text, "20201231", 0},
      {"'a b'", OperandKind::Text, "a b", 0},
      {"peergroupnumall", OperandKind::Text, "", 0},
      {"b_tapi_hold", OperandKind::Integer, "b_tapi_hold", 0},
      {"true", OperandKind::Integer, "true", 0},
      {"float9", OperandKind::Number, "float9", 0},
      {"-12", OperandKind::Integer, "-12", -12},
      {"$10", OperandKind::Integer, "$10", 16},
      {"0x10", OperandKind::Integer, "0x10", 16},
      {"2.5", OperandKind::Number, "2.5", 0},
      {"abc", OperandKind::Invalid, "abc", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    std::string t = c.op;
    std::int32_t i = -99;
    float f = -99;
    EXPECT_EQ(CheckOperand(t, i, f, kCh), c.kind);
    EXPECT_EQ(t, c.after);
    EXPECT_EQ(i, c.value);
  }
  std::string t = "2.5";
  std::int32_t i = 0;
  float f = 0;
  EXPECT_EQ(CheckOperand(t, i, f, kCh), OperandKind::Number);
  EXPECT_EQ(f, 2.5f);
}

TEST_F(ScriptCheckTest, DeepNestingEndsAtTheBound) {
  std::string op;
  for (int i = 0; i < 2000; ++i) op += "cti_ext_connect{";
  op += "'x'" + std::string(2000, '}');
  std::int32_t i = 0;
  float f = 0;
  EXPECT_EQ(CheckOperand(op, i, f, kCh), OperandKind::Invalid);
  EXPECT_EQ(Check("var1=" + op), CheckResult::Fail);
}

TEST_F(ScriptCheckTest, AProgramStopsAtItsFirstFailingLine) {
  const std::vector<std::string> program = {"label=a", "hook_on", "bad line", "worse line"};
  const TProgramCheck r = CheckProgramLines(program, kCh);
  EXPECT_EQ(r.Result, CheckResult::Fail);
  EXPECT_EQ(r.Line, "bad line");
  EXPECT_NE(r.Message.find("PrgCnt=2"), std::string::npos);
  const TProgramCheck ok = CheckProgramLines({"label=a", "goto=a"}, kCh);
  EXPECT_EQ(ok.Result, CheckResult::Pass);
  EXPECT_EQ(ok.Line, "");
  EXPECT_EQ(ok.Message, "");
}

}  // namespace
}  // namespace orv
