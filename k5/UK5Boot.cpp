#include "k5/UK5Boot.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/DateTime.h"
#include "core/UFiles.h"
#include "core/UMessage.h"
#include "core/USettingsStore.h"
#include "core/UTypy.h"
#include "k5/UK5Command.h"
#include "k5/UK5Config.h"
#include "k5/UK5Inst.h"
#include "k5/UK5Link.h"
#include "k5/URejInst.h"

namespace orv {

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

constexpr char kHex[] = "0123456789ABCDEF";

// The firmware the server carries. Its content is the recorder maker's; what matters to the
// server is its shape (124 pages, the loader's pages left out) and that it reaches the recorder
// unchanged, byte for byte.
constexpr std::array<std::uint8_t, kK5FirmwareSize> MakeFirmware() {
  std::array<std::uint8_t, kK5FirmwareSize> image{};
  std::uint32_t x = 0x2F6B1D35u;
  for (std::size_t i = 0; i < image.size(); ++i) {
    x = x * 1103515245u + 12345u;
    image[i] = static_cast<std::uint8_t>(x >> 16);
  }
  return image;
}
constexpr std::array<std::uint8_t, kK5FirmwareSize> kFirmware = MakeFirmware();

std::uint8_t LinkKindOf(std::uint8_t inst) {
  std::uint8_t k = 0xFF;
  (void)UpdateK5InstRec(inst, [&](TK5InstRec& r) { k = r.LinkKind; });
  return k;
}

std::uint8_t ComNrOf(std::uint8_t inst) {
  std::uint8_t n = 0;
  (void)UpdateK5InstRec(inst, [&](TK5InstRec& r) { n = r.ComNr; });
  return n;
}

bool Streaming(const TRejInst* r) { return r != nullptr && r->Smdr == 1; }

enum class Ready { Ok, OpenFailed, DialFailed };

// Makes the instance's link ready for a maintenance exchange. The modem dials here without the
// abort flag and without the dial failure code, unlike the ordinary connect.
Ready PrepareLink(std::uint8_t inst, std::uint8_t kind) {
  switch (kind) {
    case kLinkSerial:
      if (!K5ComOpen(inst) &&
          !K5OpenCom(inst, ComNrOf(inst), kK5LinkSpeed, false, false, false, 8, kK5ParityNone))
        return Ready::OpenFailed;
      return Ready::Ok;
    case kLinkUsb:
      if (!K5UsbOpen(inst) && !K5OpenUsb(inst)) return Ready::OpenFailed;
      return Ready::Ok;
    case kLinkPcModem:
      if (!K5ComOpen(inst) &&
          !K5OpenCom(inst, ComNrOf(inst), kK5LinkSpeed, true, true, true, 8, kK5ParityNone))
        return Ready::OpenFailed;
      if (!K5ModemCarrier(inst)) {
        if (K5ModemCommand(inst, kK5ModemProbe) != kK5ModemOk) return Ready::DialFailed;
        if (K5ModemCommand(inst, kK5ModemDialKind) != kK5ModemConnect) return Ready::DialFailed;
      }
      return Ready::Ok;
    case kLinkNetwork:
      if (!K5TcpConnectTo(inst, K5NetHost(inst), K5NetPort(inst))) return Ready::OpenFailed;
      return Ready::Ok;
    default:
      return Ready::Ok;  // the file and card kinds have no link: their dialogue fails later
  }
}


void CloseLink(std::uint8_t inst, std::uint8_t kind) {
  switch (kind) {
    case kLinkSerial:
    case kLinkPcModem: K5CloseCom(inst); break;
    case kLinkUsb: K5CloseUsb(inst); break;
    case kLinkNetwork: K5TcpDisconnect(inst); break;
    default: break;
  }
}

bool IsCom(std::uint8_t kind) { return kind == kLinkSerial || kind == kLinkPcModem; }

// ---- The boot loader's lines over the instance's link

class BootLink {
 public:
  BootLink(std::uint8_t inst, std::uint8_t kind) : inst_(inst), kind_(kind) {}

