#include "k5/UK5Sources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <climits>
#include <mutex>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "core/UConvert.h"
#include "core/UFiles.h"
#include "core/USafeConfig.h"
#include "core/USettingsStore.h"
#include "core/UTypy.h"
#include "k5/UK5Boot.h"
#include "k5/UK5Command.h"
#include "k5/UK5Config.h"
#include "k5/UK5Data.h"
#include "k5/UK5Inst.h"
#include "k5/UK5Intake.h"
#include "k5/UK5Link.h"
#include "k5/UK5Record.h"
#include "k5/UK5Smdr.h"
#include "k5/URejInst.h"
#include "platform/Mutex.h"
#include "platform/PluginLibrary.h"

namespace orv {

namespace {

using Guard = RecursiveLock;

constexpr char kLineEnd[] = "\r\n";

struct Options {
  std::uint8_t linkKind = 0xFF;
  std::uint8_t fileMode = 0xFF;
  std::uint8_t fileFlags = 0;
  std::string sourceFile;
  std::string sourceDir;
  std::string lumoHost;
  std::string lumoPort;
  std::string decoderFile;
};

Options OptionsOf(std::uint8_t inst) {
  Options o;
  (void)UpdateK5InstRec(inst, [&](TK5InstRec& r) {
    o.linkKind = r.LinkKind;
    o.fileMode = r.FileMode;
    o.fileFlags = r.FileFlags;
    o.sourceFile = r.SourceFile.Get();
    o.sourceDir = r.SourceDir.Get();
    o.lumoHost = std::string(r.LumoHost.Raw());
    o.lumoPort = std::to_string(r.LumoPort);
    o.decoderFile = r.DecoderFile.Get();
  });
  o.lumoHost.erase(std::remove(o.lumoHost.begin(), o.lumoHost.end(), ' '), o.lumoHost.end());
  o.lumoHost = o.lumoHost.substr(0, 64);
  o.lumoPort = o.lumoPort.substr(0, 5);
  if (!o.sourceDir.empty() && o.sourceDir.back() != '/') o.sourceDir += '/';
  return o;
}

constexpr std::uint8_t kK5ModuleBlock = kK5ExtModules / 32;  // blocks 130 and 131

bool RecorderKind(std::uint8_t kind) {
  return kind == kLinkSerial || kind == kLinkUsb || kind == kLinkPcModem || kind == kLinkNetwork;
}

// The decoder plug-ins of the instances; the handles in TRejInst are these objects' handles.
TPluginLibrary g_decoders[kK5InstCount];

void CloseFile(TRejInst& r) {
  if (r.K5AT_File >= 0) ::close(r.K5AT_File);
  r.K5AT_File = -1;
}

bool IsRegularFile(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The first regular file of the folder by name (symbolic links and other kinds are passed by),
// skipping the source file itself when FileFlags bit 1 asks for it.
void FolderSearch(TRejInst& r, const Options& o) {
  const std::string dir(r.K5AT_FileDir.Raw());
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (IsRegularFile(dir + name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  const bool skipSource = (o.fileFlags & kFileFlagExcludeSourceFile) != 0;
  for (const std::string& name : names) {
    if (skipSource && dir + name == o.sourceFile) continue;
    (void)r.K5AT_FileName.SetRaw(dir + name);
    return;
  }
  r.K5AT_FileName.Clear();
}

void OpenFile(TRejInst& r, bool folder) {
  CloseFile(r);
  if (r.K5AT_FileName.Length() == 0) return;
  const std::string name(r.K5AT_FileName.Raw());
  const int flags = O_RDONLY | O_CLOEXEC | (folder ? O_NOFOLLOW : 0);
  r.K5AT_File = ::open(name.c_str(), flags);
  if (r.K5AT_File < 0) {
    r.K5AT_File = -1;
    return;
  }
  if (r.K5AT_FilePos != 0 && ::lseek(r.K5AT_File, r.K5AT_FilePos, SEEK_SET) < 0) {
    r.K5AT_FilePos = 0;
  }
}

// What the Lumo service holds; -1 without a connection.
std::int64_t AskDataCount(std::uint8_t inst, const Options& o) {
  if (!K5TcpConnectTo(inst, o.lumoHost, o.lumoPort)) return -1;
  K5DataSendLine(inst, K5DataCountLine());
  return StrToInt64Val(K5TcpReadLn(inst, K5TcpAnswerTimeOut, kLineEnd));
}

// The end of a source file: keep the position, close, delete when asked (regular files only),
// and in folder mode take the next file.
void EndOfFile(TRejInst& r, const Options& o) {
  const off_t pos = ::lseek(r.K5AT_File, 0, SEEK_CUR);
  r.K5AT_FilePos = pos > 0 ? static_cast<std::uint32_t>(pos) : 0;
  CloseFile(r);
  if ((o.fileFlags & kFileFlagDeleteAfterRead) == 0) return;
  const std::string name(r.K5AT_FileName.Raw());
  if (IsRegularFile(name)) ::unlink(name.c_str());
  r.K5AT_FilePos = 0;
  if (o.fileMode == kFileModeFolder) FolderSearch(r, o);
}

void AppendBufferFile(std::uint8_t inst, const std::uint8_t* event) {
  TRejInst* r = K5RejInst(inst);
  if (r == nullptr) return;
  const std::string path = GetDataFolder() + BufferFileName(inst);
  r->PlikBuf = std::fopen(path.c_str(), "ab");
  if (r->PlikBuf == nullptr) return;  // a raw log that cannot be written is no reason to stop
  (void)std::fwrite(event, 1, kK5EventSize, r->PlikBuf);
  std::fclose(r->PlikBuf);
  r->PlikBuf = nullptr;
}

std::string SmdrLogName(std::uint8_t inst) {
  return std::string("K5@_SMDR") + K5InstanceLetter(inst) + ".LOG";
}

// The recorder's records: each is written down (and the call journal made durable) before it is
// confirmed, since the confirmation deletes it in the recorder; it stays written down, decoded,
// until the pending queue has it. A confirmation whose answer never came is settled by the next
// read: the same record at the head means it did not reach the recorder.
int ReadRecorder(std::uint8_t inst, TRejInst& r, TRozRecEx& record, std::uint64_t& ticket) {
  ticket = 0;
  // Records taken earlier and not handed on yet (a transfer's second part, what the journal
  // kept over a restart) come first.
  if (TakeK5IntakeDecoded(inst, record, ticket)) return kK5FetchRecord;
  int result = kK5FetchNone;
  do {
    result = kK5FetchNone;
    TK5Event event;
    std::uint64_t taken = 0;
    TK5IntakeEntry kept;
    if (FindK5Intake(inst, IntakeState::Confirmed, kept)) {
      // Deleted in the recorder before a restart, never decoded.
      std::memcpy(event.B, kept.Raw, sizeof event.B);
      taken = kept.Ticket;
    } else {
      if (!K5ReadEvent(inst, 0, event.B)) return kK5FetchNoAnswer;
      ++r.K5AT_Read;
      if (FindK5Intake(inst, IntakeState::Unconfirmed, kept)) {
        if (std::memcmp(event.B, kept.Raw, sizeof event.B) == 0) {
          // Still held: the earlier confirmation did not get through.
          if (!K5ConfirmEvent(inst, 0)) return kK5FetchNoAnswer;
        }
        // Otherwise the recorder had deleted it, and the record just read stays there for the
        // next read.
        SetK5IntakeConfirmed(kept.Ticket);
        std::memcpy(event.B, kept.Raw, sizeof event.B);
        taken = kept.Ticket;
      } else {
        if (K5EventClass(event.B[0]) == TK5EventClass::Empty) return kK5FetchNone;
        // Unconfirmed, the record stays in the recorder and comes again: nothing is decoded (nor
        // logged) that the recorder still holds, and nothing is confirmed that is not written down.
        taken = AddK5IntakeRaw(inst, event.B);
        if (taken == 0 || !MakeK5IntakeDurable()) {
          DropK5Intake(taken);
          return kK5FetchNone;
        }
        if (!K5ConfirmEvent(inst, 0)) return kK5FetchNoAnswer;
        SetK5IntakeConfirmed(taken);
      }
      AppendBufferFile(inst, event.B);
    }
    const TK5EventClass cls = K5EventClass(event.B[0]);
    switch (cls) {
      case TK5EventClass::CallRecord: {
        K5EventToRecord(event, record);
        const int d = K5DecodeCallRecord(inst, record, true, true);
        result = d == kK5RecordDecoded ? kK5FetchRecord
                 : d == kK5RecordUnusable ? kK5FetchUnusable
                                          : kK5FetchNone;
        break;
      }
      case TK5EventClass::DataFrame:
        K5StoreDataFrame(inst, event, record, SmdrLogName(inst));
        result = kK5FetchUnusable;
        break;
      case TK5EventClass::SystemEvent:
        K5SystemEvent(inst, event, record);
        result = kK5FetchUnusable;
        break;
      default:
        break;
    }
    if (result == kK5FetchRecord) {
      // The record goes to the collector now; a second part pushed back by the decoder (a
      // transfer) waits beside it, written down the same way.
      (void)SetK5IntakeDecoded(taken, inst, record);
      TRozRecEx again;
      std::uint64_t mine = 0;
      if (TakeK5IntakeDecoded(inst, again, mine)) {
        ticket = mine;
        record = again;
      }
      if (r.BufRozSet) {
        TRozRecEx pushed;
        std::memcpy(&pushed, r.BufRozRec, sizeof pushed);
        if (SetK5IntakeDecoded(0, inst, pushed) != 0) r.BufRozSet = false;
      }
    } else {
      DropK5Intake(taken);
    }
  } while (result == kK5FetchUnusable);
  return result;
}

int ReadText(std::uint8_t inst, TRejInst& r, const Options& o, TRozRecEx& record) {
  const bool plugin = !o.decoderFile.empty();
  int result = kK5FetchNone;
  for (int pass = 0; pass < kK5TextPasses; ++pass) {
    if (plugin) {
      result = r.K5XLLGetRoz != nullptr ? r.K5XLLGetRoz(&record) : kK5FetchNone;
    } else {
      result = K5PopEvent(inst, record);
    }
    if (result > 0) result = kK5FetchRecord;
    std::uint8_t buf[kK5LumoChunk];
    std::size_t got = 0;
    if (result == kK5FetchNone) {
      if (o.fileMode == kFileModeFile || o.fileMode == kFileModeFolder) {
        if (r.K5AT_File >= 0) {
          const ssize_t n = ::read(r.K5AT_File, buf, kK5FileChunk);
          if (n > 0) {
            got = static_cast<std::size_t>(n);
          } else {
            EndOfFile(r, o);
          }
        }
      } else if (o.fileMode == kFileModeLumo) {
        got = K5ReadLumo(inst, o.lumoHost, o.lumoPort, buf, kK5LumoChunk);
      }
    }
    if (got > 0) {
      if (plugin) {
        if (r.K5XLLAddData != nullptr) r.K5XLLAddData(buf, static_cast<std::int32_t>(got));
      } else {
        (void)K5SmdrFeed(inst, buf, got);
      }
    }
    if (!(result == kK5FetchNone && got > 0 && r.K5AT_File >= 0)) break;
  }
  return result;
}

void UnloadDecoder(std::uint8_t inst, TRejInst& r) {
  r.K5XLLSetup = nullptr;
  r.K5XLLAddData = nullptr;
  r.K5XLLGetRoz = nullptr;
  r.K5XLLClose = nullptr;
  r.hXLL = nullptr;
  g_decoders[inst].Close();
}

}  // namespace

// ---- instance start and stop ----------------------------------------------------------------

void OpenK5Instance(std::uint8_t inst) {
  TRejInst* r = K5RejInst(inst);
  if (r == nullptr || inst >= kK5InstCount) return;
  const Options o = OptionsOf(inst);
  if (o.linkKind != kLinkFile) return;
  r->K5AT_DirIdx = 0;
  if (o.fileMode == kFileModeFile) {
    (void)r->K5AT_FileName.SetRaw(ToAnsi(o.sourceFile));
  } else if (o.fileMode == kFileModeFolder) {
    (void)r->K5AT_FileDir.SetRaw(ToAnsi(o.sourceDir));
    FolderSearch(*r, o);
  } else {
    r->K5AT_File = -1;
  }
  UnloadDecoder(inst, *r);
  if (o.decoderFile.empty()) return;
  bool refused = false;
  TPluginLibrary& lib = g_decoders[inst];
  if (!lib.Open(GetDataFolder(), o.decoderFile, &refused)) {
    if (refused) {
      WriteOvlLog("Odrzucona nazwa dekodera SMDR rejestratora " + std::to_string(inst) + ": " +
                      o.decoderFile,
                  Now());
    }
    return;
  }
  r->hXLL = &lib;
  r->K5XLLSetup = reinterpret_cast<TK5XLLSetup>(lib.Entry("K5XLLSetup"));
  r->K5XLLAddData = reinterpret_cast<TK5XLLAddData>(lib.Entry("K5XLLAddData"));
  r->K5XLLGetRoz = reinterpret_cast<TK5XLLGetRoz>(lib.Entry("K5XLLGetRoz"));
  r->K5XLLClose = reinterpret_cast<TK5XLLClose>(lib.Entry("K5XLLClose"));
  if (r->K5XLLSetup != nullptr) {
    ShortString<255> folder;
    (void)folder.SetRaw(ToAnsi(GetDataFolder()));
    r->K5XLLSetup(reinterpret_cast<const unsigned char*>(&folder), nullptr, inst);
  }
}

void CloseK5Instance(std::uint8_t inst) {
  TRejInst* r = K5RejInst(inst);
  if (r == nullptr || inst >= kK5InstCount) return;
  const Options o = OptionsOf(inst);
  if (o.linkKind != kLinkFile) return;
  if (r->K5XLLClose != nullptr) r->K5XLLClose();
  UnloadDecoder(inst, *r);
  if (o.fileMode == kFileModeFile || o.fileMode == kFileModeFolder) {
    CloseFile(*r);
    r->K5AT_FileName.Clear();
    if (o.fileMode == kFileModeFolder) r->K5AT_FileDir.Clear();
  }
}

// ---- per cycle ------------------------------------------------------------------------------

int OpenRecordSource(std::uint8_t inst) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(inst);
  if (r == nullptr) return 0;
  K5SetModemBrk(inst, false);
  r->K5AT_ReadAll = 0;
  r->K5AT_ReadIndex = 0;
  r->K5AT_Read = 0;
  const Options o = OptionsOf(inst);
  if (RecorderKind(o.linkKind)) {
    K5BufferState state;
    if (!K5ReadBufferState(inst, state)) (void)K5SetDataMode(inst, false);
  } else if (o.linkKind == kLinkFile) {
    r->K5AT_DirIdx = 0;
    switch (o.fileMode) {
      case kFileModeFile:
        OpenFile(*r, false);
        break;
      case kFileModeFolder:
        CloseFile(*r);
        if (r->K5AT_FileName.Length() == 0) {
          if (r->K5AT_FileDir.Length() == 0) (void)r->K5AT_FileDir.SetRaw(ToAnsi(o.sourceDir));
          FolderSearch(*r, o);
        }
        OpenFile(*r, true);
        break;
      case kFileModeLumo: {
        r->K5AT_File = -1;
        const std::int64_t n = AskDataCount(inst, o);
        if (n >= 0) r->K5AT_File = static_cast<std::int32_t>(std::min<std::int64_t>(n, INT32_MAX));
        break;
      }
      default:
        r->K5AT_File = -1;
        break;
    }
  }
  return 0;
}

void CloseRecordSource(std::uint8_t inst) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(inst);
  if (r == nullptr) return;
  const Options o = OptionsOf(inst);
  if (o.linkKind != kLinkFile || (o.fileMode != kFileModeFile && o.fileMode != kFileModeFolder) ||
      r->K5AT_File < 0)
    return;
  const off_t pos = ::lseek(r->K5AT_File, 0, SEEK_CUR);
  r->K5AT_FilePos = pos > 0 ? static_cast<std::uint32_t>(pos) : 0;
  CloseFile(*r);
}

int ReadNextRecord(std::uint8_t inst, TRozRecEx& record, std::uint64_t* ticket) {
  Guard g(K5AccessLock());
  if (ticket != nullptr) *ticket = 0;
  TRejInst* r = K5RejInst(inst);
  if (r == nullptr) return kK5FetchNone;
  if (r->BufRozSet) {
    std::memcpy(&record, r->BufRozRec, sizeof record);
    r->BufRozSet = false;
    return kK5FetchRecord;
  }
  const Options o = OptionsOf(inst);
  if (RecorderKind(o.linkKind)) {
    std::uint64_t mine = 0;
    const int result = ReadRecorder(inst, *r, record, mine);
    if (ticket != nullptr) *ticket = mine;
    return result;
  }
  if (o.linkKind == kLinkFile) return ReadText(inst, *r, o, record);
  return kK5FetchNone;
}

// ---- line states ----------------------------------------------------------------------------

void K5DecodeLineStates(const std::uint8_t* s, const std::uint8_t* t,
                        const TK5ExtModuleMap (&modules)[16], std::uint8_t (&states)[256],
                        bool (&mapped)[256]) {
  std::memset(states, 0, sizeof states);
  std::memset(mapped, 0, sizeof mapped);
  auto nibble = [](const std::uint8_t* base, int k) {
    const std::uint8_t b = base[k / 2];
    return static_cast<std::uint8_t>(k % 2 == 0 ? b >> 4 : b & 0x0F);
  };
  for (int m = 0; m < 16; ++m) {
    if (nibble(t + 8, m) == 0) continue;
    const TK5ExtModuleMap& mod = modules[m];
    if (mod.Running != 1 || mod.Ports < 1 || mod.Ports > 8) continue;
    for (int j = 0; j < mod.Ports; ++j) {
      const int port = mod.MapFrom + j;
      if (port > 255) break;
      states[port] = nibble(s + 4 * m, j);
      mapped[port] = true;
    }
  }
}

int ReadLineStates(std::uint8_t inst, std::uint8_t (&states)[256], bool (*mapped)[256]) {
  std::memset(states, 0, sizeof states);
  if (mapped != nullptr) std::memset(*mapped, 0, sizeof *mapped);
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(inst);
  if (r == nullptr) return -1;
  if (!r->K5AT_StatusReady) {
    std::vector<std::uint8_t> image(kK5MemSize);
    if (!K5ReadConfig(inst, image.data(), kK5ModuleBlock) ||
        !K5ReadConfig(inst, image.data(), kK5ModuleBlock + 1))
      return -1;
    // The two blocks hold the extension-module table the states are mapped by: the instance's
    // image takes them, so the mapping is the recorder's own.
    for (std::uint8_t b = kK5ModuleBlock; b <= kK5ModuleBlock + 1; ++b)
      (void)K5WriteImageBlock(inst, b, image.data() + 32 * b);
    r->K5AT_StatusReady = true;
  }
  std::uint8_t s[64];
  std::uint8_t t[32];
  if (!K5ReadStatus(inst, s) || !K5ReadStatusBlock(inst, t)) return -1;
  TK5ExtModuleMap modules[16];
  for (std::uint8_t m = 0; m < 16; ++m) {
    modules[m].Running = K5GetExtModuleRunning(inst, m);
    modules[m].Ports = K5GetExtModulePorts(inst, m);
    modules[m].MapFrom = K5GetExtModuleMapFrom(inst, m);
  }
  bool local[256];
  K5DecodeLineStates(s, t, modules, states, local);
  if (mapped != nullptr) std::memcpy(*mapped, local, sizeof local);
  return 0;
}

int ReadK5Versions(std::uint8_t inst, std::string& version, std::string& serial) {
  version.clear();
  serial.clear();
  ShortString<8> v{}, s{};
  if (!K5CheckFirmware(inst, v, s)) return -1;
  version = v.Get();
  serial = s.Get();
  return 0;
}

std::string BufferFileName(std::uint8_t inst) {
  const DateParts d = DecodeDateTime(Now());
  return "Buf_" + ZeroPad(d.year, 4) + "_" + ZeroPad(d.month, 2) + "_" + K5InstanceLetter(inst) +
         ".K5PP";
}

bool LoadK5LineTable() {
  return SafeConfigLoad(GetDataFolder() + kK5LineTableFile, &K5LineTable(),
                        static_cast<std::int32_t>(kK5LineTableSize));
}

bool SaveK5LineTable() {
  return SafeConfigSave(GetDataFolder() + kK5LineTableFile, &K5LineTable(),
                        static_cast<std::int32_t>(kK5LineTableSize));
}

}  // namespace orv
