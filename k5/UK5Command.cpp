#include "k5/UK5Command.h"

#include <cstring>
#include <mutex>

#include "core/DateTime.h"
#include "core/UFiles.h"
#include "core/UMessage.h"
#include "core/USettingsStore.h"
#include "k5/UK5Config.h"
#include "k5/UK5Frame.h"
#include "k5/UK5Inst.h"
#include "k5/UK5Link.h"
#include "k5/URejInst.h"

namespace orv {

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

std::mutex g_dumpMutex;
std::function<bool(std::uint8_t)>& DumpHook() {
  static std::function<bool(std::uint8_t)> hook;
  return hook;
}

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

bool Streaming(std::uint8_t inst) {
  const TRejInst* r = K5RejInst(inst);
  return r != nullptr && r->Smdr == 1;
}

std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

bool Simple(std::uint8_t inst, std::uint8_t cmd, std::uint8_t b1) {
  return K5SendCommandRetry(inst, K5CommandTries, cmd, b1, 0, 0, nullptr, nullptr, 0, false);
}

bool ReadBlock32(std::uint8_t inst, std::uint8_t cmd, std::uint8_t b1, std::uint8_t* out) {
  return K5SendCommandRetry(inst, K5CommandTries, cmd, b1, 0, 32, nullptr, out, 32, false);
}


}  // namespace

bool K5SendCommand(std::uint8_t Inst, std::uint8_t Cmd, std::uint8_t B1, std::uint8_t Len,
                   std::uint8_t RLen, const std::uint8_t* Data, std::uint8_t* Reply,
                   std::size_t replyCap, bool CloseAfter, bool NoReply) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(Inst);
  if (r == nullptr) return false;
  std::uint8_t frame[kK5MaxFrame + 1] = {};
  const std::size_t frameLen = BuildK5Frame(Cmd, B1, Data, Len, r->NrSecOut, frame);
  ++r->NrSecOut;

  const std::uint8_t kind = LinkKindOf(Inst);
  auto fail = [&] {
    K5CloseAfterFailure(Inst, kind, CloseAfter);
    return false;
  };

  r->ComLastErr = kK5ErrOpen;
  switch (kind) {
    case kLinkSerial:
      if (!K5ComOpen(Inst) &&
          !K5OpenCom(Inst, ComNrOf(Inst), kK5LinkSpeed, false, false, false, 8, kK5ParityNone))
        return fail();
      break;
    case kLinkUsb:
      if (!K5UsbOpen(Inst) && !K5OpenUsb(Inst)) return fail();
      break;
    case kLinkPcModem:
      if (!K5ComOpen(Inst) &&
          !K5OpenCom(Inst, ComNrOf(Inst), kK5LinkSpeed, true, true, true, 8, kK5ParityNone))
        return fail();
      if (!K5ModemCarrier(Inst) && !K5ModemDial(Inst)) return fail();
      break;
    case kLinkFile:
      return true;  // the file and Lumo sources exchange no frames
    case kLinkNetwork:
      (void)K5TcpConnectTo(Inst, K5NetHost(Inst), K5NetPort(Inst));
      break;
    default:
      break;
  }

  const std::size_t expected = std::size_t{RLen} + kK5FrameOverhead;
  std::size_t received = 0;
  std::uint8_t discard[256];
  bool waited = false;
  switch (kind) {
    case kLinkSerial:
    case kLinkPcModem: {
      (void)K5ReadComWait(Inst, discard, 0, sizeof discard);
      r->ComLastErr = kK5ErrSend;
      if (K5WriteComBuf(Inst, frame, frameLen) != frameLen) return fail();
      r->ComLastErr = kK5ErrReply;
      received = K5ReadComFrame(
          Inst, frame, kind == kLinkSerial ? kK5SerialAnswerTimeoutMs : kK5ModemAnswerTimeoutMs,
          expected, kK5MaxFrame);
      waited = true;
      break;
    }
    case kLinkUsb:
      (void)K5UsbReset(Inst);
      r->ComLastErr = kK5ErrSend;
      if (K5UsbWrite(Inst, frame, frameLen, false) != frameLen) return fail();
      r->ComLastErr = kK5ErrReply;
      received = K5UsbReadFrame(Inst, frame, kK5MaxFrame, kK5UsbAnswerTimeoutMs, expected);
      waited = true;
      break;
    case kLinkNetwork: {
      r->ComLastErr = kK5ErrSend;
      if (K5TcpConnected(Inst)) {
        if (K5TcpSend(Inst, frame, frameLen) != static_cast<long>(frameLen)) return fail();
      }
      r->ComLastErr = kK5ErrReply;
      if (!NoReply) {
        if (K5TcpConnected(Inst))
          received = K5TcpReadBuf(Inst, K5TcpAnswerTimeOut, frame, expected);
        waited = true;
      }
      break;
    }
    default:
      break;
  }
  if (waited && received != expected) return fail();

  if (CloseAfter) {
    switch (kind) {
      case kLinkSerial:
      case kLinkPcModem: K5CloseCom(Inst); break;
      case kLinkUsb: K5CloseUsb(Inst); break;
      case kLinkNetwork: K5TcpDisconnect(Inst); break;
      default: break;
    }
  }

  r->ComLastErr = kK5ErrNoReply;
  if (received < 2) return fail();
  TK5SeqState seq{r->NrSecIn, r->SecSync};
  const std::int32_t check = CheckK5Reply(frame, received, B1, Cmd, seq, Reply,
                                          Reply != nullptr ? replyCap : 0, nullptr);
  r->NrSecIn = seq.NrSecIn;
  r->SecSync = seq.SecSync;
  r->ComLastErr = check;
  if (check == kK5ErrSequence) return false;  // the next reply resynchronises; keep the link
  if (check != kK5LinkOk) return fail();
  return true;
}