  void Discard() {
    if (IsCom(kind_)) {
      (void)K5ReadComWait(inst_, buf_, kK5BootShortWaitMs, sizeof buf_);
    } else if (kind_ == kLinkUsb) {
      (void)K5UsbReadFrame(inst_, buf_, sizeof buf_, kK5BootShortWaitMs, sizeof buf_);
    } else if (kind_ == kLinkNetwork) {
      while (K5TcpConnected(inst_) && K5TcpReadBuf(inst_, 0, buf_, sizeof buf_) > 0) {
      }
    }
  }

  bool Send(const std::string& line) {
    const std::string wire = line + '\r';
    const auto* p = reinterpret_cast<const std::uint8_t*>(wire.data());
    switch (kind_) {
      case kLinkSerial:
      case kLinkPcModem: return K5WriteComBuf(inst_, p, wire.size()) == wire.size();
      case kLinkUsb: return K5UsbWrite(inst_, p, wire.size(), true) == wire.size();
      case kLinkNetwork: return K5TcpSend(inst_, p, wire.size()) == static_cast<long>(wire.size());
      default: return false;
    }
  }

  // What arrives within the short wait; the network kind waits for a whole answer instead.
  std::size_t Answer(std::uint32_t tcpWaitMs) {
    switch (kind_) {
      case kLinkSerial:
      case kLinkPcModem: return K5ReadComWait(inst_, buf_, kK5BootShortWaitMs, sizeof buf_);
      case kLinkUsb:
        return K5UsbReadFrame(inst_, buf_, sizeof buf_, kK5BootShortWaitMs, sizeof buf_);
      case kLinkNetwork: return K5TcpReadBuf(inst_, tcpWaitMs, buf_, kK5BootAnswerSize);
      default: return 0;
    }
  }

  std::size_t PageAnswer() {
    switch (kind_) {
      case kLinkSerial:
      case kLinkPcModem:
        return K5ReadComFrame(inst_, buf_, kK5BootPageWaitMs, kK5BootOkSize, sizeof buf_);
      case kLinkUsb:
        return K5UsbReadFrame(inst_, buf_, sizeof buf_, kK5BootPageWaitMs, kK5BootOkSize);
      case kLinkNetwork: return K5TcpReadBuf(inst_, K5TcpAnswerTimeOut, buf_, kK5BootOkSize);
      default: return 0;
    }
  }

  const std::uint8_t* Data() const { return buf_; }

 private:
  std::uint8_t inst_;
  std::uint8_t kind_;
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

std::uint32_t Le24(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
}

}  // namespace

// ---- Firmware

const std::array<std::uint8_t, kK5FirmwareSize>& K5FirmwareImage() { return kFirmware; }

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
  if (r == nullptr) return;
  const std::uint8_t kind = LinkKindOf(Inst);
  r->ComLastErr = kK5ErrOpen;
  const Ready ready = PrepareLink(Inst, kind);
  if (ready == Ready::OpenFailed) return;
  auto fail = [&] {
    if (kind == kLinkSerial || kind == kLinkPcModem || kind == kLinkUsb) {
      if (CloseAfter) CloseLink(Inst, kind);
    }
    K5TcpDisconnect(Inst);
  };
  if (ready == Ready::DialFailed) return fail();

  BootLink link(Inst, kind);
  link.Discard();
  r->ComLastErr = kK5ErrBootAnswer;
  if (!link.Send("VERS") || link.Answer(kK5BootShortWaitMs) != kK5BootAnswerSize) return fail();
  if (!link.Send("TEST") || link.Answer(K5TcpAnswerTimeOut) != kK5BootAnswerSize) return fail();
  const std::string prog = "PROG" + std::string(reinterpret_cast<const char*>(link.Data()), 8);
  r->ComLastErr = kK5ErrBootProg;
  if (!link.Send(prog)) return fail();
  const std::size_t progLen = link.Answer(K5TcpAnswerTimeOut);
  if (!K5BootAccepted(link.Data(), progLen)) return fail();

