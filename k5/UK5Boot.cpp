#include "k5/UK5Boot.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "core/ByteOrder.h"
#include "core/DateTime.h"
#include "core/Paths.h"
#include "core/UFiles.h"
#include "core/UMessage.h"
#include "core/USettingsStore.h"
#include "core/UTypy.h"
#include "k5/UK5Command.h"
#include "k5/UK5Config.h"
#include "k5/UK5Inst.h"
#include "k5/UK5Link.h"
#include "k5/URejInst.h"
#include "platform/Mutex.h"

namespace orv {

namespace {

using Guard = RecursiveLock;

constinit Mutex g_firmwareMutex{lock_ranks::kK5Firmware};
// Where the firmware image is looked for; empty: the program folder.
std::string& FirmwareFolder() {
  static std::string folder;
  return folder;
}
// What the journal was told this run about a missing image.
std::set<std::string>& FirmwareNotices() {
  static std::set<std::string> notices;
  return notices;
}

constexpr char kHex[] = "0123456789ABCDEF";

bool Streaming(const TRejInst* r) { return r != nullptr && r->Smdr == 1; }

// Makes the instance's link ready for a maintenance exchange: the modem dials without the abort
// flag and without the dial's failure code, and the network module must be connected.
TK5Ready PrepareMaintenance(TK5Link& link) { return link.Prepare(TK5LinkUse::Maintenance); }

// ---- The boot loader's lines over the instance's link

class BootLink {
 public:
  explicit BootLink(TK5Link& link) : link_(link) {}

  // What waits is thrown away: on a device what arrives within the short wait, on the network
  // what the connection holds now.
  void Discard() {
    if (link_.Stream()) {
      while (K5Gather(link_, buf_, sizeof buf_, sizeof buf_, 0) > 0) {
      }
    } else {
      (void)K5Gather(link_, buf_, sizeof buf_, sizeof buf_, kK5BootShortWaitMs);
    }
  }

  bool Send(const std::string& line) { return link_.WriteLine(line + '\r'); }

  // What arrives within the short wait; the network kind waits for a whole answer instead.
  std::size_t Answer(std::uint32_t streamWaitMs) {
    if (link_.Stream()) return K5Gather(link_, buf_, kK5BootAnswerSize, kK5BootAnswerSize, streamWaitMs);
    return K5Gather(link_, buf_, sizeof buf_, sizeof buf_, kK5BootShortWaitMs);
  }

  std::size_t PageAnswer() {
    return link_.ReadReply(buf_, sizeof buf_, kK5BootOkSize, link_.Times().PageReplyMs);
  }

  const std::uint8_t* Data() const { return buf_; }

