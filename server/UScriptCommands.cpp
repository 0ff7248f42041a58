#include "server/UScriptCommands.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/Ansi.h"
#include "core/UConvert.h"
#include "core/URecordingState.h"
#include "cti/URemoteVariables.h"
#include "cti/UW8Programs.h"
#include "k5/UCallQueue.h"
#include "k6/URecordingSlots.h"
#include "server/UChannelOperations.h"
#include "server/UClientSession.h"
#include "server/UEngineWords.h"

namespace orv {
namespace {

// The engine word that reloads a channel's program.
constexpr char kReloadProgramWord[] = "W8PRGR";

// The trace polls read into a buffer this large: more than a trace buffer ever holds.
constexpr std::size_t kTracePollBytes = 16384;

// The channel number after a program command's word, as the file name uses it (16 bits).
std::uint16_t ProgramChannel(const TClientSession& s, std::size_t wordLength) {
  return static_cast<std::uint16_t>(StrToInt64Val(s.Rest(wordLength)));
}

void SendTrace(TClientSession& s, std::size_t (*read)(char*, std::size_t)) {
  std::vector<char> buf(kTracePollBytes);
  const std::size_t n = read(buf.data(), buf.size());
  (void)s.SendBlock(buf.data(), n);
}

}  // namespace

void CmdGetVariable(TClientSession& s) {
  // The word goes without its "[": the request begins with it. Key ids log clients in, so only
  // an administrator reads them.
  (void)s.SendLine(RemoteGetVariable(s.Rest(3), s.HasRight(&TKontoD::KonfAdm)));
}

void CmdSetVariable(TClientSession& s) {
  (void)s.SendLine(RemoteSetVariable(s.Rest(3), s.HasRight(&TKontoD::KonfAdm)));
}

void CmdEngineWord(TClientSession& s) {
  const std::string word = s.Rest(5);
  // A loaded program runs with the engine's powers (files, SQL, key ids, the mail password): only
  // an account that may write programs may have one loaded.
  if (word.rfind(kReloadProgramWord, 0) == 0 && !s.HasRight(&TKontoD::KonfAdm))
    return (void)s.SendLine("ERROR");
  (void)s.SendLine(ExecEngineCommand(word));
}

void CmdIsdnTrace(TClientSession& s) { SendTrace(s, ReadIsdnTrace); }
void CmdSystemTrace(TClientSession& s) { SendTrace(s, ReadSystemTrace); }

void CmdProgramRead(TClientSession& s) {
  const std::string text = ReadChannelProgram(ProgramChannel(s, 12));
  (void)s.SendBlock(text.data(), text.size());
}

void CmdProgramWrite(TClientSession& s) {
  const std::uint16_t channel = ProgramChannel(s, 12);
  std::int64_t size = 0;
  if (!s.ReadCountLine(size)) {
    s.EndSession();
    return;
  }
  if (size <= 0) {
    (void)WriteChannelProgram(channel, std::string());
    return;
  }
  // An upload for no channel, or larger than any program, is read and dropped without a reply,
  // as a short one is.
  if (!ValidChannel(channel) || size > kMaxProgramUploadBytes) {
    (void)s.DrainFromClient(size);
    return;
  }
  std::string text(static_cast<std::size_t>(size), '\0');
  if (s.ReceiveFromClient(text.data(), text.size()) != text.size()) return;
  if (WriteChannelProgram(channel, text)) (void)s.SendLine("OK");
}

void CmdProgramTest(TClientSession& s) {
  const TProgramCheck check = CheckChannelProgram(ProgramChannel(s, 12));
  const std::string message = ToAnsi(check.Message);
  if (!s.SendBlock(message.data(), message.size())) return;
  (void)s.SendLine(check.Line);
}

void CmdRecMonitor(TClientSession& s) {
  TRecordingSlot slot;
  if (!ReadRecMonitor(slot)) {
    (void)s.SendLine("0");
    return;
  }
  // The SMTP password never leaves the server, whatever the ring holds.
  std::memset(&slot.MailRequest.Password, 0, sizeof slot.MailRequest.Password);
  (void)s.SendBlock(&slot, sizeof slot);
}

void CmdBilMonitor(TClientSession& s) {
  TPendingCallSlot slot;
  if (!ReadBilMonitor(slot)) {
    (void)s.SendLine("0");
    return;
  }
  std::memset(&slot.MailRequest.Password, 0, sizeof slot.MailRequest.Password);
  (void)s.SendBlock(&slot, sizeof slot);
}

}  // namespace orv