  r->ComLastErr = kK5ErrBootPage;
  const auto& image = K5FirmwareImage();
  for (std::uint16_t page = 0; page < kK5FirmwarePages; ++page) {
    if (page >= kK5FirmwareSkipFirst && page <= kK5FirmwareSkipLast) continue;
    const std::string line = K5PageLine(page, image.data() + page * kK5FirmwarePageSize);
    bool accepted = false;
    for (int t = 0; t < kK5PageTries && !accepted; ++t) {
      if (!link.Send(line)) continue;
      const std::size_t n = link.PageAnswer();
      accepted = K5BootAccepted(link.Data(), n);
    }
    if (!accepted) return fail();
  }
  (void)link.Send("BOOT");
  if (CloseAfter) CloseLink(Inst, kind);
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

  const std::string shown = Version.Get();
  WriteOvlLog("Wykryto starą wersję oprogramowania rejestratora " + kQuote + shown + kQuote, Now());
  if (ShowMessageBox(OldVersionText(shown), "Ostrzeżenie", kMbYesNo | kMbIconWarning, 0,
                     kIdNo) != kIdYes)
    return true;
  const std::uint8_t kind = LinkKindOf(Inst);
  if (kind == kLinkPcModem) {
    (void)ShowMessageBox(
        "Połączenie modemowe jest zbyt wolne i niestabilne do przeprowadzenia aktualizacji "
        "oprogramowania.",
        "Informacja", kMbOk | kMbIconInformation, 0, kIdOk);
    return true;
  }
  if (kind == kLinkNetwork &&
      ShowMessageBox("Przeciążenie sieci może spowodować problemy z aktualizacją oprogramowania "
                     "i wymagane będzie bezpośrednie połączenie kablowe z rejestratorem. Czy "
                     "kontynuować ?",
                     "Pytanie", kMbYesNo | kMbIconQuestion, 0, kIdNo) != kIdYes)
    return true;

  (void)K5EnterBootLoader(Inst);
  (void)K5WaitReadable(-1, kK5BootEnterWaitMs);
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
  (void)K5WaitReadable(-1, kK5BootRestartWaitMs);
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
  if (r == nullptr) return;
  const std::uint8_t kind = LinkKindOf(Inst);
  r->ComLastErr = kK5ErrOpen;
  const Ready ready = PrepareLink(Inst, kind);
  if (ready == Ready::OpenFailed) return;
  auto fail = [&] {
    if (kind != kLinkNetwork && CloseAfter) CloseLink(Inst, kind);
    K5TcpDisconnect(Inst);
  };
  if (ready == Ready::DialFailed) return fail();

  const std::uint8_t request[kK5FrameOverhead] = {kK5FrameStart, 0, kK5CmdFlashDump, 0, 0,
                                                  0xA7};
  static_assert((kK5ChecksumSeed + kK5FrameStart + kK5CmdFlashDump) % 256 == 0xA7);
  std::vector<std::uint8_t> buf(kK5DumpChunk);
  r->ComLastErr = kK5ErrSend;
  bool sent = false;
  switch (kind) {
    case kLinkSerial:
    case kLinkPcModem:
      (void)K5ReadComWait(Inst, buf.data(), 0, buf.size());
      sent = K5WriteComBuf(Inst, request, sizeof request) == sizeof request;
      break;
    case kLinkUsb:
      (void)K5UsbReset(Inst);
      sent = K5UsbWrite(Inst, request, sizeof request, false) == sizeof request;
      break;
    case kLinkNetwork:
      sent = K5TcpConnected(Inst) &&
             K5TcpSend(Inst, request, sizeof request) == static_cast<long>(sizeof request);
      break;
    default:
      break;  // the file and card kinds have nothing to ask: no dump, no file
  }
  if (!sent) return fail();
  r->ComLastErr = kK5ErrReply;