 private:
  TK5Link& link_;
  std::uint8_t buf_[1024] = {};
};

bool ReadIdentity0(std::uint8_t inst, bool closeAfter, ShortString<8>& version,
                   ShortString<8>& serial) {
  std::uint8_t block[32] = {};
  if (!K5SendCommandRetry(inst, K5CommandTries, kK5CmdReadIdentity, 0, 0, 32, nullptr, block,
                          sizeof block, closeAfter))
    return false;
  version.SetRaw(std::string_view(reinterpret_cast<const char*>(block), 8));
  serial.SetRaw(std::string_view(reinterpret_cast<const char*>(block + 8), 8));
  return true;
}

const std::string kQuote = "\"";

// Says once per run, for each reason, why no firmware update can be offered.
void NoteMissingFirmware() {
  const std::string path = K5FirmwareImagePath();
  struct stat st {};
  std::string text = "Aktualizacja oprogramowania rejestratora K5 niedostępna: ";
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    text += "brak pliku obrazu " + kQuote + path + kQuote;
  else
    text += "plik obrazu " + kQuote + path + kQuote + " ma " + std::to_string(st.st_size) +
            " bajtów zamiast " + std::to_string(kK5FirmwareSize);
  {
    MutexLock l(g_firmwareMutex);
    if (!FirmwareNotices().insert(text).second) return;
  }
  WriteOvlLog(text, Now());
}

std::string OldVersionText(const std::string& version) {
  return "Wykryto starą wersję oprogramowania rejestratora " + kQuote + version + kQuote +
         ".\r\n"
         "Niektóre ustawienia dostępne w \"Instalatorze\" nie są obsługiwane\r\n"
         "przez oprogramowanie rejestratora. \"Instalator\" może przeprowadzić\r\n"
         "\taktualizację oprogramowania rejestratora.\r\n\r\n"
         "Uwaga ! W trakcie aktualizowania oprogramowania rejestrator musi być\r\n"
         "\tpodłączony do komputera i zasilania.\r\n\r\n"
         "Czy przeprowadzić aktualizację oprogramowania do wersji \"" +
         std::string(K5FirmwareVersion) + "\" ?";
}

constexpr char kUpdateFailedText[] =
    "Wystąpił błąd w trakcie aktualizowania oprogramowania rejestratora.\r\n"
    "Rejestrator może nie działać prawidłowo, proszę przeprowadzić procedurę awaryjną.\r\n"
    "Procedura awaryjna : \r\n"
    "\t1). Proszę wyłączyć zasilanie rejestratora\r\n"
    "\t2). Odczekać 5 sekund\r\n"
    "\t3). Proszę włączyć zasilanie rejestratora\r\n"
    "\t4). Proszę kliknąć \"OK\"";

}  // namespace

// ---- Firmware

std::string K5FirmwareImagePath() {
  MutexLock l(g_firmwareMutex);
  return (FirmwareFolder().empty() ? ProgramFolder() : FirmwareFolder()) + kK5FirmwareFile;
}

void SetK5FirmwareFolder(const std::string& folder) {
  MutexLock l(g_firmwareMutex);
  FirmwareFolder() = IncludeTrailingSlash(folder);
}

TK5FirmwareState K5LoadFirmwareImage(std::vector<std::uint8_t>& image) {
  image.clear();
  const std::string path = K5FirmwareImagePath();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return TK5FirmwareState::Missing;
  if (static_cast<std::uint64_t>(st.st_size) != kK5FirmwareSize) return TK5FirmwareState::WrongSize;
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return TK5FirmwareState::Missing;
  // The file may have changed between the look and the read.
  if (bytes.size() != kK5FirmwareSize) return TK5FirmwareState::WrongSize;
  image.assign(bytes.begin(), bytes.end());
  return TK5FirmwareState::Ready;
}

std::uint8_t K5PageChecksum(std::uint16_t address, const std::uint8_t* page128) {
  unsigned sum = (address >> 8) + (address & 0xFFu);
  for (std::size_t i = 0; i < kK5FirmwarePageSize; ++i) sum += page128[i];
  return static_cast<std::uint8_t>(sum);
}

std::string K5PageLine(std::uint16_t page, const std::uint8_t* page128) {
  const auto address = static_cast<std::uint16_t>(page * kK5FirmwarePageSize);
  std::string line = "PAGE";
  line.reserve(4 + 4 + 2 * kK5FirmwarePageSize + 2);
  for (int shift = 12; shift >= 0; shift -= 4) line += kHex[(address >> shift) & 0xF];
  for (std::size_t i = 0; i < kK5FirmwarePageSize; ++i) {
    line += kHex[page128[i] >> 4];
    line += kHex[page128[i] & 0xF];
  }
  const std::uint8_t sum = K5PageChecksum(address, page128);
  line += kHex[sum >> 4];
  line += kHex[sum & 0xF];
  return line;
}

bool K5BootAccepted(const std::uint8_t* answer, std::size_t len) {
  return answer != nullptr && len == kK5BootOkSize && answer[0] == 'O' && answer[1] == 'K';
}

bool K5VersionLower(const ShortString<8>& version, std::string_view reference) {
  const std::string_view v = version.Raw();
  const std::size_t n = std::min(v.size(), reference.size());
  const int c = std::memcmp(v.data(), reference.data(), n);
  if (c != 0) return c < 0;
  return v.size() < reference.size();
}

bool K5EnterBootLoader(std::uint8_t Inst) {
  Guard g(K5AccessLock());
  (void)K5SendCommand(Inst, kK5CmdBootLoader, 0, 0, 0, nullptr, nullptr, 0, false, true);
  return true;
}

void K5FirmwareUpdate(std::uint8_t Inst, bool CloseAfter) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(Inst);
  TK5Link* link = K5InstanceLink(Inst);
  if (r == nullptr || link == nullptr) return;
  // Without the maker's image there is nothing that could be sent: no placeholder ever reaches a
  // recorder.
  std::vector<std::uint8_t> image;
  if (K5LoadFirmwareImage(image) != TK5FirmwareState::Ready) {
    NoteMissingFirmware();
    r->ComLastErr = kK5ErrNoFirmware;
    return;
  }
  r->ComLastErr = kK5ErrOpen;
  const TK5Ready ready = PrepareMaintenance(*link);
  if (ready == TK5Ready::OpenFailed) return;
  auto fail = [&] { link->CloseAfterFailure(CloseAfter); };
  if (ready == TK5Ready::DialFailed) return fail();

