/*
 * Talks to a recorder in single request and answer exchanges, all of which pass through
 * K5SendCommand. It builds the frame, sends it over the instance's link, checks the answer and
 * leaves the outcome in ComLastErr; the frame counters also live in TRejInst and carry over from
 * call to call. K5SendCommandRetry repeats such an exchange, and the functions below it pick the
 * command, the block and the place for the data. They hold K5AccessLock for their whole run and
 * take it again in nested calls, so that lock has to be recursive. Several refuse to run while the
 * recorder streams (Smdr is 1).
 */
#include "k5/UK5Command.h"

#include <cstring>
#include <mutex>

#include "core/ByteOrder.h"
#include "core/DateTime.h"
#include "core/UFiles.h"
#include "core/UMessage.h"
#include "core/USettingsStore.h"
#include "k5/UK5Config.h"
#include "k5/UK5Frame.h"
#include "k5/UK5Inst.h"
#include "k5/UK5Link.h"
#include "k5/URejInst.h"
#include "platform/Mutex.h"

namespace orv {

namespace {

using Guard = RecursiveLock;

// Guards the hook only, not the exchanges. The hook sits in a function so that it is built at
// first use, whatever the start order of other globals.
constinit Mutex g_dumpMutex{lock_ranks::kK5Dump};
std::function<bool(std::uint8_t)>& DumpHook() {
  static std::function<bool(std::uint8_t)> hook;
  return hook;
}

// An unknown instance counts as not streaming; the exchange that follows then fails on it.
bool Streaming(std::uint8_t inst) {
  const TRejInst* r = K5RejInst(inst);
  return r != nullptr && r->Smdr == 1;
}

// No data is expected back, but the answer frame itself still is, so a silent recorder makes this
// fail.
bool Simple(std::uint8_t inst, std::uint8_t cmd, std::uint8_t b1) {
  return K5SendCommandRetry(inst, K5CommandTries, cmd, b1, 0, 0, nullptr, nullptr, 0, false);
}

bool ReadBlock32(std::uint8_t inst, std::uint8_t cmd, std::uint8_t b1, std::uint8_t* out) {
  return K5SendCommandRetry(inst, K5CommandTries, cmd, b1, 0, 32, nullptr, out, 32, false);
}


}  // namespace

// ComLastErr is set to the error of the next step before that step runs, so each early return
// leaves the right code behind. With no such instance or link nothing is recorded at all.
bool K5SendCommand(std::uint8_t Inst, std::uint8_t Cmd, std::uint8_t B1, std::uint8_t Len,
                   std::uint8_t RLen, const std::uint8_t* Data, std::uint8_t* Reply,
                   std::size_t replyCap, bool CloseAfter, bool NoReply) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(Inst);
  TK5Link* link = K5InstanceLink(Inst);
  if (r == nullptr || link == nullptr) return false;
  // The same buffer takes the answer later, so the request is gone once ReadReply has run.
  std::uint8_t frame[kK5MaxFrame + 1] = {};
  const std::size_t frameLen = BuildK5Frame(Cmd, B1, Data, Len, r->NrSecOut, frame);
  // The number is used up even if the exchange then fails, so a repeated command goes out under a
  // new one.
  ++r->NrSecOut;

  auto fail = [&] {
    link->CloseAfterFailure(CloseAfter);
    return false;
  };
  r->ComLastErr = kK5ErrOpen;
  // True here does not mean that data came: Reply is left as the caller set it, and ComLastErr
  // stays at kK5ErrOpen.
  if (link->Source()) return true;  // the file and Lumo sources exchange no frames
  if (link->Prepare(TK5LinkUse::Exchange) != TK5Ready::Ok) return fail();

  const std::size_t expected = std::size_t{RLen} + kK5FrameOverhead;
  std::size_t received = 0;
  bool waited = false;
  // Only a link that is open carries the frame; a network module that would not connect gets
  // nothing, and its reply wait then finds none.
  if (link->IsOpen()) {
    // Drops bytes left from an earlier exchange; a late answer would otherwise be counted as part
    // of this one.
    link->Purge();
    r->ComLastErr = kK5ErrSend;
    if (link->Write(frame, frameLen) != static_cast<long>(frameLen)) return fail();
    r->ComLastErr = kK5ErrReply;
    // Only a stream may leave the reply out; the device links always wait for theirs.
    if (!(NoReply && link->Stream())) {
      received = link->ReadReply(frame, sizeof frame, expected, link->Times().ReplyMs);
      waited = true;
    }
  } else if (link->Stream()) {
    r->ComLastErr = kK5ErrReply;
    waited = !NoReply;
  }
  if (waited && received != expected) return fail();
  if (CloseAfter) link->Close();