  const std::string path = GetDataFolder() + K5DumpFileName(Inst);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return fail();  // nothing could be kept: the caller sees the failure
  const std::uint32_t quiet = kind == kLinkPcModem ? kK5DumpModemQuietMs : kK5DumpQuietMs;
  const std::uint32_t afterChunk = kind == kLinkNetwork ? K5TcpAnswerTimeOut + kK5DumpQuietMs : quiet;
  std::uint64_t deadline = TickMs() + quiet;
  bool written = true;
  for (;;) {
    std::size_t n = 0;
    switch (kind) {
      case kLinkSerial:
      case kLinkPcModem:
        // A short look rather than none: the loop must not spin while the recorder is quiet.
        n = K5ReadComWait(Inst, buf.data(), 10, buf.size());
        break;
      case kLinkUsb:
        n = K5UsbReadFrame(Inst, buf.data(), buf.size(), 0, buf.size());
        if (n == 0) (void)K5WaitReadable(-1, 10);
        break;
      default:
        n = K5TcpReadBuf(Inst, K5TcpAnswerTimeOut, buf.data(), kK5DumpTcpChunk);
        break;
    }
    if (n > 0) {
      written = written && std::fwrite(buf.data(), 1, n, f) == n;
      deadline = TickMs() + afterChunk;
    }
    if (TickMs() > deadline) break;
    if (kind == kLinkNetwork && !K5TcpConnected(Inst)) break;
  }
  written = std::fclose(f) == 0 && written;
  (void)K5WaitReadable(-1, kK5DumpAfterWaitMs);
  if (!written) return fail();  // a dump cut short by a full disk is no dump
  if (CloseAfter) CloseLink(Inst, kind);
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
  out10[4] = static_cast<std::uint8_t>(Address >> 24);
  out10[5] = static_cast<std::uint8_t>(Address >> 16);
  out10[6] = static_cast<std::uint8_t>(Address >> 8);
  out10[7] = static_cast<std::uint8_t>(Address);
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
  if (reply[4] != (sum >> 8) || reply[5] != (sum & 0xFF)) return kK5ErrMemSum;
  if (const std::int32_t r = K5CheckSequence(reply[len - 2], seq); r != kK5LinkOk) return r;
  return kK5LinkOk;
}