  BootLink boot(*link);
  boot.Discard();
  r->ComLastErr = kK5ErrBootAnswer;
  if (!boot.Send("VERS") || boot.Answer(kK5BootShortWaitMs) != kK5BootAnswerSize) return fail();
  if (!boot.Send("TEST") || boot.Answer(K5TcpAnswerTimeOut) != kK5BootAnswerSize) return fail();
  const std::string prog = "PROG" + std::string(reinterpret_cast<const char*>(boot.Data()), 8);
  r->ComLastErr = kK5ErrBootProg;
  if (!boot.Send(prog)) return fail();
  const std::size_t progLen = boot.Answer(K5TcpAnswerTimeOut);
  if (!K5BootAccepted(boot.Data(), progLen)) return fail();

  r->ComLastErr = kK5ErrBootPage;
  for (std::uint16_t page = 0; page < kK5FirmwarePages; ++page) {
    if (page >= kK5FirmwareSkipFirst && page <= kK5FirmwareSkipLast) continue;
    const std::string line = K5PageLine(page, image.data() + page * kK5FirmwarePageSize);
    bool accepted = false;
    for (int t = 0; t < kK5PageTries && !accepted; ++t) {
      if (!boot.Send(line)) continue;
      const std::size_t n = boot.PageAnswer();
      accepted = K5BootAccepted(boot.Data(), n);
    }
    if (!accepted) return fail();
  }
  (void)boot.Send("BOOT");
  if (CloseAfter) link->Close();
  r->ComLastErr = kK5LinkOk;
}

bool K5CheckFirmware(std::uint8_t Inst, ShortString<8>& Version, ShortString<8>& Serial) {
  Guard g(K5AccessLock());
  Version = ShortString<8>{};
  Serial = ShortString<8>{};
  TRejInst* r = K5RejInst(Inst);
  if (r == nullptr || Streaming(r)) return false;
  if (!ReadIdentity0(Inst, false, Version, Serial)) return false;
  const std::string_view raw = Version.Raw();
  const bool allZero = std::all_of(raw.begin(), raw.end(), [](char c) { return c == 0; });
  if (allZero || !K5VersionLower(Version, K5FirmwareVersion)) return true;
  // No image to send: as for a recorder that is up to date; the journal says why, once.
  std::vector<std::uint8_t> image;
  if (K5LoadFirmwareImage(image) != TK5FirmwareState::Ready) {
    NoteMissingFirmware();
    return true;
  }

  const std::string shown = Version.Get();
  WriteOvlLog("Wykryto starą wersję oprogramowania rejestratora " + kQuote + shown + kQuote, Now());
  if (ShowMessageBox(OldVersionText(shown), "Ostrzeżenie", kMbYesNo | kMbIconWarning, 0,
                     kIdNo) != kIdYes)
    return true;
  const TK5Link* link = K5InstanceLink(Inst);
  if (link != nullptr && link->Dials()) {
    (void)ShowMessageBox(
        "Połączenie modemowe jest zbyt wolne i niestabilne do przeprowadzenia aktualizacji "
        "oprogramowania.",
        "Informacja", kMbOk | kMbIconInformation, 0, kIdOk);
    return true;
  }
  if (link != nullptr && link->Stream() &&
      ShowMessageBox("Przeciążenie sieci może spowodować problemy z aktualizacją oprogramowania "
                     "i wymagane będzie bezpośrednie połączenie kablowe z rejestratorem. Czy "
                     "kontynuować ?",
                     "Pytanie", kMbYesNo | kMbIconQuestion, 0, kIdNo) != kIdYes)
    return true;

  (void)K5EnterBootLoader(Inst);
  (void)LinkWait(-1, kK5BootEnterWaitMs);
  for (;;) {
    K5FirmwareUpdate(Inst, true);
    if (r->ComLastErr == kK5LinkOk) {
      (void)ShowMessageBox("Oprogramowanie rejestratora zostało zaktualizowane.", "Informacja",
                           kMbOk | kMbIconInformation, 0, kIdOk);
      break;
    }
    // Without an operator the box gives Cancel, so an unattended update never loops for ever.
    if (ShowMessageBox(kUpdateFailedText, "Błąd", kMbOkCancel | kMbIconError, 0, kIdCancel) !=
        kIdOk) {
      r->ComLastErr = kK5LinkOk;
      break;
    }
  }
  (void)LinkWait(-1, kK5BootRestartWaitMs);
  Version = ShortString<8>{};
  Serial = ShortString<8>{};
  return ReadIdentity0(Inst, true, Version, Serial);
}

