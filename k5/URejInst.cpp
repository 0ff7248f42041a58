#include "k5/URejInst.h"

#include <algorithm>
#include <cstring>

#include "k5/UK5Inst.h"
#include "platform/Mutex.h"

namespace orv {

namespace {

// Built by the start-up and freed by the shut-down; a plain pointer needs no constructor.
TRejInst* g_rejInst = nullptr;

}  // namespace

void InitK5InstanceStates() {
  FreeK5InstanceStates();
  g_rejInst = new TRejInst[kK5InstCount];
  for (std::uint8_t i = 0; i < kK5InstCount; ++i) {
    TRejInst& r = g_rejInst[i];
    r.hK5ComPort = kInvalidHandle;
    r.hK5USBPort = kInvalidHandle;
    r.ModemDir = true;
    r.SmdrFile = -1;
    r.K5AT_SD_MMC_Sect = kK5AtFirstSector;
    r.K5AT_File = -1;
  }
}

void FreeK5InstanceStates() {
  delete[] g_rejInst;
  g_rejInst = nullptr;
}

TRejInst* K5RejInst(std::uint8_t inst) {
  if (g_rejInst == nullptr || inst >= kK5InstCount) return nullptr;
  return &g_rejInst[inst];
}

std::string GetK5BufRS232(std::uint8_t inst) {
  TRejInst* r = K5RejInst(inst);
  if (r == nullptr) return {};
  MutexLock lk(r->BufLock);
  return r->BufRS232;
}

bool SetK5BufRS232(std::uint8_t inst, const std::string& text) {
  TRejInst* r = K5RejInst(inst);
  if (r == nullptr) return false;
  MutexLock lk(r->BufLock);
  r->BufRS232 = text;
  return true;
}

bool AppendK5BufRS232(std::uint8_t inst, const std::string& text) {
  TRejInst* r = K5RejInst(inst);
  if (r == nullptr) return false;
  MutexLock lk(r->BufLock);
  r->BufRS232 += text;
  return true;
}

std::size_t AppendK5SmdrData(std::uint8_t inst, const std::uint8_t* data, std::size_t len) {
  TRejInst* r = K5RejInst(inst);
  if (r == nullptr || data == nullptr) return 0;
  MutexLock lk(r->BufLock);
  const std::size_t have = std::min<std::size_t>(r->SmdrCnt, kSmdrDataSize);
  const std::size_t n = std::min(len, kSmdrDataSize - have);
  std::memcpy(r->SmdrData + have, data, n);
  r->SmdrCnt = static_cast<std::uint16_t>(have + n);
  return n;
}

std::size_t TakeK5SmdrData(std::uint8_t inst, std::uint8_t* out, std::size_t cap) {
  TRejInst* r = K5RejInst(inst);
  if (r == nullptr || out == nullptr) return 0;
  MutexLock lk(r->BufLock);
  const std::size_t have = std::min<std::size_t>(r->SmdrCnt, kSmdrDataSize);
  const std::size_t n = std::min(have, cap);
  std::memcpy(out, r->SmdrData, n);
  std::memmove(r->SmdrData, r->SmdrData + n, have - n);
  r->SmdrCnt = static_cast<std::uint16_t>(have - n);
  return n;
}

std::uint16_t GetK5SmdrCnt(std::uint8_t inst) {
  TRejInst* r = K5RejInst(inst);
  if (r == nullptr) return 0;
  MutexLock lk(r->BufLock);
  return r->SmdrCnt;
}

}  // namespace orv
