// The configuration image comes from the recorder and the texts of its setters from operators
// and clients: any image must read back without a fault, and any text must leave every byte
// outside its field alone.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "k5/UK5Config.h"
#include "k5/UK5Inst.h"

using namespace orv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::uint8_t kInst = 1;
  const std::size_t imageLen = size < kK5MemSize ? size : kK5MemSize;
  (void)UpdateK5InstRec(kInst, [&](TK5InstRec& r) {
    std::memset(r.Konfig.RBuf.Bytes, 0, kK5MemSize);
    if (imageLen != 0) std::memcpy(r.Konfig.RBuf.Bytes, data, imageLen);
  });
  const std::string text =
      size > imageLen
          ? std::string(reinterpret_cast<const char*>(data) + imageLen, size - imageLen)
          : std::string();

  for (int p = 0; p < 256; ++p) {
    const auto port = static_cast<std::uint8_t>(p);
    (void)K5GetPortId(kInst, port);
    (void)K5GetPortMode(kInst, port);
    (void)K5GetPortOwner(kInst, port);
  }
  (void)K5GetSmdrSpeed(kInst);
  (void)K5GetSmdrDataBits(kInst);
  (void)K5GetSmdrParity(kInst);
  (void)K5HasExtModules(kInst);
  for (std::uint8_t m = 0; m < 17; ++m) {
    (void)K5GetExtModuleId(kInst, m);
    (void)K5GetExtModuleType(kInst, m);
    (void)K5GetExtModulePorts(kInst, m);
    (void)K5GetExtModuleRunning(kInst, m);
    (void)K5GetExtModuleMapFrom(kInst, m);
  }
  (void)K5GetCardCapacity(kInst);
  (void)K5GetModemResetStr(kInst);
  (void)K5GetModemPassword(kInst);
  (void)K5GetModemCallBackNumber(kInst);
  (void)K5GetIpPbxLogin(kInst);
  (void)K5GetIpPbxPassword(kInst);
  (void)K5GetIpPbxAddress(kInst);
  (void)K5GetIpMac(kInst);
  (void)K5GetIpName(kInst);
  (void)K5GetIpAddress(kInst);

  // Texts: only their own fields may change.
  auto before = std::make_unique<TKonfig>();
  auto after = std::make_unique<TKonfig>();
  if (!ReadK5Konfig(kInst, *before)) std::abort();
  (void)K5SetPortId(kInst, 0, text);
  (void)K5SetModemDialStr(kInst, text);
  (void)K5SetModemPassword(kInst, text);
  (void)K5SetIpPbxLogin(kInst, text);
  (void)K5SetIpMac(kInst, text);
  (void)K5SetIpName(kInst, text);
  (void)K5SetIpAddress(kInst, text);
  const auto anyOffset = static_cast<std::uint16_t>(size);
  (void)K5SetIpBytes(kInst, text, anyOffset);
  if (!ReadK5Konfig(kInst, *after)) std::abort();
  struct Field {
    std::size_t off, len;
  };
  const Field changed[] = {{2, 6},     {kK5ModemDial, 16}, {kK5ModemPassword, 8},
                           {kK5IpPbxLogin, 16}, {kK5IpMac, 6}, {kK5IpName, 16},
                           {kK5IpAddress, 4}, {anyOffset, 4}};
  for (std::size_t k = 0; k < kK5MemSize; ++k) {
    bool inField = false;
    for (const Field& f : changed) inField |= k >= f.off && k < f.off + f.len;
    if (!inField && before->RBuf.Bytes[k] != after->RBuf.Bytes[k]) std::abort();
  }
  if (std::memcmp(&before->Port, &after->Port, sizeof before->Port) != 0) std::abort();
  return 0;
}