// ---- Flash dump

std::string K5DumpFileName(std::uint8_t Inst) {
  if (Inst >= kK5InstCount) return {};
  const DateParts p = DecodeDateTime(Now());
  return "Dump_" + ZeroPad(p.year, 4) + "_" + ZeroPad(p.month, 2) + "_" + ZeroPad(p.day, 2) +
         "_" + ZeroPad(p.hour, 2) + "_" + ZeroPad(p.minute, 2) + "_" + kK5DumpLetters[Inst] +
         ".K5DD";
}

void K5FlashDump(std::uint8_t Inst, bool CloseAfter) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(Inst);
  TK5Link* link = K5InstanceLink(Inst);
  if (r == nullptr || link == nullptr) return;
  r->ComLastErr = kK5ErrOpen;
  const TK5Ready ready = PrepareMaintenance(*link);
  if (ready == TK5Ready::OpenFailed) return;
  auto fail = [&] { link->CloseAfterFailure(CloseAfter); };
  if (ready == TK5Ready::DialFailed) return fail();

  const std::uint8_t request[kK5FrameOverhead] = {kK5FrameStart, 0, kK5CmdFlashDump, 0, 0,
                                                  0xA7};
  static_assert((kK5ChecksumSeed + kK5FrameStart + kK5CmdFlashDump) % 256 == 0xA7);
  const TK5LinkTimes& times = link->Times();
  std::vector<std::uint8_t> buf(std::max<std::size_t>(times.DumpChunk, 1));
  r->ComLastErr = kK5ErrSend;
  // The file and card kinds have nothing to ask: no dump, no file.
  link->Purge();
  if (link->Write(request, sizeof request) != static_cast<long>(sizeof request)) return fail();
  r->ComLastErr = kK5ErrReply;

  const std::string path = GetDataFolder() + K5DumpFileName(Inst);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return fail();  // nothing could be kept: the caller sees the failure
  std::uint64_t deadline = TickMs() + times.DumpQuietMs;
  bool written = true;
  for (;;) {
    const std::size_t n = K5Gather(*link, buf.data(), buf.size(), buf.size(), times.DumpReadMs);
    if (n > 0) {
      written = written && std::fwrite(buf.data(), 1, n, f) == n;
      deadline = TickMs() + times.DumpChunkQuietMs;
    }
    if (TickMs() > deadline || !link->IsOpen()) break;
  }
  written = std::fclose(f) == 0 && written;
  (void)LinkWait(-1, kK5DumpAfterWaitMs);
  if (!written) return fail();  // a dump cut short by a full disk is no dump
  if (CloseAfter) link->Close();
  r->ComLastErr = kK5LinkOk;
}