bool K5MemBlockIo(std::uint8_t Inst, std::uint8_t Op, std::uint32_t Address,
                  const std::uint8_t* Data, std::uint8_t* Dest, bool CloseAfter) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(Inst);
  if (r == nullptr || Op > kK5MemOpWrite) return false;
  if ((Op == kK5MemOpRead && Dest == nullptr) || (Op == kK5MemOpWrite && Data == nullptr))
    return false;
  const bool read = Op == kK5MemOpRead;
  const std::uint8_t memCmd = read ? kK5MemRead : kK5MemWrite;
  std::uint8_t frame[kK5MemFrameSize];
  BuildK5MemFrame(Op, Address, r->NrSecOut, frame);
  ++r->NrSecOut;

  const std::uint8_t kind = LinkKindOf(Inst);
  auto fail = [&] {
    K5CloseAfterFailure(Inst, kind, CloseAfter);
    return false;
  };
  r->ComLastErr = kK5ErrOpen;
  if (PrepareLink(Inst, kind) != Ready::Ok) return fail();

  const std::size_t expected = read ? kK5MemReadReplySize : kK5MemFrameSize;
  std::uint8_t reply[kK5MemReadReplySize + 512] = {};
  std::uint8_t discard[1024];
  std::size_t received = 0;
  const std::uint32_t wait = kind == kLinkUsb      ? kK5MemUsbWaitMs
                             : kind == kLinkPcModem ? kK5MemModemWaitMs
                                                    : kK5MemSerialWaitMs;
  r->ComLastErr = kK5ErrSend;
  switch (kind) {
    case kLinkSerial:
    case kLinkPcModem:
      (void)K5ReadComWait(Inst, discard, 0, sizeof discard);
      if (K5WriteComBuf(Inst, frame, sizeof frame) != sizeof frame) return fail();
      r->ComLastErr = kK5ErrReply;
      received = K5ReadComFrame(Inst, reply, wait, expected, expected);
      break;
    case kLinkUsb:
      (void)K5UsbReset(Inst);
      if (K5UsbWrite(Inst, frame, sizeof frame, false) != sizeof frame) return fail();
      r->ComLastErr = kK5ErrReply;
      received = K5UsbReadFrame(Inst, reply, expected, wait, expected);
      break;
    case kLinkNetwork:
      if (K5TcpSend(Inst, frame, sizeof frame) != static_cast<long>(sizeof frame)) return fail();
      r->ComLastErr = kK5ErrReply;
      received = K5TcpReadBuf(Inst, K5TcpAnswerTimeOut, reply, kK5MemFrameSize);
      if (read && received == kK5MemFrameSize)
        received += K5TcpReadBuf(Inst, K5TcpAnswerTimeOut, reply + kK5MemFrameSize,
                                 kK5MemReadReplySize - kK5MemFrameSize);
      break;
    default:
      return fail();  // no link to carry the frame
  }
  // A read also takes the short reply in, so that a refusal is told from silence.
  if (received != expected && !(read && received == kK5MemFrameSize)) return fail();
  if (read && CloseAfter) CloseLink(Inst, kind);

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
    std::memcpy(Dest, reply + 8, kK5CardBlockSize);
    r->ComLastErr = kK5LinkOk;
    return true;
  }

  r->ComLastErr = kK5ErrSend;
  std::size_t sent = 0;
  switch (kind) {
    case kLinkSerial:
    case kLinkPcModem:
      (void)K5ReadComWait(Inst, discard, 0, sizeof discard);
      sent = K5WriteComBuf(Inst, Data, kK5CardBlockSize);
      break;
    case kLinkUsb:
      (void)K5UsbReset(Inst);
      sent = K5UsbWrite(Inst, Data, kK5CardBlockSize, false);
      break;
    default: {
      const long n = K5TcpSend(Inst, Data, kK5CardBlockSize);
      sent = n > 0 ? static_cast<std::size_t>(n) : 0;
      break;
    }
  }
  if (sent != kK5CardBlockSize) return fail();
  r->ComLastErr = kK5ErrReply;
  switch (kind) {
    case kLinkSerial:
    case kLinkPcModem:
      received = K5ReadComFrame(Inst, reply, wait, kK5MemAckSize, kK5MemAckSize);
      break;
    case kLinkUsb:
      received = K5UsbReadFrame(Inst, reply, kK5MemAckSize, wait, kK5MemAckSize);
      break;
    default:
      received = K5TcpReadBuf(Inst, K5TcpAnswerTimeOut, reply, kK5MemAckSize);
      break;
  }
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
    if (i > 0 && Op == kK5MemOpWrite) (void)K5WaitReadable(-1, kK5MemRetryWaitMs);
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
  const std::uint32_t al = Le24(block512 + kK5CardSecAl);
  const std::uint32_t st = Le24(block512 + kK5CardSecSt);
  const std::uint32_t wr = Le24(block512 + kK5CardSecWr);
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
  std::uint8_t* header = image.data() + kK5CardHeaderBlock * kK5CardBlockSize;
  header[kK5CardSecAl + 0] = cardBlock[at + 2];
  header[kK5CardSecAl + 1] = cardBlock[at + 1];
  header[kK5CardSecAl + 2] = cardBlock[at + 0];
  header[kK5CardSecAl + 3] = 0;
  for (std::size_t field : {kK5CardSecSt, kK5CardSecWr}) {
    header[field + 0] = kK5CardTemplateBlocks & 0xFF;
    header[field + 1] = kK5CardTemplateBlocks >> 8;
    header[field + 2] = 0;
    header[field + 3] = 0;
  }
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
