#include "k5/UK5Record.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <string_view>

#include "core/ByteOrder.h"
#include "core/Paths.h"
#include "core/UConvert.h"
#include "core/UFiles.h"
#include "core/UTextSetting.h"
#include "core/UTypy.h"
#include "k5/UK5Config.h"
#include "k5/UK5Inst.h"
#include "k5/URejInst.h"
#include "platform/Mutex.h"

namespace orv {

namespace {

// Zero when the process starts; a plain array of trivial records needs no constructor.
TK5LineTable g_lineTable;

constexpr std::size_t kDialledMax = 64;
constexpr std::size_t kTransferNoteMax = 25;
constexpr std::size_t kPortPrefixMax = 8;


// A text of at most `cap` bytes; further characters are ignored.
class BoundedText {
 public:
  explicit BoundedText(std::size_t cap) : cap_(cap) {}
  void Push(char c) {
    if (len_ < cap_) buf_[len_++] = c;
  }
  std::string_view View() const { return std::string_view(buf_, len_); }

 private:
  char buf_[kDialledMax];
  std::size_t len_ = 0;
  std::size_t cap_;
};

template <std::size_t N>
bool SameShort(const ShortString<N>& a, const ShortString<N>& b) {
  return a.Raw() == b.Raw();
}

// Reads one number of the digit stream at the cursor into out.
void ReadNumber(const std::uint8_t* r, int& cursor, std::uint8_t flag, BoundedText& out) {
  if (cursor >= kK5DigitNibbles || K5GetNibble(r, cursor) == kK5NoNumber) {
    ++cursor;
    return;
  }
  const bool flagSet = (r[kK5RecFlags] & flag) != 0;
  while (cursor < kK5DigitNibbles) {
    int v = K5GetNibble(r, cursor++);
    const bool last = v > 9;
    if (last) v -= flagSet ? 5 : 10;
    out.Push(static_cast<char>(v | 0x30));
    if (last) break;
  }
}

// Adds a signed correction to a 16-bit counter. False (counter kept) when the sum would be below
// zero; a sum above the counter's range stays at its top.
bool Correct16(std::uint16_t& counter, std::int16_t corr) {
  const int sum = int{counter} + corr;
  if (sum < 0) return false;
  counter = static_cast<std::uint16_t>(sum > 0xFFFF ? 0xFFFF : sum);
  return true;
}

bool Correct64(std::int64_t& money, std::int64_t corr) {
  std::int64_t sum;
  if (__builtin_add_overflow(money, corr, &sum))
    sum = corr > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  if (sum < 0) return false;
  money = sum;
  return true;
}

TDateTime DateFormTime(const std::uint8_t* r) {
  const TK5Date d = K5DecodeDateForm(r + kK5RecTime);
  const TDateTime now = Now();
  TDateTime date;
  DateParts dp;
  dp.year = d.Year;
  dp.month = d.Month;
  dp.day = d.Day;
  if (!EncodeDateTime(dp, date)) date = std::floor(now);
  if (d.Hour > 23 || d.Minute > 59) return now;
  return date + (d.Hour * 3600 + d.Minute * 60) * kOneSecond;
}

void ApplyAccountCodes(TK5LineBlock& block, TRozRecEx& rec) {
  TK5AccountCode* codes = block.AccountCodes;
  TK5AccountCode* same = nullptr;
  for (int i = 0; i < kK5AccountCodes && same == nullptr; ++i)
    if (SameShort(codes[i].Extension, rec.NumerAbonenta)) same = &codes[i];
  if (rec.TypRozmowy == kK5TypLogoutOut) {
    if (same != nullptr) same->Code.Clear();
  } else if (rec.KodKonta.Length() == 0) {
    if (same != nullptr) rec.KodKonta.SetRaw(same->Code.Raw());
  } else if (same != nullptr) {
    same->Code.SetRaw(rec.KodKonta.Raw());
  } else {
    for (int i = 0; i < kK5AccountCodes; ++i) {
      if (codes[i].Extension.Length() == 0) {
        codes[i].Extension.SetRaw(rec.NumerAbonenta.Raw());
        codes[i].Code.SetRaw(rec.KodKonta.Raw());
        break;
      }
    }
  }
}

}  // namespace

TK5EventClass K5EventClass(std::uint8_t byte0) {
  switch (byte0 >> 5) {
    case 0: return TK5EventClass::Empty;
    case 1: return TK5EventClass::DataFrame;
    case 2: return TK5EventClass::Other;
    case 3: return TK5EventClass::SystemEvent;
    default: return TK5EventClass::CallRecord;
  }
}

TK5Date K5DecodeDateForm(const std::uint8_t* b) {
  TK5Date d;
  d.Year = 2020 + 10 * (b[0] >> 7) + ((b[0] >> 3) & 0x0F);
  d.Month = 10 * ((b[0] >> 2) & 1) + (((b[0] & 0x03) << 2) | (b[1] >> 6));
  d.Day = 10 * ((b[1] >> 4) & 0x03) + (b[1] & 0x0F);
  d.Hour = 10 * (b[2] >> 6) + ((b[2] >> 2) & 0x0F);
  d.Minute = 10 * (((b[2] & 0x03) << 1) | (b[3] >> 7)) + ((b[3] >> 3) & 0x0F);
  return d;
}

void K5EncodeDateForm(std::uint8_t* b, const TK5Date& d) {
  const int y = d.Year - 2020;
  const int yt = (y / 10) & 1, yu = y % 10 & 0x0F;
  const int mt = (d.Month / 10) & 1, mu = d.Month % 10;
  const int dt = (d.Day / 10) & 3, du = d.Day % 10;
  const int ht = (d.Hour / 10) & 3, hu = d.Hour % 10;
  const int nt = (d.Minute / 10) & 7, nu = d.Minute % 10;
  b[0] = static_cast<std::uint8_t>((yt << 7) | (yu << 3) | (mt << 2) | (mu >> 2));
  b[1] = static_cast<std::uint8_t>(((mu & 3) << 6) | (dt << 4) | du);
  b[2] = static_cast<std::uint8_t>((ht << 6) | (hu << 2) | (nt >> 1));
  b[3] = static_cast<std::uint8_t>(((nt & 1) << 7) | (nu << 3) | (b[3] & 0x07));
}

std::uint8_t K5GetNibble(const std::uint8_t* event, int k) {
  const std::uint8_t b = event[kK5RecDigits + k / 2];
  return static_cast<std::uint8_t>((k & 1) == 0 ? b >> 4 : b & 0x0F);
}

void K5SetNibble(std::uint8_t* event, int k, std::uint8_t v) {
  std::uint8_t& b = event[kK5RecDigits + k / 2];
  b = static_cast<std::uint8_t>((k & 1) == 0 ? ((b & 0x0F) | (v << 4)) : ((b & 0xF0) | (v & 0x0F)));
}

TK5LineTable& K5LineTable() { return g_lineTable; }

TK5LineBlock* K5LineBlock(std::uint8_t inst) {
  if (inst >= kK5InstCount) return nullptr;
  return &g_lineTable.Slot[inst];
}

void ClearK5LineTable() { std::memset(&g_lineTable, 0, sizeof g_lineTable); }

void K5EventToRecord(const TK5Event& event, TRozRecEx& record) {
  ClearRozRec(record);
  std::memcpy(record.RawSource, event.B, kK5EventSize);
}

TDateTime K5StampTime(std::uint32_t stamp, std::uint32_t k5SysTime, std::uint32_t pcSysTime) {
  // The recorder counter may have wrapped between the stamp and the read; a stamp after the read
  // gives a negative recorder-side age.
  const auto recorderTenths = static_cast<std::int32_t>(k5SysTime - stamp);
  const std::uint32_t pcMs = static_cast<std::uint32_t>(TickMs()) - pcSysTime;
  std::int64_t age = std::int64_t{recorderTenths} / 10 + std::int64_t{pcMs / 1000};
  if (age < 0) age = 0;
  return Now() - static_cast<double>(age) * kOneSecond;
}

TDateTime K5EventTime(std::uint8_t inst, const TK5Event& event) {
  const TRejInst* rej = K5RejInst(inst);
  const std::uint32_t k5 = rej != nullptr ? rej->K5SysTime : 0;
  const std::uint32_t pc = rej != nullptr ? rej->PCSysTime : static_cast<std::uint32_t>(TickMs());
  return K5StampTime(LoadBe32(event.B, kK5RecTime), k5, pc);
}

int K5DecodeCallRecord(std::uint8_t inst, TRozRecEx& rec, bool usePcTime, bool keepLastCall) {
  std::uint8_t r[kK5EventSize];
  std::memcpy(r, rec.RawSource, sizeof r);
  if ((r[kK5RecFlags] & kK5CallBit) == 0) return kK5NotCallRecord;
  TRejInst* rej = K5RejInst(inst);
  TK5LineBlock* block = K5LineBlock(inst);
  if (rej == nullptr || block == nullptr) return kK5RecordUnusable;
  int result = kK5RecordDecoded;
  const std::uint8_t p = r[kK5RecPort];

  // The port's settings, copied out under the table lock.
  TKonfigPort port;
  std::uint8_t korekta = 0;
  {
    MutexLock lk(K5InstTableLock());
    const TK5InstRec* ir = K5InstRecLocked(inst);
    std::memcpy(&port, &ir->Konfig.Port[p], sizeof port);
    korekta = ir->Konfig.Centrala.Korekta;
  }

  rec.TypRozmowy = K5RecordType(r);
  rec.Transfer = (r[kK5RecFlags] & kK5TransferBit) != 0 ? 1 : 0;

  if ((r[kK5RecSource] & kK5TimeStampBit) == 0) {
    rec.DataRozmowy = DateFormTime(r);
  } else if (usePcTime) {
    rec.DataRozmowy = K5StampTime(LoadBe32(r, kK5RecTime), rej->K5SysTime, rej->PCSysTime);
  }

  rec.NumerLinii = p;
  std::uint8_t owner = static_cast<std::uint8_t>((r[kK5RecSource] & kK5OwnerMask) >> kK5OwnerShift);
  rec.NumerNaglowka = static_cast<std::uint8_t>(r[kK5RecSource] & kK5HeaderMask);
  rec.LicznikDzwonkow = static_cast<std::uint8_t>(r[kK5RecRings] & kK5RingMask);
  rec.CzasTrwania = LoadBe16(r, kK5RecDuration);
  rec.LicznikTTX = LoadBe16(r, kK5RecPulses);
  rec.CenaRozmowy = LoadBe24(r, kK5RecCharge);

  // The four numbers of the digit stream.
  BoundedText ext(16), dialled(kDialledMax), account(16), ddi(16);
  BoundedText* dest[4] = {&ext, &dialled, &account, &ddi};
  int cursor = 0;
  for (int n = 0; n < 4; ++n) ReadNumber(r, cursor, kK5LastDigitFlag[n], *dest[n]);
  rec.NumerAbonenta.SetRaw(ext.View());
  rec.KodKonta.SetRaw(account.View());
  rec.NumerDDI_MSN.SetRaw(ddi.View());

  if (port.LineName.Length() != 0)
    rec.NazwaLinii.SetRaw(port.LineName.Raw());
  else
    rec.NazwaLinii.Set(K5GetPortId(inst, p));
  std::uint8_t plan = port.PortPlan;
  std::int16_t timeCorr = port.PortTimeCorr;
  std::int16_t pulseCorr = port.PortPulseCorr;
  std::int64_t chargeCorr = port.PortChargeCorr;
  std::string_view prefix = port.PortOutPrefix.Raw().substr(0, kPortPrefixMax);
  std::string_view number = dialled.View();

  if (rec.TypRozmowy == kTypOutgoing || rec.TypRozmowy == kTypNotConnected) {
    for (const TPortPrefixRule& rule : port.PortPrefixRule) {
      if (rule.Mode == 0) continue;
      const std::string_view pat = rule.Pattern.Raw();
      if (pat.empty() || pat.size() > number.size()) continue;
      bool match = true;
      for (std::size_t i = 0; i < pat.size() && match; ++i)
        match = pat[i] == '*' || pat[i] == number[i];
      if (!match) continue;
      if (rule.Mode == 1) number.remove_prefix(pat.size());
      owner = rule.Owner;
      plan = rule.Plan;
      timeCorr = rule.TimeCorr;
      pulseCorr = rule.PulseCorr;
      chargeCorr = rule.ChargeCorr;
      prefix = rule.Prefix.Raw();
      break;
    }
  }
  rec.WlascicielPortu = owner;
  rec.PlanTaryfikacji = plan;

  {
    std::uint16_t v = rec.CzasTrwania;
    if (Correct16(v, timeCorr)) rec.CzasTrwania = v; else result = kK5RecordUnusable;
    v = rec.LicznikTTX;
    if (Correct16(v, pulseCorr)) rec.LicznikTTX = v; else result = kK5RecordUnusable;
    std::int64_t m = rec.CenaRozmowy;
    if (Correct64(m, chargeCorr)) rec.CenaRozmowy = m; else result = kK5RecordUnusable;
  }
  if (rec.CenaRozmowy > 0)
    rec.RozmRozliczona = static_cast<std::uint8_t>(rec.RozmRozliczona | kRozmKeepCost);
  else
    rec.RozmRozliczona = static_cast<std::uint8_t>(rec.RozmRozliczona & ~kRozmKeepCost);

  // The number's text by type, at most 64 characters.
  std::string text;
  switch (rec.TypRozmowy) {
    case kTypOutgoing:
    case kTypNotConnected:
      text.append(prefix).append(number);
      break;
    case 4: case 5: case 6: case 7:
      text.append("Wewn:").append(number);
      break;
    case kTypIncoming:
    case kTypUnanswered:
      text.append(port.PortInPrefix.Raw()).append(number);
      break;
    case kK5TypAlarm:
      text = "{Alarm centrali}";
      rec.TypRozmowy = kTypMessage;
      break;
    case kK5TypLogin:
      text = "{  Logowanie   }";
      rec.TypRozmowy = kK5TypLoginOut;
      break;
    case kK5TypLogout:
      text = "{ Wylogowanie  }";
      rec.TypRozmowy = kK5TypLogoutOut;
      break;
    default:
      text.append(number);
      break;
  }
  if (text.size() > kDialledMax) text.resize(kDialledMax);

  // The exchange reports the end of the call.
  if ((korekta & kKorektaEndToStart) != 0) rec.DataRozmowy -= rec.CzasTrwania * kOneSecond;

  if ((korekta & kKorektaRepeatAccountCode) != 0) ApplyAccountCodes(*block, rec);

  if (rec.NumerAbonenta.Length() == 0) {
    if (port.PortExtension.Length() != 0)
      rec.NumerAbonenta.SetRaw(port.PortExtension.Raw());
    else
      rec.NumerAbonenta.SetRaw("NN" + std::to_string(p));
  }

  const bool packed = SpecialPackDtmf();
  if (packed)
    rec.NumerWybrany.SetRaw(NumberToBCD(text));
  else
    rec.NumerWybrany.SetRaw(text);

  if (keepLastCall && rec.TypRozmowy < 8 && result == kK5RecordDecoded) block->LastCall[p] = rec;

  if (rec.TypRozmowy == kK5TypTransfer) {
    TRozRecEx& last = block->LastCall[p];
    if (!keepLastCall || last.TypRozmowy == 255) return kK5RecordUnusable;
    // The line table comes from a file: its strings are copied by their (clamped) contents.
    rec.Transfer = 1;
    rec.NumerDDI_MSN.SetRaw(last.NumerDDI_MSN.Raw());
    rec.TypRozmowy = last.TypRozmowy;
    rec.NumerWybrany.SetRaw(last.NumerWybrany.Raw());
    std::string note = "Z numeru ";
    note.append(last.NumerAbonenta.Raw());
    if (note.size() > kTransferNoteMax) note.resize(kTransferNoteMax);
    rec.Notatka.SetRaw(note);

    TRozRecEx end = rec;
    end.Notatka.Set("Koniec przełączonej rozmowy");
    std::memset(end.RawSource, 0, sizeof end.RawSource);
    if (!packed) {
      std::string joined(rec.NumerWybrany.Raw());
      joined.append("=>").append(rec.NumerAbonenta.Raw());
      end.NumerWybrany.SetRaw(joined);
    }
    end.NumerAbonenta.SetRaw(last.NumerAbonenta.Raw());
    end.TypRozmowy = kTypOther;
    std::memcpy(rej->BufRozRec, &end, sizeof end);
    rej->BufRozSet = true;

    last.NumerAbonenta.SetRaw(rec.NumerAbonenta.Raw());
    result = kK5RecordDecoded;
  }
  return result;
}

bool K5StoreDataFrame(std::uint8_t inst, const TK5Event& event, TRozRecEx& record,
                      const std::string& fileName) {
  ClearRozRec(record);
  if (K5EventClass(event.B[0]) != TK5EventClass::DataFrame) return false;
  const std::size_t n = event.B[0] & kK5ClassValueMask;
  if (n == 0) return false;
  const TRejInst* rej = K5RejInst(inst);
  if (rej != nullptr && (rej->Smdr == 2 || rej->Smdr == 3))
    (void)AppendK5SmdrData(inst, event.B + 1, n);
  const std::string path = IncludeTrailingSlash(GetDataFolder()) + fileName;
  if (std::FILE* f = std::fopen(path.c_str(), "ab")) {
    (void)std::fwrite(event.B + 1, 1, n, f);
    std::fclose(f);
  }
  return true;
}

std::string K5SystemEventText(std::uint8_t code) {
  switch (code) {
    case 1: return "Odłączenie centrali od rejestratora K5";
    case 2: return "Podłączenie centrali do rejestratora K5";
    case 3: return "Przepełnienie bufora w rejestratorze K5";
    case 4: return "Brak rejestracji w ustawionym okresie";
    default: return {};
  }
}

void K5SystemEvent(std::uint8_t inst, const TK5Event& event, TRozRecEx& record) {
  ClearRozRec(record);
  if (K5EventClass(event.B[0]) != TK5EventClass::SystemEvent) return;
  const std::string text = K5SystemEventText(event.B[0] & kK5ClassValueMask);
  if (text.empty()) return;
  WriteOvlLog(text, K5EventTime(inst, event));
}

char K5InstanceLetter(std::uint8_t inst) {
  static constexpr char kLetters[] = "N12345678";
  return inst < 9 ? kLetters[inst] : 'N';
}

}  // namespace orv
