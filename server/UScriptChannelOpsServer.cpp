/*
 * Builds the table of operations that channel scripts call and installs it through
 * SetScriptChannelOps. Many slots point straight at the line, playback and recording functions;
 * the small wrappers here fit an argument list to its slot or add a step. The wrappers that build
 * a prompt file first unlink the channel's previous one, while AppendPromptFile is installed
 * without that step.
 */
#include "server/UScriptChannelOpsServer.h"

#include <strings.h>

#include <cstdio>
#include <string>

#include "core/UFiles.h"
#include "core/UKontoD.h"
#include "core/ULogSys.h"
#include "cti/UScriptChannelOps.h"
#include "k5/UCallQueue.h"
#include "k6/UChannelLine.h"
#include "k6/UChannelRecording.h"
#include "k6/UPromptFiles.h"
#include "k6/dsp/DspParams.h"
#include "server/UAccounts.h"
#include "server/UClientSession.h"
#include "server/UUsbModuleRequests.h"

namespace orv {
namespace {

// The built file may still be playing: it is unlinked first, so the new one is another file and
// the running playback keeps reading the one it opened.
void SetAsideBuiltFile(std::uint16_t channel) {
  const std::string path = PromptBuildFileName(channel);
  // The result is ignored because a channel with no earlier file is a normal case.
  if (!path.empty()) (void)std::remove(path.c_str());
}

bool CreateEmpty(std::uint16_t channel) {
  SetAsideBuiltFile(channel);
  return CreateEmptyPromptFile(channel);
}
bool BuildChars(const std::string& text, std::uint16_t channel, const std::string& suffix) {
  SetAsideBuiltFile(channel);
  return BuildCharPromptFile(text, channel, suffix);
}
bool BuildNumber(std::int32_t number, std::uint16_t channel, const std::string& suffix) {
  SetAsideBuiltFile(channel);
  return BuildNumberPromptFile(number, channel, suffix);
}
bool BuildAmount(std::int64_t amount, std::uint16_t channel) {
  SetAsideBuiltFile(channel);
  return BuildAmountPromptFile(amount, channel);
}

// The setters' results are dropped, so a script is not told of a refused value. A param outside
// the four cases changes nothing.
void SetParam(std::uint16_t channel, TDtmfParam param, float value) {
  switch (param) {
    case TDtmfParam::Drange: (void)SetDspDrange(channel, value); break;
    case TDtmfParam::Vrange: (void)SetDspVrange(channel, value); break;
    case TDtmfParam::Dthresh: (void)SetDspDthresh(channel, value); break;
    case TDtmfParam::Vthresh: (void)SetDspVthresh(channel, value); break;
  }
}
void SetSdigi(std::uint16_t channel, std::uint8_t value) { (void)SetDspSdigi(channel, value); }

// Fixes the second argument at 1, since the slot passes only the record.
bool QueueRecord(const TRozRecEx& record) { return QueueCallRecord(record, 1); }

// A service key is answered from a freshly filled installer account, without a search of the
// table. Other keys are compared as hex text regardless of case, so "00ab" equals "00AB"; the
// first match wins and an unknown key gives an empty string.
std::string LoginName(const std::string& keyId) {
  TKontoD account{};
  if (IsServiceKey(keyId)) {
    InitInstallerAccount(account);
    return account.Login.Get();
  }
  const int n = CountAccounts();
  for (int i = 0; i < n; ++i) {
    GetAccount(account, i);
    if (::strcasecmp(KeyRecordToHex(account.KeyNr).c_str(), keyId.c_str()) == 0) return account.Login.Get();
  }
  return {};
}

// A slot added to the table needs an assignment here, or it stays unfilled and the start-up
// registration test fails.
TScriptChannelOps MakeOps() {
  TScriptChannelOps ops;
  ops.LineCommand = ChannelLineCommand;
  ops.DialDtmf = ChannelDialDtmf;
  ops.PlayOn = ChannelPlayOn;
  ops.PlayOff = ChannelPlayOff;
  ops.RecOn = ChannelRecOn;
  ops.RecOff = ChannelRecOff;
  ops.RecOffWithInfo = ChannelRecOffWithInfo;
  ops.RecBreak = ChannelRecBreak;
  ops.RecClear = ChannelRecClear;
  ops.ClearAnalogInfo = ClearChannelAnalogInfo;
  ops.CreateEmptyPromptFile = CreateEmpty;
  ops.AppendPromptFile = AppendPromptFile;
  ops.BuildCharPromptFile = BuildChars;
  ops.BuildNumberPromptFile = BuildNumber;
  ops.BuildAmountPromptFile = BuildAmount;
  ops.PromptBuildFileName = PromptBuildFileName;
  ops.SetDtmfParam = SetParam;
  ops.SetDtmfSdigi = SetSdigi;
  ops.QueueCallRecord = QueueRecord;
  ops.LoginNameForKey = LoginName;
  ops.ReportEvent = ReportSystemEvent;
  ops.WriteModuleText = WriteModuleDisplayText;
  return ops;
}

}  // namespace

void RegisterScriptChannelOps() {
  // The table is static because its address is handed over and must outlive this call. It is built
  // on the first call; later calls install the same table again.
  static const TScriptChannelOps ops = MakeOps();
  SetScriptChannelOps(&ops);
}

}  // namespace orv
