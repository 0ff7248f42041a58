#include "k6/dsp/CallerId.h"

#include <gtest/gtest.h>
#include <spandsp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/DspSignals.h"
#include "k6/dsp/CpuDispatch.h"
#include "k6/dsp/G711.h"

namespace orv {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ToALaw(const std::vector<std::int16_t>& s) {
  Bytes b(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) b[i] = LinearToALaw(s[i]);
  return b;
}

// A V.23 FSK line signal of our own, for messages spandsp would correct (it fixes lengths and
// checksums): phase-continuous 1,300/2,100 Hz at 1,200 baud, 8N1, after seizure and mark bits.
class FskModulator {
 public:
  explicit FskModulator(double amplitude = 6000) : amp_(amplitude) {}
  void Silence(int n) { out_.insert(out_.end(), n, 0); }
  void Bit(int b) {
    ++bits_;
    const int end = static_cast<int>(bits_ * 8000 / 1200);
    while (sample_ < end) {
      phase_ += 2 * orv::test::kPi * (b ? 1300.0 : 2100.0) / 8000.0;
      out_.push_back(orv::test::Clip16(amp_ * std::sin(phase_)));
      ++sample_;
    }
  }
  void Marks(int n) {
    for (int i = 0; i < n; ++i) Bit(1);
  }
  void Byte(std::uint8_t v) {
    Bit(0);
    for (int i = 0; i < 8; ++i) Bit((v >> i) & 1);
    Bit(1);
  }
  void Bytes_(const Bytes& v) {
    for (auto b : v) Byte(b);
  }
  // Seizure (30 bytes of 0x55), 180 mark bits, the message, some marks.
  void Message(const Bytes& msg) {
    for (int i = 0; i < 30; ++i) Byte(0x55);
    Marks(180);
    Bytes_(msg);
    Marks(20);
  }
  Bytes ALaw() const { return ToALaw(out_); }

