// Recorder records come from the recorder's buffer, and the port settings and the line table from
// files: any record with any settings must decode without a fault and leave every short string of
// the call record within its field.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/UTextSetting.h"
#include "k5/UK5Inst.h"
#include "k5/UK5Record.h"
#include "k5/URejInst.h"

using namespace orv;

namespace {

template <std::size_t N>
void CheckShort(const ShortString<N>& s) {
  if (s.len > N) std::abort();
}

void CheckRecord(const TRozRecEx& r) {
  CheckShort(r.NazwaLinii);
  CheckShort(r.NumerAbonenta);
  CheckShort(r.NumerWybrany);
  CheckShort(r.KodKonta);
  CheckShort(r.NumerDDI_MSN);
  CheckShort(r.Notatka);
}

// Takes the next n bytes of the input into out (zero when the input is used up).
struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  void Take(void* out, std::size_t n) {
    std::memset(out, 0, n);
    const std::size_t k = n < size ? n : size;
    if (k != 0) std::memcpy(out, data, k);
    data += k;
    size -= k;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::uint8_t kInst = 1;
  if (K5RejInst(kInst) == nullptr) InitK5InstanceStates();
  Reader in{data, size};
  TK5Event ev;
  in.Take(ev.B, sizeof ev.B);
  const std::uint8_t port = ev.B[5];
  std::uint8_t options[4];
  in.Take(options, sizeof options);
  TRejInst* rej = K5RejInst(kInst);
  in.Take(&rej->K5SysTime, sizeof rej->K5SysTime);
  in.Take(&rej->PCSysTime, sizeof rej->PCSysTime);
  MutableTextSettings().special_pack_dtmf = (options[0] & 1) != 0;
  (void)UpdateK5InstRec(kInst, [&](TK5InstRec& r) {
    in.Take(&r.Konfig.Port[port], sizeof(TKonfigPort));
    in.Take(r.Konfig.RBuf.Bytes + 8 * port, 8);
    r.Konfig.Centrala.Korekta = options[1];
  });
  TK5LineBlock* block = K5LineBlock(kInst);
  in.Take(&block->LastCall[port], sizeof(TRozRecEx));
  in.Take(&block->AccountCodes[options[3] & 7], sizeof(TK5AccountCode));

  TRozRecEx rec;
  K5EventToRecord(ev, rec);
  rej->BufRozSet = false;
  const int r = K5DecodeCallRecord(kInst, rec, (options[2] & 1) != 0, (options[2] & 2) != 0);
  if (r != kK5NotCallRecord && r != kK5RecordDecoded && r != kK5RecordUnusable) std::abort();
  if (r != kK5NotCallRecord) CheckRecord(rec);
  if (rej->BufRozSet) {
    TRozRecEx pushed;
    std::memcpy(&pushed, rej->BufRozRec, sizeof pushed);
    CheckRecord(pushed);
  }
  (void)K5EventTime(kInst, ev);
  MutableTextSettings().special_pack_dtmf = false;
  return 0;
}
