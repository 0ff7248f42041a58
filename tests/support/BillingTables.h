#pragma once
// Small builders of billing tables and a billing set-up in a scratch folder, shared by the billing
// tests and benchmarks (no test framework here).
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "billing/UBillingStore.h"
#include "billing/UBillingTables.h"
#include "core/UMessage.h"
#include "core/UNetUsers.h"
#include "core/UTextSetting.h"

namespace orv::billtest {

inline TPrefiksRec Prefix(const std::string& prefix, std::uint8_t tariff, const std::string& name,
                          std::uint8_t attribute = 0, std::uint8_t minDigits = 0,
                          std::uint8_t maxDigits = 0) {
  TPrefiksRec r;
  std::memset(&r, 0, sizeof r);
  r.Prefiks.Set(prefix);
  r.Taryfa = tariff;
  r.Kierunek.Set(name);
  r.Atrybut = attribute;
  r.MinCyfr = minDigits;
  r.MaxCyfr = maxDigits;
  return r;
}

inline TClipRec Clip(const std::string& number, const std::string& name, std::uint8_t attribute) {
  TClipRec r;
  std::memset(&r, 0, sizeof r);
  r.Numer.Set(number);
  r.Nazwa.Set(name);
  r.Atrybut = attribute;
  return r;
}

inline TSwietoRec Holiday(TDateTime day, const std::string& text) {
  TSwietoRec r;
  std::memset(&r, 0, sizeof r);
  r.Data = day;
  r.Opis.Set(text);
  return r;
}

template <typename Rec>
TableFile<Rec> MakeTable(const std::string& name, std::vector<Rec> entries) {
  TableFile<Rec> t;
  std::memset(&t.Header, 0, sizeof t.Header);
  t.Header.NazwaPliku.Set(name);
  t.Entries = std::move(entries);
  return t;
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A tariff whose every day type has one period (from midnight) with the given values.
inline void SetFlatTariff(TTablicaTaryf& trf, int t, std::uint8_t algorithm, float periodSeconds,
                          float pulsePrice) {
  trf.Taryfy[t].Algorytm = algorithm;
  trf.TablicaJed[t] = pulsePrice;
  for (int d = 0; d < kDayTypeCount; ++d) trf.Taryfy[t].Okresy[d][0].OkresZal = periodSeconds;
}

// Profiles, store, text settings and message box back to their start-up state.
inline void ResetBilling() {
  std::vector<std::uint8_t> zero(kProfilesSize, 0);
  WriteProfiles(zero.data());
  ClearBillingTables();
  MutableTextSettings().special_pack_dtmf = false;
}

// Collects the message boxes the code under test shows (the calling thread is the GUI thread).
class MessageCapture : public MessageBoxUi {
 public:
  MessageCapture() : gui_(std::this_thread::get_id()) { SetMessageBoxUi(this); }
  ~MessageCapture() override { SetMessageBoxUi(nullptr); }
  bool IsGuiThread() const override { return std::this_thread::get_id() == gui_; }
  int ShowModal(const MessageBoxRequest& r) override {
    boxes.push_back(r);
    return r.defaultResult;
  }
  void Post(const MessageBoxRequest& r) override { boxes.push_back(r); }

  std::vector<MessageBoxRequest> boxes;

 private:
  std::thread::id gui_;
};

}  // namespace orv::billtest