void RegisterK5FlashDump() {
  SetK5FlashDumpHook([](std::uint8_t inst) {
    K5FlashDump(inst, false);
    return K5GetLinkStatus(inst) == kK5LinkOk;
  });
}

// ---- Memory card

void BuildK5MemFrame(std::uint8_t Op, std::uint32_t Address, std::uint8_t seq,
                     std::uint8_t* out10) {
  out10[0] = kK5FrameStart;
  out10[1] = 0;
  out10[2] = Op == kK5MemOpWrite ? kK5MemWrite : kK5MemRead;
  out10[3] = 4;
  (void)StoreBe32(MutableByteSpan(out10, kK5MemFrameSize), kK5MemAddressAt, Address);
  out10[8] = seq;
  out10[9] = K5FrameChecksum(out10, 9);
}

std::uint16_t K5MemDataSum(const std::uint8_t* data512) {
  std::uint32_t sum = kK5MemSumSeed;
  for (std::size_t i = 0; i < kK5CardBlockSize; ++i) sum += data512[i];
  return static_cast<std::uint16_t>(sum);
}

std::int32_t CheckK5MemReply(const std::uint8_t* reply, std::size_t len, std::uint8_t memCmd,
                             TK5SeqState& seq) {
  if (reply == nullptr || len < kK5MemFrameSize) return kK5ErrNoReply;
  if (K5FrameChecksum(reply, len - 1) != reply[len - 1]) return kK5ErrChecksum;
  if (reply[0] != kK5FrameStart) return kK5ErrStart;
  if ((reply[1] & kK5ReplyBit) == 0) return kK5ErrMemNak;
  if (reply[2] != static_cast<std::uint8_t>(memCmd | kK5ReplyBit)) return kK5ErrStart;
  const std::uint8_t got = reply[len - 2];
  if (seq.SecSync) {
    if (got != seq.NrSecIn) seq.SecSync = false;  // noted, but the block is good
    ++seq.NrSecIn;
  } else {
    seq.NrSecIn = static_cast<std::uint8_t>(got + 1);
    seq.SecSync = true;
  }
  return kK5LinkOk;
}

std::int32_t CheckK5MemWriteAck(const std::uint8_t* reply, std::size_t len, std::uint16_t sum,
                                TK5SeqState& seq) {
  if (reply == nullptr || len < kK5MemAckSize) return kK5ErrNoReply;
  if (K5FrameChecksum(reply, len - 1) != reply[len - 1]) return kK5ErrChecksum;
  if (reply[0] != kK5FrameStart) return kK5ErrStart;
  if (reply[1] != 0 || reply[2] != (kK5MemWrite | kK5ReplyBit)) return kK5ErrMemAck;
  if (LoadBe16(ByteSpan(reply, len), kK5MemAckSumAt) != sum) return kK5ErrMemSum;
  if (const std::int32_t r = K5CheckSequence(reply[len - 2], seq); r != kK5LinkOk) return r;
  return kK5LinkOk;
}

