#include "k5/UK5Data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "core/USettingsStore.h"
#include "core/USystemStatus.h"
#include "core/UConvert.h"
#include "k5/UK5Command.h"
#include "k5/UK5Config.h"
#include "k5/UK5Inst.h"
#include "k5/UK5Link.h"
#include "k5/URejInst.h"
#include "platform/Mutex.h"

namespace orv {

namespace {

using Guard = RecursiveLock;

constexpr char kLineEnd[] = "\r\n";

struct SourceOptions {
  std::uint8_t fileMode = 0xFF;
  std::string sourceFile;
  std::string lumoHost;
  std::string lumoPort;
};

SourceOptions OptionsOf(std::uint8_t inst) {
  SourceOptions o;
  (void)UpdateK5InstRec(inst, [&](TK5InstRec& r) {
    o.fileMode = r.FileMode;
    o.sourceFile = r.SourceFile.Get();
    o.lumoHost = std::string(r.LumoHost.Raw());
    o.lumoPort = std::to_string(r.LumoPort);
  });
  o.lumoHost.erase(std::remove(o.lumoHost.begin(), o.lumoHost.end(), ' '), o.lumoHost.end());
  o.lumoHost = o.lumoHost.substr(0, 64);
  o.lumoPort = o.lumoPort.substr(0, 5);
  return o;
}

bool FileExists(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void CloseSource(TRejInst& r) {
  if (r.SmdrFile >= 0) ::close(r.SmdrFile);
  r.SmdrFile = -1;
}

std::string Ask(std::uint8_t inst, const std::string& host, const std::string& port,
                const std::string& line) {
  if (!K5TcpConnectTo(inst, host, port)) return {};
  K5DataSendLine(inst, line);
  return K5TcpReadLn(inst, K5TcpAnswerTimeOut, kLineEnd);
}

ShortString<255> Short(const std::string& s) {
  ShortString<255> out;
  (void)out.SetRaw(std::string_view(s).substr(0, 255));
  return out;
}

}  // namespace

void K5DataSendLine(std::uint8_t Inst, const std::string& line) {
  const std::string wire = line + kLineEnd;
  if (K5TcpSend(Inst, wire.data(), wire.size()) < 1) K5TcpDisconnect(Inst);
}

std::string K5DataCountLine() { return "DATACNT"; }
std::string K5DataGetLine(std::int64_t n) { return "DATAGET" + std::to_string(n); }
std::string K5DataConfigLine() { return "DATACNF"; }
std::string K5DataSetLine(std::uint8_t A, std::uint32_t B, std::uint8_t C, std::uint8_t D) {
  return "DATASET" + std::to_string(A) + ";" + std::to_string(B) + ";" + std::to_string(C) + ";" +
         std::to_string(D);
}

std::uint8_t K5GetDataMode(std::uint8_t Inst) {
  Guard g(K5AccessLock());
  const TRejInst* r = K5RejInst(Inst);
  return r != nullptr ? r->Smdr : 0;
}

bool K5SetDataMode(std::uint8_t Inst, bool On) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(Inst);
  TK5Link* link = K5InstanceLink(Inst);
  if (r == nullptr || link == nullptr) return false;
  const SourceOptions o = OptionsOf(Inst);
  const bool stopped = GetSystemStopped() != 0;

  if (stopped && link->Source()) {
    // Off closes the source even when its file has gone meanwhile, so the handle never leaks.
    if (o.fileMode == kFileModeFile && (!On || FileExists(o.sourceFile))) {
      CloseSource(*r);
      if (!On) {
        r->Smdr = 0;
        return true;
      }
      r->SmdrFile = ::open(o.sourceFile.c_str(), O_RDONLY | O_CLOEXEC);
      // A source that would not open leaves the stream off and says so.
      if (r->SmdrFile < 0) {
        r->SmdrFile = -1;
        r->Smdr = 0;
        return false;
      }
      r->Smdr = 1;
      return true;
    }
    if (o.fileMode == kFileModeLumo) {
      if (!On) {
        K5TcpDisconnect(Inst);
        r->Smdr = 0;
        return true;
      }
      if (Ask(Inst, o.lumoHost, o.lumoPort, K5DataCountLine()).empty()) return false;
      r->Smdr = 1;
      return true;
    }
    return false;
  }

