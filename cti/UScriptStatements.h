#pragma once
// The statement families of the channel scripts, as the step dispatches to them: each takes the
// line from its keyword on (the conditions already removed) and the channel whose step runs, and
// says how the step ends. Shared here with the operand helpers they all use.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cti/UScriptStep.h"

namespace orv::script {

// ---- operand helpers ----------------------------------------------------------------------------

// The operand as text, integer or number of the channel; false for any other type.
bool EvalText(std::string_view op, std::uint16_t ch, std::string& out);
bool EvalInt(std::string_view op, std::uint16_t ch, std::int32_t& out);
bool EvalFloat(std::string_view op, std::uint16_t ch, float& out);
// The text after `keyword` up to a final ")" (removed); false when it does not end with ")".
bool ArgsOf(std::string_view line, std::string_view keyword, std::string_view& args);
// Splits at the first `max - 1` commas (max 0: at every comma).
std::vector<std::string_view> SplitArgs(std::string_view args, std::size_t max);
// The braced part after keyword: "gl_clr_dtmf{var1}"; false without braces.
bool BracedChannel(std::string_view line, std::uint16_t ch, std::int32_t& channel);

// ---- line, signalling and CTI --------------------------------------------------------------------

TStepEnd StmtHookOn(std::string_view line, std::uint16_t ch);
TStepEnd StmtHookOff(std::string_view line, std::uint16_t ch);
TStepEnd StmtClrDtmf(std::string_view line, std::uint16_t ch);
TStepEnd StmtClrClip(std::string_view line, std::uint16_t ch);
TStepEnd StmtGlClrDtmf(std::string_view line, std::uint16_t ch);
TStepEnd StmtClrAnalogInfo(std::string_view line, std::uint16_t ch);
TStepEnd StmtDialSys(std::string_view line, std::uint16_t ch);
TStepEnd StmtDialNum(std::string_view line, std::uint16_t ch);
TStepEnd StmtDialDtmf(std::string_view line, std::uint16_t ch);
TStepEnd StmtClrLevelMax(std::string_view line, std::uint16_t ch);
TStepEnd StmtClrLevelMid(std::string_view line, std::uint16_t ch);
TStepEnd StmtCtiExtOn(std::string_view line, std::uint16_t ch);
TStepEnd StmtCtiExtOff(std::string_view line, std::uint16_t ch);
TStepEnd StmtCtiExtDial(std::string_view line, std::uint16_t ch);
TStepEnd StmtCtiExtExec(std::string_view line, std::uint16_t ch);
TStepEnd StmtDspDtmf(std::string_view line, std::uint16_t ch);  // every "dsp_dtmf_" line
TStepEnd StmtClrEvent(std::string_view line, std::uint16_t ch);
TStepEnd StmtGlClrEvent(std::string_view line, std::uint16_t ch);
TStepEnd StmtSendEvent(std::string_view line, std::uint16_t ch);

// ---- recording and playback ----------------------------------------------------------------------

TStepEnd StmtPlayOn(std::string_view line, std::uint16_t ch);
TStepEnd StmtPlayLink(std::string_view line, std::uint16_t ch);
TStepEnd StmtPlayStr(std::string_view line, std::uint16_t ch);
TStepEnd StmtPlayBin(std::string_view line, std::uint16_t ch);
TStepEnd StmtPlayCurr(std::string_view line, std::uint16_t ch);
TStepEnd StmtPlayOff(std::string_view line, std::uint16_t ch);
TStepEnd StmtRecordOn(std::string_view line, std::uint16_t ch);
TStepEnd StmtRecordOff(std::string_view line, std::uint16_t ch);
TStepEnd StmtRecordBreak(std::string_view line, std::uint16_t ch);
TStepEnd StmtRecordClear(std::string_view line, std::uint16_t ch);
TStepEnd StmtRecPauseOn(std::string_view line, std::uint16_t ch);
TStepEnd StmtRecPauseOff(std::string_view line, std::uint16_t ch);
TStepEnd StmtSignRst(std::string_view line, std::uint16_t ch);
TStepEnd StmtSignExtRec(std::string_view line, std::uint16_t ch);
TStepEnd StmtSignChanRec(std::string_view line, std::uint16_t ch);

// ---- counters, strings, semaphores, call records, CRM --------------------------------------------

TStepEnd StmtRozOutB(std::string_view line, std::uint16_t ch);
TStepEnd StmtRozOut(std::string_view line, std::uint16_t ch);
TStepEnd StmtRozInB(std::string_view line, std::uint16_t ch);
TStepEnd StmtRozIn(std::string_view line, std::uint16_t ch);
TStepEnd StmtRozKom(std::string_view line, std::uint16_t ch);
TStepEnd StmtRozKomMail(std::string_view line, std::uint16_t ch);
TStepEnd StmtClrStoper(std::string_view line, std::uint16_t ch);
TStepEnd StmtClrSemaphore(std::string_view line, std::uint16_t ch);
TStepEnd StmtInitSemaphore(std::string_view line, std::uint16_t ch);
TStepEnd StmtInc(std::string_view line, std::uint16_t ch);
TStepEnd StmtDec(std::string_view line, std::uint16_t ch);
TStepEnd StmtDynGrpAb(std::string_view line, std::uint16_t ch);
TStepEnd StmtStrDel(std::string_view line, std::uint16_t ch);
TStepEnd StmtDefCrmLogin(std::string_view line, std::uint16_t ch);
TStepEnd StmtDefCrmLogout(std::string_view line, std::uint16_t ch);
TStepEnd StmtDefCrmRelog(std::string_view line, std::uint16_t ch);
TStepEnd StmtDefCrmTmplog(std::string_view line, std::uint16_t ch);
TStepEnd StmtCrm(std::string_view line, std::uint16_t ch);  // every "crm_" line
TStepEnd StmtDispText(std::string_view line, std::uint16_t ch);  // "disp_hex(", "disp_def("
// "disp_lcd(": the text goes to the display of the channel's K6 module where the operations
// have a display (the x86 variant); elsewhere the statement does nothing.
TStepEnd StmtDispLcd(std::string_view line, std::uint16_t ch);
TStepEnd StmtNothing(std::string_view line, std::uint16_t ch);

}  // namespace orv::script