bool K5MemBlockIo(std::uint8_t Inst, std::uint8_t Op, std::uint32_t Address,
                  const std::uint8_t* Data, std::uint8_t* Dest, bool CloseAfter) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(Inst);
  TK5Link* link = K5InstanceLink(Inst);
  if (r == nullptr || link == nullptr || Op > kK5MemOpWrite) return false;
  if ((Op == kK5MemOpRead && Dest == nullptr) || (Op == kK5MemOpWrite && Data == nullptr))
    return false;
  const bool read = Op == kK5MemOpRead;
  const std::uint8_t memCmd = read ? kK5MemRead : kK5MemWrite;
  std::uint8_t frame[kK5MemFrameSize];
  BuildK5MemFrame(Op, Address, r->NrSecOut, frame);
  ++r->NrSecOut;

  auto fail = [&] {
    link->CloseAfterFailure(CloseAfter);
    return false;
  };
  r->ComLastErr = kK5ErrOpen;
  if (PrepareMaintenance(*link) != TK5Ready::Ok) return fail();

  const std::size_t expected = read ? kK5MemReadReplySize : kK5MemFrameSize;
  const std::uint32_t wait = link->Times().MemReplyMs;
  std::uint8_t reply[kK5MemReadReplySize] = {};
  r->ComLastErr = kK5ErrSend;
  link->Purge();
  // A kind without a link has nothing to carry the frame.
  if (link->Write(frame, sizeof frame) != static_cast<long>(sizeof frame)) return fail();
  r->ComLastErr = kK5ErrReply;
  std::size_t received = link->ReadReply(reply, expected, expected, wait);
  // A read also takes the short reply in, so that a refusal is told from silence.
  if (received != expected && !(read && received == kK5MemFrameSize)) return fail();
  if (read && CloseAfter) link->Close();

  TK5SeqState seq{r->NrSecIn, r->SecSync};
  std::int32_t check = CheckK5MemReply(reply, received, memCmd, seq);
  r->NrSecIn = seq.NrSecIn;
  r->SecSync = seq.SecSync;
  r->ComLastErr = check;
  if (check != kK5LinkOk) return fail();
  if (read) {
    if (received != kK5MemReadReplySize) {
      r->ComLastErr = kK5ErrNoReply;  // acknowledged, yet without the block
      return fail();
    }
    std::memcpy(Dest, reply + kK5MemBlockAt, kK5CardBlockSize);
    r->ComLastErr = kK5LinkOk;
    return true;
  }

  r->ComLastErr = kK5ErrSend;
  link->Purge();
  if (link->Write(Data, kK5CardBlockSize) != static_cast<long>(kK5CardBlockSize)) return fail();
  r->ComLastErr = kK5ErrReply;
  received = link->ReadReply(reply, kK5MemAckSize, kK5MemAckSize, wait);
  seq = TK5SeqState{r->NrSecIn, r->SecSync};
  check = CheckK5MemWriteAck(reply, received, K5MemDataSum(Data), seq);
  r->NrSecIn = seq.NrSecIn;
  r->SecSync = seq.SecSync;
  r->ComLastErr = check;
  if (check == kK5ErrSequence) return false;  // the next reply resynchronises; keep the link
  if (check != kK5LinkOk) return fail();
  return true;
}

bool K5MemBlockIoRetry(std::uint8_t Inst, std::uint8_t Tries, std::uint8_t Op,
                       std::uint32_t Address, const std::uint8_t* Data, std::uint8_t* Dest,
                       bool CloseAfter) {
  Guard g(K5AccessLock());
  const int attempts = Tries == 0 ? 1 : Tries;
  for (int i = 0; i < attempts; ++i) {
    if (i > 0 && Op == kK5MemOpWrite) (void)LinkWait(-1, kK5MemRetryWaitMs);
    if (K5MemBlockIo(Inst, Op, Address, Data, Dest, CloseAfter)) return true;
    if (K5GetLinkStatus(Inst) == kK5ErrMemNak) return false;  // refused: asking again won't help
    if (Op == kK5MemOpWrite && K5TcpConnected(Inst)) K5TcpDisconnect(Inst);
  }
  return false;
}

int K5CardSpaceFromHeader(const std::uint8_t* block512, std::uint32_t& Free,
                          std::uint32_t& Used) {
  Free = 0;
  Used = 0;
  const ByteSpan header(block512, kK5CardBlockSize);
  const std::uint32_t al = LoadLe24(header, kK5CardSecAl);
  const std::uint32_t st = LoadLe24(header, kK5CardSecSt);
  const std::uint32_t wr = LoadLe24(header, kK5CardSecWr);
  const bool sound = al != 0 && st == kK5CardTemplateBlocks && wr >= kK5CardTemplateBlocks &&
                     wr <= al;
  // Only a sound header gives figures: the differences of a damaged one would wrap around.
  if (!sound) return 0;
  Used = (wr - st) * kK5CardRecordsPerBlock;
  Free = (al - wr) * kK5CardRecordsPerBlock;
  return 1;
}