  if (stopped) {
    if (!K5SendCommandRetry(Inst, K5CommandTries, On ? kK5CmdStreamOn : kK5CmdStreamOff, 0, 0, 0,
                            nullptr, nullptr, 0, false))
      return false;
    r->Smdr = On ? 1 : 0;
    return true;
  }

  // Recording runs: the collector owns the recorder, so the stream rides on its ASCII
  // registration. The instance table is not saved; mode 2 remembers to clear the flag again.
  auto sendAsciiBlock = [&] {
    std::uint8_t block[kK5BlockSize] = {};
    if (K5ReadImageBlock(Inst, kK5AsciiBlock, block))
      (void)K5SendCommandRetry(Inst, K5CommandTries, kK5CmdWriteConfig, kK5AsciiBlock,
                               kK5BlockSize, 0, block, nullptr, 0, false);
  };
  if (On) {
    if (K5GetRecAscii(Inst) != 0) {
      r->Smdr = 3;
    } else {
      (void)K5SetRecAscii(Inst, 1);
      sendAsciiBlock();
      r->Smdr = 2;
    }
    return true;
  }
  if (r->Smdr == 2) {
    (void)K5SetRecAscii(Inst, 0);
    sendAsciiBlock();
  }
  r->Smdr = 0;
  {
    MutexLock l(r->BufLock);
    r->SmdrCnt = 0;
  }
  return true;
}

std::size_t K5ReadData(std::uint8_t Inst, std::uint8_t* Buf, std::size_t High) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(Inst);
  TK5Link* link = K5InstanceLink(Inst);
  if (r == nullptr || link == nullptr || Buf == nullptr) return 0;
  const std::size_t room = High + 1;
  if (r->Smdr == 2 || r->Smdr == 3) return TakeK5SmdrData(Inst, Buf, room);
  if (r->Smdr != 1) return 0;
  if (!link->Source()) return link->ReadStream(Buf, High);
  const SourceOptions o = OptionsOf(Inst);
  if (o.fileMode == kFileModeFile) {
    if (r->SmdrFile < 0) return 0;
    const ssize_t n = ::read(r->SmdrFile, Buf, std::min(room, kK5FileReadChunk));
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  if (o.fileMode == kFileModeLumo) return K5ReadLumo(Inst, o.lumoHost, o.lumoPort, Buf, room);
  return 0;
}

ShortString<255> K5DataCount(std::uint8_t Inst, const ShortString<255>& Host,
                             const ShortString<255>& Port) {
  Guard g(K5AccessLock());
  return Short(Ask(Inst, std::string(Host.Raw()), std::string(Port.Raw()), K5DataCountLine()));
}

ShortString<255> K5DataConfig(std::uint8_t Inst, const ShortString<255>& Host,
                              const ShortString<255>& Port) {
  Guard g(K5AccessLock());
  return Short(Ask(Inst, std::string(Host.Raw()), std::string(Port.Raw()), K5DataConfigLine()));
}

ShortString<255> K5DataSet(std::uint8_t Inst, const ShortString<255>& Host,
                           const ShortString<255>& Port, std::uint8_t A, std::uint32_t B,
                           std::uint8_t C, std::uint8_t D) {
  Guard g(K5AccessLock());
  return Short(Ask(Inst, std::string(Host.Raw()), std::string(Port.Raw()),
                   K5DataSetLine(A, B, C, D)));
}


// A service that holds fewer bytes than asked for (another client took them meanwhile) answers as
// many zero bytes and keeps its own: such a reply is nothing taken. A reply cut short leaves the
// rest of it on the way, so the connection is dropped and the next request starts clean.
std::size_t K5ReadLumo(std::uint8_t Inst, const std::string& Host, const std::string& Port,
                       std::uint8_t* Buf, std::size_t Room) {
  std::int64_t n = StrToInt64Val(Ask(Inst, Host, Port, K5DataCountLine()));
  if (n <= 0) return 0;
  n = std::min<std::int64_t>(n, static_cast<std::int64_t>(Room));
  K5DataSendLine(Inst, K5DataGetLine(n));
  const auto want = static_cast<std::size_t>(n);
  const std::size_t got = K5TcpReadBuf(Inst, K5TcpAnswerTimeOut, Buf, want);
  if (got < want) K5TcpDisconnect(Inst);
  if (std::all_of(Buf, Buf + got, [](std::uint8_t b) { return b == 0; })) return 0;
  return got;
}

}  // namespace orv