 private:
  double amp_;
  std::vector<std::int16_t> out_;
  long long bits_ = 0;
  long long sample_ = 0;
  double phase_ = 0;
};

// type, length, data, checksum: (sum of all bytes + checksum) mod 256 = 0 unless told otherwise.
Bytes Msg(std::uint8_t type, const Bytes& data, int checksumDelta = 0) {
  Bytes m{type, static_cast<std::uint8_t>(data.size())};
  m.insert(m.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (auto b : m) sum += b;
  m.push_back(static_cast<std::uint8_t>((256 - sum % 256 + checksumDelta) % 256));
  return m;
}

Bytes Param(std::uint8_t type, const std::string& body) {
  Bytes p(body.size() + 2);
  p[0] = type;
  p[1] = static_cast<std::uint8_t>(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) p[i + 2] = static_cast<std::uint8_t>(body[i]);
  return p;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct Outcome {
  int result = 0;  // the first non-zero result, or 0
  int calls = 0;   // feeds made until then
  std::string number;
  std::string name;
};

// Feeds the audio in blocks, as the audio path does, until the first non-zero result.
Outcome Decode(const Bytes& audio, int block = 256, TCallerIdState* keep = nullptr) {
  auto owned = std::make_unique<TCallerIdState>();
  TCallerIdState& st = keep ? *keep : *owned;
  if (!keep) CallerIdInit(st);
  Outcome o;
  for (std::size_t i = 0; i < audio.size(); i += block) {
    const auto n = std::min<std::size_t>(block, audio.size() - i);
    ++o.calls;
    o.result = CallerIdFeed(st, audio.data() + i, static_cast<std::ptrdiff_t>(n));
    if (o.result != 0) break;
  }
  o.number = std::string(st.Number.View());
  o.name = std::string(st.Name.View());
  return o;
}

TEST(CallerId, MessageCases) {
  const struct {
    const char* name;
    Bytes msg;
    int result;
    const char* number;
    const char* nameText;
  } cases[] = {
      {"number 1234567", Msg(0x80, Param(2, "1234567")), 1, "1234567", ""},
      {"number and name",
       Msg(0x80, Cat({Param(1, "12241530"), Param(2, "48221234567"), Param(7, "KOWALSKI JAN")})), 1,
       "48221234567", "KOWALSKI JAN"},
      {"reason for absence of the number", Msg(0x80, Param(4, "P")), 1, "P", ""},
      {"absence of the name", Msg(0x80, Cat({Param(2, "600100200"), Param(8, "O")})), 1,
       "600100200", "O"},
      {"later parameter replaces the earlier", Msg(0x80, Cat({Param(2, "111"), Param(3, "222")})),
       1, "222", ""},
      {"message waiting", Msg(0x82, Cat({Param(11, "\xff"), Param(2, "555")})), 1, "555", ""},
      {"type 0x04 is accepted without fields", Msg(0x04, Bytes{'0', '1', '2'}), 1, "", ""},
      {"type 0x06 is accepted without fields", Msg(0x06, Bytes{'9'}), 1, "", ""},
      {"number cut to 32", Msg(0x80, Param(2, std::string(40, '7'))), 1,
       "77777777777777777777777777777777", ""},
      {"parameter longer than the data", Msg(0x80, Bytes{2, 9, '1', '2'}), 1, "12", ""},
      {"wrong checksum", Msg(0x80, Param(2, "1234567"), 1), 0, "", ""},
      {"unknown type", Msg(0x81, Param(2, "1234567")), 0, "", ""},
  };
  for (const auto& c : cases) {
    FskModulator m;
    m.Silence(800);
    m.Message(c.msg);
    m.Silence(2000);
    const Outcome o = Decode(m.ALaw());
    EXPECT_EQ(o.result, c.result) << c.name;
    if (c.result == 1) {
      EXPECT_EQ(o.number, c.number) << c.name;
      EXPECT_EQ(o.name, c.nameText) << c.name;
    }
  }
}

// A checksum of 0 is valid when the other bytes sum to a multiple of 256.
TEST(CallerId, ZeroChecksum) {
  // A number parameter followed by one filler byte chosen so the bytes sum to 0 mod 256.
  Bytes data = Cat({Param(2, "123")});
  data.push_back(0);
  unsigned sum = 0x80 + static_cast<unsigned>(data.size());
  for (auto b : data) sum += b;
  data.back() = static_cast<std::uint8_t>((256 - sum % 256) % 256);
  Bytes msg = Msg(0x80, data);
  ASSERT_EQ(msg.back(), 0);
  FskModulator m;
  m.Message(msg);
  m.Silence(1000);
  const Outcome o = Decode(m.ALaw());
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.number, "123");
}

TEST(CallerId, WrongChecksumThenLaterMessagesAreDecoded) {
  FskModulator m;
  m.Message(Msg(0x80, Param(2, "1234567"), 5));
  m.Silence(1600);
  m.Message(Msg(0x80, Param(2, "7654321")));
  m.Silence(1600);
  const Bytes audio = m.ALaw();
  auto st = std::make_unique<TCallerIdState>();
  CallerIdInit(*st);
  // up to the end of the first message: nothing
  const Outcome first = Decode(Bytes(audio.begin(), audio.begin() + 8000), 256, st.get());
  EXPECT_EQ(first.result, 0);
  const Outcome second = Decode(Bytes(audio.begin() + 8000, audio.end()), 256, st.get());
  EXPECT_EQ(second.result, 1);
  EXPECT_EQ(second.number, "7654321");
}

// A data length of 0 never completes: the data fills the 128-byte buffer and every further
// character is an overflow.
TEST(CallerId, ZeroLengthMessageOverflows) {
  FskModulator m;
  m.Message(Bytes{0x80, 0x00});
  for (int i = 0; i < 140; ++i) m.Byte(static_cast<std::uint8_t>('0' + i % 10));
  m.Silence(400);
  auto st = std::make_unique<TCallerIdState>();
  CallerIdInit(*st);
  const Outcome o = Decode(m.ALaw(), 256, st.get());
  EXPECT_EQ(o.result, kCallerIdOverflow);
  EXPECT_EQ(st->DataCount, kCallerIdDataBytes);
  EXPECT_EQ(o.number, "");
}

// The audio path may hand over up to 4,096 bytes at once; the decoder takes them in 256-byte
// slices with the same result as blocks of 256.
TEST(CallerId, LargeBlocksDecodeLikeSmallOnes) {
  FskModulator m;
  m.Silence(300);
  m.Message(Msg(0x80, Cat({Param(2, "221234567"), Param(7, "NOWAK")})));
  m.Silence(4000);
  const Bytes audio = m.ALaw();
  for (int block : {80, 160, 256, 300, 1000, 4096, static_cast<int>(audio.size())}) {
    const Outcome o = Decode(audio, block);
    EXPECT_EQ(o.result, 1) << "blocks of " << block;
    EXPECT_EQ(o.number, "221234567") << "blocks of " << block;
    EXPECT_EQ(o.name, "NOWAK") << "blocks of " << block;
  }
}

TEST(CallerId, RefusedInput) {
  auto st = std::make_unique<TCallerIdState>();
  CallerIdInit(*st);
  EXPECT_EQ(CallerIdFeed(*st, nullptr, -1), kCallerIdRefused);
  EXPECT_EQ(CallerIdFeed(*st, nullptr, 5), kCallerIdRefused);
  EXPECT_EQ(CallerIdFeed(*st, nullptr, 0), kCallerIdMore);
  const Bytes quiet(300, 0xD5);
  EXPECT_EQ(CallerIdFeed(*st, quiet.data(), 300), kCallerIdMore);  // taken, in two slices
  EXPECT_LT(st->CarryCount, kCallerIdMinSamples);
}

// spandsp's ETSI caller-ID transmitter (V.23 FSK, CLIP): the same number and name.
TEST(CallerId, DecodesSpandspClip) {
  const struct {
    const char* name;
    const char* number;
    const char* caller;
    int level;  // dBm0 of the transmitter, by scaling its output
  } cases[] = {
      {"number and name", "0123456789", "Kowalski", 0},
      {"quiet line", "48601234567", "ABC", -20},
      {"long name", "12", "Przedsiebiorstwo Uslug", 0},
  };
  for (const auto& c : cases) {
    adsi_tx_state_t* tx = adsi_tx_init(nullptr, ADSI_STANDARD_CLIP);
    std::uint8_t msg[256];
    int len = adsi_add_field(tx, msg, -1, CLIP_MDMF_CALLERID, nullptr, 0);
    len = adsi_add_field(tx, msg, len, CLIP_DATETIME,
                         reinterpret_cast<const std::uint8_t*>("12171530"), 8);
    len = adsi_add_field(tx, msg, len, CLIP_CALLER_NUMBER,
                         reinterpret_cast<const std::uint8_t*>(c.number),
                         static_cast<int>(std::strlen(c.number)));
    len = adsi_add_field(tx, msg, len, CLIP_CALLER_NAME,
                         reinterpret_cast<const std::uint8_t*>(c.caller),
                         static_cast<int>(std::strlen(c.caller)));
    ASSERT_GT(adsi_tx_put_message(tx, msg, len), 0) << c.name;
    std::vector<std::int16_t> s(1200, 0);
    std::int16_t buf[160];
    int n;
    while ((n = adsi_tx(tx, buf, 160)) > 0) s.insert(s.end(), buf, buf + n);
    adsi_tx_free(tx);
    s.insert(s.end(), 4000, 0);
    const double gain = std::pow(10.0, c.level / 20.0);
    for (auto& x : s) x = orv::test::Clip16(x * gain);
    const Outcome o = Decode(ToALaw(s), 256);
    EXPECT_EQ(o.result, 1) << c.name;
    EXPECT_EQ(o.number, c.number) << c.name;
    EXPECT_EQ(o.name, c.caller) << c.name;
  }
}

TEST(CallerId, NoiseAndSilenceGiveNothing) {
  const Outcome silence = Decode(Bytes(48000, 0xD5));
  EXPECT_EQ(silence.result, 0);
  const Outcome noise = Decode(ToALaw(orv::test::Noise(48000, 8000, 3)));
  EXPECT_EQ(noise.result, 0);
}

// The demodulator's three filters as written down, in integer arithmetic, apart from the
// product's code: y[n] = v[n] - 3 v[n-2] + 3 v[n-4] - v[n-6] + sum of y[n-7+i] c_i / 256 with
// v[n] = x c_0 / 256, held within 2^18; u = ((mark^2 - space^2) / 65,536) x 3; the low-pass output
// the binomial sum of u plus sum of out[n-7+i] L_i / 1,024. Index k of each history is n - 1 - k.
class ReferenceFilters {
 public:
  void Step(std::int16_t x) {
    static constexpr std::int64_t kMark[7] = {25, -14, 98, -278, 472, -636, 591};
    static constexpr std::int64_t kSpace[7] = {25, -14, -15, -112, -50, -159, -89};
    static constexpr std::int64_t kLow[7] = {0, -8, 87, -418, 1142, -1922, 1937};
    static constexpr std::int64_t kBinomial[7] = {1, 6, 15, 20, 15, 6, 1};
    const std::int64_t v = x * kMark[0] / 256;
    const std::int64_t numerator = v - 3 * v_[1] + 3 * v_[3] - v_[5];
    std::int64_t m = numerator, sp = numerator;
    for (int i = 1; i <= 6; ++i) {
      m += mark_[6 - i] * kMark[i] / 256;
      sp += space_[6 - i] * kSpace[i] / 256;
    }
    m = std::clamp<std::int64_t>(m, -(1 << 18), 1 << 18);
    sp = std::clamp<std::int64_t>(sp, -(1 << 18), 1 << 18);
    const std::int64_t u = std::clamp<std::int64_t>((m * m - sp * sp) / 65536 * 3, INT32_MIN, INT32_MAX);
    std::int64_t out = kBinomial[0] * u;
    for (int k = 1; k <= 6; ++k) out += kBinomial[k] * u_[k - 1];
    for (int i = 1; i <= 6; ++i) out += low_[6 - i] * kLow[i] / 1024;
    out = std::clamp<std::int64_t>(out, INT32_MIN, INT32_MAX);
    Push(v_, v);
    Push(mark_, m);
    Push(space_, sp);
    Push(u_, u);
    Push(low_, out);
  }
  // Low-pass outputs from before, newest first (the state's plain memory may hold any).
  void SetLowPassHistory(const std::int64_t (&h)[6]) { std::copy(h, h + 6, low_); }
  // The six newest values of each filter output in the state's rings agree with ours.
  std::string Compare(const TCallerIdState& s) const {
    const struct {
      const char* name;
      const std::int32_t* ring;
      const std::int64_t* ours;
    } rows[] = {{"mark", s.Mark.out, mark_}, {"space", s.Space.out, space_},
                {"low-pass", s.LowPass.out, low_}};
    for (const auto& r : rows)
      for (int k = 0; k < 6; ++k)
        if (r.ring[(s.RingIndex - k) & 7] != r.ours[k])
          return std::string(r.name) + " n-" + std::to_string(k + 1) + ": " +
                 std::to_string(r.ring[(s.RingIndex - k) & 7]) + " instead of " +
                 std::to_string(r.ours[k]);
    return {};
  }

 private:
  static void Push(std::int64_t* h, std::int64_t value) {
    for (int k = 5; k > 0; --k) h[k] = h[k - 1];
    h[0] = value;
  }
  std::int64_t v_[6] = {}, mark_[6] = {}, space_[6] = {}, u_[6] = {}, low_[6] = {};
};

// Holds the dispatch to the plain builds, or lets it choose, for the life of the object.
class PathChoice {
 public:
  explicit PathChoice(bool plain) : was_(dsp::PlainPathForced().load()) {
    dsp::ForcePlainPath(plain);
  }
  ~PathChoice() { dsp::ForcePlainPath(was_); }
  PathChoice(const PathChoice&) = delete;
  PathChoice& operator=(const PathChoice&) = delete;

 private:
  bool was_;
};

// Every filter output of the demodulator, on both builds, against the written-down filters, on
// signals from quiet to full scale (where the limits act); both builds leave the same state.
TEST(CallerId, FilterOutputsMatchTheReferenceOnBothPaths) {
  std::vector<std::pair<std::string, std::vector<std::int16_t>>> signals;
  signals.push_back({"FSK message", [] {
                       FskModulator m;
                       m.Silence(300);
                       m.Message(Msg(0x80, Cat({Param(2, "0123456789"), Param(7, "Nowak")})));
                       std::vector<std::int16_t> v;
                       for (auto b : m.ALaw()) v.push_back(ALawToLinearItu(b));
                       return v;
                     }()});
  signals.push_back({"full-scale noise", orv::test::Noise(16000, 32767, 5)});
  signals.push_back({"full-scale square", [] {
                       std::vector<std::int16_t> v(16000);
                       for (std::size_t i = 0; i < v.size(); ++i) v[i] = (i / 3) % 2 ? 32767 : -32768;
                       return v;
                     }()});
  signals.push_back({"quiet tones", orv::test::TwoTones(16000, 1300, 40, 2100, 30)});
  for (const auto& [name, samples] : signals) {
    std::vector<std::unique_ptr<TCallerIdState>> states;
    for (bool plain : {true, false}) {
      PathChoice path(plain);
      auto st = std::make_unique<TCallerIdState>();
      CallerIdInit(*st);
      ReferenceFilters ref;
      const std::int16_t* p = samples.data();
      int avail = static_cast<int>(samples.size());
      while (avail > 0) {
        const std::int16_t* before = p;
        int ch = 0;
        (void)FskDemodulate(*st, p, avail, ch);
        if (p == before) break;
        for (const std::int16_t* q = before; q < p; ++q) ref.Step(*q);
        ASSERT_EQ(ref.Compare(*st), "") << name << (plain ? ", plain" : ", dispatched")
                                        << ", after sample " << p - samples.data();
      }
      states.push_back(std::move(st));
    }
    EXPECT_EQ(std::memcmp(states[0].get(), states[1].get(), sizeof(TCallerIdState)), 0) << name;
  }
}

// Low-pass outputs far beyond any signal's (the state is plain memory) take the filter's 64-bit
// sum and its limit, and the outputs after them come back to the 32-bit sum; the demodulator
// agrees with the reference throughout, on both builds, from histories on either side of the
// bound where the 32-bit sum stops being exact.
TEST(CallerId, LargeLowPassHistoriesMatchTheReference) {
  constexpr std::int64_t kBound = std::int64_t{1} << 27;
  const struct {
    const char* name;
    std::int64_t history[6];  // newest first
  } cases[] = {
      {"just below the bound", {kBound - 1, -(kBound - 1), kBound - 1, kBound - 1, -(kBound - 1), kBound - 1}},
      {"at the bound", {kBound, 0, 0, 0, 0, 0}},
      {"the oldest at the bound", {0, 0, 0, 0, 0, -kBound}},
      {"near the 32-bit limits", {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX}},
      {"large and alternating", {1 << 30, -(1 << 30), 1 << 30, -(1 << 30), 1 << 30, -(1 << 30)}},
  };
  FskModulator m;
  m.Silence(40);
  m.Message(Msg(0x80, Cat({Param(2, "0123456789")})));
  std::vector<std::int16_t> samples;
  for (auto b : m.ALaw()) samples.push_back(ALawToLinearItu(b));
  samples.resize(600);
  for (const auto& c : cases) {
    std::vector<std::unique_ptr<TCallerIdState>> states;
    for (bool plain : {true, false}) {
      PathChoice path(plain);
      auto st = std::make_unique<TCallerIdState>();
      CallerIdInit(*st);
      for (int k = 0; k < 6; ++k) {
        const int at = (st->RingIndex - k) & 7;
        st->LowPass.out[at] = st->LowPass.out[at + 8] = static_cast<std::int32_t>(c.history[k]);
      }
      ReferenceFilters ref;
      ref.SetLowPassHistory(c.history);
      const std::int16_t* p = samples.data();
      int avail = static_cast<int>(samples.size());
      while (avail > 0) {
        const std::int16_t* before = p;
        int ch = 0;
        (void)FskDemodulate(*st, p, avail, ch);
        if (p == before) break;
        for (const std::int16_t* q = before; q < p; ++q) ref.Step(*q);
        ASSERT_EQ(ref.Compare(*st), "") << c.name << (plain ? ", plain" : ", dispatched")
                                        << ", after sample " << p - samples.data();
      }
      EXPECT_GT(p - samples.data(), 500) << c.name;
      states.push_back(std::move(st));
    }
    EXPECT_EQ(std::memcmp(states[0].get(), states[1].get(), sizeof(TCallerIdState)), 0) << c.name;
  }
}

}  // namespace
}  // namespace orv