bool K5FormatCard(std::uint8_t Inst) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(Inst);
  if (r == nullptr || Streaming(r)) return false;
  std::vector<std::uint8_t> image;
  {
    const std::string path = GetDataFolder() + kK5CardTemplate;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f != nullptr) {
      image.resize(kK5CardTemplateSize + 1);
      image.resize(std::fread(image.data(), 1, image.size(), f));
      std::fclose(f);
    }
  }
  if (image.size() != kK5CardTemplateSize) {
    (void)ShowMessageBox("Błąd dostępu do pliku obrazu.", "Błąd", kMbOk | kMbIconError, 0, kIdOk);
    return false;
  }
  std::uint8_t cardBlock[kK5BlockSize] = {};
  if (!K5ReadImageBlock(Inst, kK5CardSize / kK5BlockSize, cardBlock)) return false;
  const std::size_t at = kK5CardSize % kK5BlockSize;
  // The card size the recorder reported (24 bits, big-endian in the image) goes into the header
  // little-endian, as the card's own file system keeps it.
  const MutableByteSpan header(image.data() + kK5CardHeaderBlock * kK5CardBlockSize,
                               kK5CardBlockSize);
  (void)StoreLe32(header, kK5CardSecAl, LoadBe24(cardBlock, at));
  (void)StoreLe32(header, kK5CardSecSt, kK5CardTemplateBlocks);
  (void)StoreLe32(header, kK5CardSecWr, kK5CardTemplateBlocks);
  for (std::uint32_t b = 0; b < kK5CardTemplateBlocks; ++b) {
    if (!K5MemBlockIoRetry(Inst, K5CommandTries, kK5MemOpWrite, b,
                           image.data() + b * kK5CardBlockSize, nullptr, false)) {
      (void)ShowMessageBox("Błąd formatowania karty pamięci.", "Błąd", kMbOk | kMbIconError, 0,
                           kIdOk);
      return false;
    }
  }
  return true;
}

int K5CardSpace(std::uint8_t Inst, std::uint32_t& Free, std::uint32_t& Used) {
  Guard g(K5AccessLock());
  Free = 0;
  Used = 0;
  TRejInst* r = K5RejInst(Inst);
  if (r == nullptr || Streaming(r)) return -1;
  std::uint8_t block[kK5CardBlockSize] = {};
  if (!K5MemBlockIoRetry(Inst, K5CommandTries, kK5MemOpRead, kK5CardHeaderBlock, nullptr, block,
                         false))
    return -1;
  if (K5CardSpaceFromHeader(block, Free, Used) == 1) return 1;
  (void)ShowMessageBox("Błąd systemu plików karty.", "Błąd", kMbOk | kMbIconError, 0, kIdOk);
  return 0;
}

char K5IsAlnum(char Ch) {
  const bool ok = (Ch >= '0' && Ch <= '9') || (Ch >= 'A' && Ch <= 'Z') || (Ch >= 'a' && Ch <= 'z');
  return ok ? Ch : 0;
}

std::string K5CardName(std::uint8_t Inst) {
  std::uint8_t b[kK5BlockSize] = {};
  if (!K5ReadImageBlock(Inst, kK5CardState / kK5BlockSize, b)) return {};
  std::string name;
  if ((b[0] & 0x80) == 0) return name;
  for (std::size_t i = 1; i <= 6; ++i) {
    const char c = K5IsAlnum(static_cast<char>(b[i]));
    if (c != 0) name += c;
  }
  return name;
}

std::string K5CardInfo(std::uint8_t Inst) {
  std::uint8_t b[kK5BlockSize] = {};
  if (!K5ReadImageBlock(Inst, kK5CardState / kK5BlockSize, b)) return {};
  std::string text;
  for (std::size_t i = 6; i <= 12; ++i) {
    text += kHex[b[i] >> 4];
    text += kHex[b[i] & 0xF];
  }
  if (b[13] & 0x80) text += ", part_rd";
  if (b[13] & 0x40) text += ", part_wr";
  text += ", rd_s_size=" + std::to_string(std::uint64_t{1} << (b[14] & 31)) + "B";
  text += ", wr_s_size=" + std::to_string(std::uint64_t{1} << (b[15] & 31)) + "B";
  return text;
}

}  // namespace orv