  r->ComLastErr = kK5ErrNoReply;
  // A stream send with NoReply also ends here, since received is still 0: it returns false with
  // kK5ErrNoReply, whether the frame was written or the stream was not open.
  if (received < 2) return fail();
  TK5SeqState seq{r->NrSecIn, r->SecSync};
  const std::int32_t check = CheckK5Reply(frame, received, B1, Cmd, seq, Reply,
                                          Reply != nullptr ? replyCap : 0, nullptr);
  // Stored before the result is looked at, so a sequence error also updates the state that the
  // next reply is checked against.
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
  // Zero tries still means one. The lock is held over all attempts, so no other thread's command
  // gets in between. With CloseAfter each attempt closes the link and the next has to prepare it
  // again.
  const int attempts = Tries == 0 ? 1 : Tries;
  bool ok = false;
  for (int i = 0; i < attempts && !ok; ++i)
    ok = K5SendCommand(Inst, Cmd, B1, Len, RLen, Data, Reply, replyCap, CloseAfter, false);
  return ok;
}

bool K5ReadConfig(std::uint8_t Inst, std::uint8_t* Image, std::uint8_t Block) {
  Guard g(K5AccessLock());
  if (Image == nullptr || Streaming(Inst)) return false;
  // Even a single block lands at its own offset, so Image must have room for the full image: block
  // 2 goes to bytes 64 to 95. When all blocks are read, a failure leaves those already received in
  // place.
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

// Stops at the first block that fails. The blocks before it stay written, so the recorder may then
// hold a mix of old and new. OldImage may be null unless OnlyChanged is set.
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

bool K5BufferStateSound(ByteSpan b) {
  const std::uint32_t capacity = LoadBe32(b, kK5BufCapacity);
  const std::uint32_t first = LoadBe32(b, kK5BufFirstPos);
  const std::uint32_t second = LoadBe32(b, kK5BufSecondPos);
  // Widened to 64 bits so that the sum cannot wrap: in 32 bits, 0xFFFFFFFF free and 101 used would
  // pass for a capacity of 100. A capacity of 0 is never sound, as no position is below it.
  const std::uint64_t free = LoadBe32(b, kK5BufFree);
  const std::uint64_t used = LoadBe32(b, kK5BufUsed);
  return free + used == capacity && first < capacity && second < capacity;
}

bool K5ReadBufferState(std::uint8_t Inst, K5BufferState& out) {
  Guard g(K5AccessLock());
  out = K5BufferState{};
  if (Streaming(Inst)) return false;
  std::uint8_t block[32] = {};
  if (!ReadBlock32(Inst, kK5CmdReadStatus, kK5StatusBuffer, block)) return false;
  auto take = [&] {
    out.Capacity = LoadBe32(block, kK5BufCapacity);
    out.Free = LoadBe32(block, kK5BufFree);
    out.Used = LoadBe32(block, kK5BufUsed);
    out.SinceLast = LoadBe32(block, kK5BufSinceLast);
    out.RecorderTime = LoadBe32(block, kK5BufRecorderTime);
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
    MutexLock l(g_dumpMutex);
    // The hook is copied and then called without g_dumpMutex, so a long dump does not block
    // SetK5FlashDumpHook. It runs before the reset, while the buffer is still as it was found.
    dump = DumpHook();
  }
  if (dump) (void)dump(Inst);
  (void)K5ResetBuffer(Inst);
  (void)LinkWait(-1, kK5IntegrityResetWaitMs);
  out = K5BufferState{};
  std::memset(block, 0, sizeof block);
  // These figures are not tested for soundness again, so one call reports and resets at most once
  // and then returns what the recorder says.
  if (!ReadBlock32(Inst, kK5CmdReadStatus, kK5StatusBuffer, block)) return false;
  take();
  return true;
}

// Fills 64 bytes in two reads; if the second fails, the first half is already overwritten. There
// is no streaming check here or in K5ReadStatusBlock.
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
  // Blocks 1 to 4 go to bytes 0 to 127. Block 0 is not among them and is read with
  // K5ReadIdentityBlock.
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
  // One exchange only: a confirmation whose answer was lost may well have deleted the record, and
  // a repeat would delete the next one unread. The collector settles a failed one by its next read.
  return K5SendCommand(Inst, kK5CmdConfirmEvent, Selector, 0, 0, nullptr, nullptr, 0, false, false);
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
  const TK5Link* link = K5InstanceLink(Inst);
  // A link that does not dial has nothing to compare and passes. From here on false can mean a
  // different id or a failed read.
  if (link == nullptr || !link->Dials()) return true;
  static_assert(kK5ModemPassword / kK5BlockSize == kK5ModemBlock);
  std::uint8_t image[kK5MemSize] = {};
  if (!K5ReadConfig(Inst, image, kK5ModemBlock)) return false;
  std::uint8_t stored[kK5BlockSize] = {};
  if (!K5ReadImageBlock(Inst, kK5ModemBlock, stored)) return false;
  const std::size_t at = kK5ModemPassword % kK5BlockSize;
  // The recorder's block was read into a full image, so the absolute offset applies there; stored
  // holds one block and needs the offset within it.
  return std::memcmp(image + kK5ModemPassword, stored + at, 8) == 0;
}

// An empty function turns the dump off. A dump already running uses its own copy, so whatever the
// old hook refers to must outlive that run.
void SetK5FlashDumpHook(std::function<bool(std::uint8_t inst)> dump) {
  MutexLock l(g_dumpMutex);
  DumpHook() = std::move(dump);
}

}  // namespace orv