bool K5SendCommandRetry(std::uint8_t Inst, std::uint8_t Tries, std::uint8_t Cmd, std::uint8_t B1,
                        std::uint8_t Len, std::uint8_t RLen, const std::uint8_t* Data,
                        std::uint8_t* Reply, std::size_t replyCap, bool CloseAfter) {
  Guard g(K5AccessLock());
  const int attempts = Tries == 0 ? 1 : Tries;
  bool ok = false;
  for (int i = 0; i < attempts && !ok; ++i)
    ok = K5SendCommand(Inst, Cmd, B1, Len, RLen, Data, Reply, replyCap, CloseAfter, false);
  return ok;
}

bool K5ReadConfig(std::uint8_t Inst, std::uint8_t* Image, std::uint8_t Block) {
  Guard g(K5AccessLock());
  if (Image == nullptr || Streaming(Inst)) return false;
  if (Block < kK5BlockCount)
    return ReadBlock32(Inst, kK5CmdReadConfig, Block, Image + kK5BlockSize * Block);
  if (Block != kK5AllBlocks) return false;
  for (unsigned b = 0; b < kK5BlockCount; ++b) {
    if (!ReadBlock32(Inst, kK5CmdReadConfig, static_cast<std::uint8_t>(b),
                     Image + kK5BlockSize * b))
      return false;
  }
  return true;
}

bool K5WriteConfig(std::uint8_t Inst, const std::uint8_t* NewImage, const std::uint8_t* OldImage,
                   bool OnlyChanged) {
  Guard g(K5AccessLock());
  if (NewImage == nullptr || (OnlyChanged && OldImage == nullptr) || Streaming(Inst)) return false;
  for (unsigned b = 0; b < kK5BlockCount; ++b) {
    const std::uint8_t* block = NewImage + kK5BlockSize * b;
    if (b == kK5CardInfoBlock) continue;
    if (OnlyChanged && std::memcmp(block, OldImage + kK5BlockSize * b, kK5BlockSize) == 0)
      continue;
    if (!K5SendCommandRetry(Inst, K5CommandTries, kK5CmdWriteConfig, static_cast<std::uint8_t>(b),
                            kK5BlockSize, 0, block, nullptr, 0, false))
      return false;
  }
  return true;
}

bool K5BufferStateSound(const std::uint8_t* b) {
  const std::uint32_t capacity = Be32(b);
  const std::uint32_t first = Be32(b + 4);
  const std::uint32_t second = Be32(b + 8);
  const std::uint64_t free = Be32(b + 12);
  const std::uint64_t used = Be32(b + 16);
  return free + used == capacity && first < capacity && second < capacity;
}

bool K5ReadBufferState(std::uint8_t Inst, K5BufferState& out) {
  Guard g(K5AccessLock());
  out = K5BufferState{};
  if (Streaming(Inst)) return false;
  std::uint8_t block[32] = {};
  if (!ReadBlock32(Inst, kK5CmdReadStatus, kK5StatusBuffer, block)) return false;
  auto take = [&] {
    out.Capacity = Be32(block);
    out.Free = Be32(block + 12);
    out.Used = Be32(block + 16);
    out.SinceLast = Be32(block + 24);
    out.RecorderTime = Be32(block + 28);
    out.Ticks = static_cast<std::uint32_t>(TickMs());
  };
  take();
  if (K5BufferStateSound(block)) return true;

  // A damaged buffer. From a worker thread the box is only posted (it never waits on the
  // window thread while this lock is held); the journal line and the dump keep the evidence.
  (void)ShowMessageBox("Błąd integralności bufora.", "Błąd", kMbOk | kMbIconError, 0, kIdOk);
  WriteOvlLog("Wykryto błąd integralności bufora rejestratora K5", Now());
  std::function<bool(std::uint8_t)> dump;
  {
    std::lock_guard<std::mutex> l(g_dumpMutex);
    dump = DumpHook();
  }
  if (dump) (void)dump(Inst);
  (void)K5ResetBuffer(Inst);
  (void)K5WaitReadable(-1, kK5IntegrityResetWaitMs);
  out = K5BufferState{};
  std::memset(block, 0, sizeof block);
  if (!ReadBlock32(Inst, kK5CmdReadStatus, kK5StatusBuffer, block)) return false;
  take();
  return true;
}

bool K5ReadStatus(std::uint8_t Inst, std::uint8_t* Buf64) {
  Guard g(K5AccessLock());
  if (Buf64 == nullptr) return false;
  return ReadBlock32(Inst, kK5CmdReadStatus, kK5StatusLines1, Buf64) &&
         ReadBlock32(Inst, kK5CmdReadStatus, kK5StatusLines2, Buf64 + 32);
}

bool K5ReadStatusBlock(std::uint8_t Inst, std::uint8_t* Buf32) {
  Guard g(K5AccessLock());
  if (Buf32 == nullptr) return false;
  return ReadBlock32(Inst, kK5CmdReadStatus, kK5StatusModules, Buf32);
}

bool K5ReadIdentity(std::uint8_t Inst, std::uint8_t* Buf128) {
  Guard g(K5AccessLock());
  if (Buf128 == nullptr || Streaming(Inst)) return false;
  for (std::uint8_t b = 1; b <= 4; ++b) {
    if (!ReadBlock32(Inst, kK5CmdReadIdentity, b, Buf128 + 32 * (b - 1))) return false;
  }
  return true;
}

bool K5ReadIdentityBlock(std::uint8_t Inst, std::uint8_t Block, std::uint8_t* Buf32) {
  Guard g(K5AccessLock());
  if (Buf32 == nullptr || Streaming(Inst)) return false;
  return ReadBlock32(Inst, kK5CmdReadIdentity, Block, Buf32);
}

bool K5ReadEvent(std::uint8_t Inst, std::uint8_t Selector, std::uint8_t* Buf32) {
  Guard g(K5AccessLock());
  if (Buf32 == nullptr || Streaming(Inst)) return false;
  return ReadBlock32(Inst, kK5CmdReadEvent, Selector, Buf32);
}

bool K5ConfirmEvent(std::uint8_t Inst, std::uint8_t Selector) {
  Guard g(K5AccessLock());
  if (Streaming(Inst)) return false;
  return Simple(Inst, kK5CmdConfirmEvent, Selector);
}

bool K5SetBeep(std::uint8_t Inst, bool On) {
  Guard g(K5AccessLock());
  if (Streaming(Inst)) return false;
  return Simple(Inst, On ? kK5CmdBeepOn : kK5CmdBeepOff, 0);
}

bool K5ResetBuffer(std::uint8_t Inst) {
  Guard g(K5AccessLock());
  return Simple(Inst, kK5CmdResetBuffer, 0);
}

bool K5CardRescan(std::uint8_t Inst) {
  Guard g(K5AccessLock());
  return K5SendCommand(Inst, kK5CmdCardRescan, 0, 0, 0, nullptr, nullptr, 0, false, false);
}

bool K5VerifyDeviceId(std::uint8_t Inst) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(Inst);
  if (r == nullptr) return false;
  r->ModemBrk.store(false);
  if (LinkKindOf(Inst) != kLinkPcModem) return true;
  static_assert(kK5ModemPassword / kK5BlockSize == kK5ModemBlock);
  std::uint8_t image[kK5MemSize] = {};
  if (!K5ReadConfig(Inst, image, kK5ModemBlock)) return false;
  std::uint8_t stored[kK5BlockSize] = {};
  if (!K5ReadImageBlock(Inst, kK5ModemBlock, stored)) return false;
  const std::size_t at = kK5ModemPassword % kK5BlockSize;
  return std::memcmp(image + kK5ModemPassword, stored + at, 8) == 0;
}

void SetK5FlashDumpHook(std::function<bool(std::uint8_t inst)> dump) {
  std::lock_guard<std::mutex> l(g_dumpMutex);
  DumpHook() = std::move(dump);
}

void K5CloseAfterFailure(std::uint8_t inst, std::uint8_t kind, bool closeAfter) {
  switch (kind) {
    case kLinkSerial:
    case kLinkPcModem:
      if (closeAfter) K5CloseCom(inst);
      break;
    case kLinkUsb:
      if (closeAfter) K5CloseUsb(inst);
      break;
    case kLinkNetwork:
      K5TcpDisconnect(inst);
      break;
    default:
      break;
  }
}

}  // namespace orv
