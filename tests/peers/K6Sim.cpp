/*
 * Plays the device end of a serial link over a pseudo-terminal. Start launches a serving thread
 * that reads bytes from the master side, has the reader cut them into commands, answers those,
 * then generates the audio that has fallen due. Replies, events and audio meet in one pending
 * queue, which only the serving thread writes out, so test threads can raise events while it runs.
 * The mutex m_ guards the queue, the command log, the sources and the blocks. It is not recursive,
 * so nothing that ends in Send may be called with m_ held.
 */
#include "tests/peers/K6Sim.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>

namespace orv::peers {

std::uint64_t K6SimNowMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

namespace {

std::uint64_t RealMs() { return K6SimNowMs(); }

// Counts up to 254 take one byte; 255 is the marker for the long form. So 254 gives FE, 255 gives
// FF 00 FF and 300 gives FF 01 2C. The count must fit in 16 bits.
void PutCount(std::vector<std::uint8_t>& out, std::size_t n) {
  if (n < 255) {
    out.push_back(static_cast<std::uint8_t>(n));
  } else {
    out.push_back(255);
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    out.push_back(static_cast<std::uint8_t>(n));
  }
}

// Reads a count at p (one byte, or 255 and two bytes); 0 when the bytes are not all there yet.
std::size_t GetCount(const std::uint8_t* p, std::size_t avail, std::size_t& n) {
  if (avail < 1) return 0;
  if (p[0] != 255) {
    n = p[0];
    return 1;
  }
  if (avail < 3) return 0;
  n = std::size_t(p[1]) << 8 | p[2];
  return 3;
}

// Opens each frame and envelope. Audio bytes must avoid it because a playback frame has no count,
// while counted data may contain it, since readers step over that by length.
constexpr std::uint8_t kStart = 0xD5;
constexpr int kSystemStream = 5;
constexpr int kSystemReplyStream = 7;

}  // namespace

// Takes the top 13 bits, finds the segment and packs segment and 4-bit step. For sample 1000, pcm
// is 125, which lies in segment 2; the step is (125 >> 2) & 15 = 15, so v is 0x2F, and 0x2F ^ 0xD5
// gives 0xFA.
std::uint8_t K6SimALaw(std::int16_t sample) {
  static constexpr int kSegEnd[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
  int pcm = sample >> 3;
  int mask;
  if (pcm >= 0) {
    mask = 0xD5;
  } else {
    mask = 0x55;
    // The extra -1 mirrors negative values onto 0 to 4095: sample -1 becomes 0 and -32,768 becomes
    // 4095, the end of the last segment.
    pcm = -pcm - 1;
  }
  int seg = 0;
  while (seg < 8 && pcm > kSegEnd[seg]) ++seg;
  std::uint8_t a;
  if (seg >= 8) {
    a = static_cast<std::uint8_t>(0x7F ^ mask);
  } else {
    int v = seg << 4;
    // Segments 0 and 1 share the same step size, hence the same shift by one.
    v |= seg < 2 ? (pcm >> 1) & 0x0F : (pcm >> seg) & 0x0F;
    a = static_cast<std::uint8_t>(v ^ mask);
  }
  // Samples 0 to 15 would all give 0xD5; they take the smallest negative code instead, an
  // inaudible change.
  return a == kStart ? 0x55 : a;  // 0xD5 would start a frame
}

namespace {

std::array<std::uint8_t, 5> CommandProtocols(const K6SimOptions& o) {
  std::array<std::uint8_t, 5> p{};
  for (std::size_t s = 0; s < p.size(); ++s) p[s] = o.cards[s].cmdProt;
  return p;
}

}  // namespace

// The reader is built from opt_, not from options, which has been moved from by then. This relies
// on opt_ being declared before reader_ in the class, as members are initialised in that order.
K6Sim::K6Sim(K6SimOptions options) : opt_(std::move(options)), reader_(CommandProtocols(opt_)) {
  for (auto& b : blocks_) b.assign(2048, 0);
  // Blocks 1 to 3 get distinct patterns, so a read of the wrong block shows: they begin with 37,
  // 74 and 111, and each next byte is 7 higher, modulo 256.
  for (int b = 1; b < 4; ++b)
    for (int i = 0; i < 2048; ++i) blocks_[b][i] = static_cast<std::uint8_t>(b * 37 + i * 7);
  std::vector<std::uint8_t>& block0 = blocks_[0];
  block0[256] = opt_.voipCount;
  block0[258] = opt_.voipFirst;
  for (int i = 0; i < 5; ++i) {
    const auto& c = opt_.cards[i];
    // One 16-byte entry per slot: slot 0 is at 304, slot 4 at 368. The bytes not set here stay 0.
    std::uint8_t* e = &block0[304 + 16 * i];
    e[0] = c.kind;
    e[1] = c.replyProt;
    e[2] = c.cmdProt;
    e[3] = c.first;
    e[4] = c.count;
  }
}

std::vector<std::uint8_t> K6Sim::ConfigBlock(int block) const {
  std::lock_guard l(m_);
  return blocks_[block & 3];
}

// Bypasses the unlock that a write over the link needs. Shorter input is padded with zeros and
// longer input is cut to 2048 bytes. Changing block 0 alters only what is read back; the channel
// layout in use stays that of opt_.
void K6Sim::SetConfigBlock(int block, const std::vector<std::uint8_t>& bytes) {
  std::lock_guard l(m_);
  blocks_[block & 3] = bytes;
  blocks_[block & 3].resize(2048);
}

// Goes out on the system's stream, not the card's, with the slot in the channel byte.
void K6Sim::CardBusy(std::uint8_t slot, bool busy) { Reply(kSystemReplyStream, busy ? 0xD6 : 0xD7, slot); }

K6Sim::~K6Sim() {
  Stop();
  if (slave_ >= 0) ::close(slave_);
}

// A second call while running changes nothing. After a Stop it opens a new terminal, so DevicePath
// must be read again.
bool K6Sim::Start() {
  if (master_ >= 0) return true;
  if (slave_ >= 0) ::close(slave_);
  slave_ = -1;
  // Raw settings are applied from the open on, so that the terminal layer neither echoes nor
  // translates bytes of the binary stream.
  termios raw{};
  ::cfmakeraw(&raw);
  ::cfsetispeed(&raw, B921600);
  ::cfsetospeed(&raw, B921600);
  char name[256] = {};
  if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) return false;
  path_ = name;
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Stop leaves this flag set, so it must be cleared before the thread starts, or Serve would
  // return at once.
  stop_ = false;
  audioStartMs_ = RealMs() + opt_.startDelayMs;
  audioSamplesDone_ = 0;
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void K6Sim::Stop() {
  stop_ = true;
  // The thread must have ended before the master is closed, because Serve polls, reads and writes
  // that descriptor. The joinable test lets Stop run twice or without a Start.
  if (thread_.joinable()) thread_.join();
  if (master_ >= 0) ::close(master_);
  master_ = -1;
  // The slave side stays open until the next start or the end: while it is, the terminal's
  // number cannot go to a pseudo-terminal another test makes, so a link that reopens this
  // device finds nothing instead of someone else's unit.
}

// Walks the RIFF chunks and converts the samples before touching the channel, so a false return
// leaves the former source in place. An unreadable file yields no bytes and fails the header test.
bool K6Sim::SetChannelWav(std::uint8_t ch, const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(f)), {});
  // Little-endian read without a bounds check; each caller has made sure that the bytes are there.
  auto u16 = [&](std::size_t o) { return std::uint16_t(b[o] | b[o + 1] << 8); };
  auto u32 = [&](std::size_t o) { return std::uint32_t(u16(o) | std::uint32_t(u16(o + 2)) << 16); };
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return false;
  std::uint16_t format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  std::vector<std::uint8_t> alaw;
  for (std::size_t pos = 12; pos + 8 <= b.size();) {
    const std::uint32_t len = u32(pos + 4);
    const std::size_t body = pos + 8;
    // Compares by subtraction, so that a huge length cannot overflow; the loop condition keeps
    // body within the file.
    if (len > b.size() - body) return false;
    if (std::memcmp(b.data() + pos, "fmt ", 4) == 0 && len >= 16) {
      format = u16(body);
      channels = u16(body + 2);
      rate = u32(body + 4);
      bits = u16(body + 14);
    } else if (std::memcmp(b.data() + pos, "data", 4) == 0) {
      // A data chunk ahead of the format chunk fails here too, as channels and rate are still 0.
      if (channels != 1 || rate != 8000) return false;
      if (format == 6 && bits == 8) {
        for (std::size_t i = 0; i < len; ++i) alaw.push_back(b[body + i] == kStart ? 0x55 : b[body + i]);
      } else if (format == 1 && bits == 16) {
        // An odd last byte is ignored.
        for (std::size_t i = 0; i + 1 < len; i += 2)
          alaw.push_back(K6SimALaw(static_cast<std::int16_t>(u16(body + i))));
      } else {
        return false;
      }
    }
    // Chunks are padded to an even length: a chunk of 5 bytes is stepped over as 6.
    pos = body + len + (len & 1);
  }
  if (alaw.empty()) return false;
  std::lock_guard l(m_);
  sources_[ch & 31] = Source{};
  sources_[ch & 31].alaw = std::move(alaw);
  return true;
}

void K6Sim::SetChannelTone(std::uint8_t ch, double hz, double dbm0) {
  std::lock_guard l(m_);
  Source& s = sources_[ch & 31];
  // Clears any WAV data, which NextSample would otherwise prefer to the tone. A frequency of 0
  // leaves the channel idle.
  s = Source{};
  s.hz = hz;
  // 0 dBm0 is a sine of about 3.14 dB below A-law full scale (32,768).
  s.amp = 32768.0 * std::pow(10.0, (dbm0 - 3.14) / 20.0) * std::sqrt(2.0);
}

// Counts across loops and for WAV sources only. With a file of 8000 samples, 20,000 played means
// the next sample is number 4000 of the file.
std::uint64_t K6Sim::SourcePlayed(std::uint8_t ch) const {
  std::lock_guard l(m_);
  return sources_[ch & 31].played;
}

// Returns the first slot whose range holds the channel, or -1. In the default layout channel 17
// belongs to slot 2, which covers 16 to 23.
int K6Sim::SlotOf(std::uint8_t ch) const {
  for (int s = 0; s < 5; ++s) {
    const auto& c = opt_.cards[s];
    if (c.count && ch >= c.first && ch < c.first + c.count) return s;
  }
  return -1;
}

// The codes 0x98 and 0x99 also serve as the answers to commands 0x88 and 0x89 in HandleCommand.
void K6Sim::Hook(std::uint8_t ch, bool offHook) { CardEvent(ch, offHook ? 0x99 : 0x98); }
void K6Sim::Ring(std::uint8_t ch, bool on) { CardEvent(ch, on ? 0x9A : 0x9B); }
void K6Sim::Busy(std::uint8_t ch, bool on) { CardEvent(ch, on ? 0x9D : 0x9C); }
void K6Sim::LineChange(std::uint8_t ch) { CardEvent(ch, 0x1B); }
void K6Sim::Dtmf(std::uint8_t ch, char digit) {
  CardEvent(ch, 0x1D, {static_cast<std::uint8_t>(digit)});
}

// Codes 0x70 and 0x71 mean that more follows, 0x72 and 0x73 mark the last piece. With pieces of
// 64, a frame of 150 bytes goes as 64, 64 and 22; one of 128 goes as 64 and a last 64. An empty
// frame still sends one empty last piece.
void K6Sim::SendDChannel(std::uint8_t ch, const std::vector<std::uint8_t>& frame, bool transmit,
                         std::size_t piece) {
  // A piece size of 0 would never advance the loop below.
  if (piece == 0) piece = 1;
  std::size_t pos = 0;
  while (frame.size() - pos > piece) {
    CardEvent(ch, transmit ? 0x71 : 0x70,
              std::vector<std::uint8_t>(frame.begin() + pos, frame.begin() + pos + piece));
    pos += piece;
  }
  CardEvent(ch, transmit ? 0x73 : 0x72, std::vector<std::uint8_t>(frame.begin() + pos, frame.end()));
}

void K6Sim::SendLevels(std::uint8_t slot, const std::array<std::uint16_t, 8>& levels) {
  std::vector<std::uint8_t> d;
  for (auto v : levels) {
    d.push_back(static_cast<std::uint8_t>(v >> 8));
    d.push_back(static_cast<std::uint8_t>(v));
  }
  Reply(slot, 0x7F, 0, d);
}

// Skips framing only: silence and damage still apply.
void K6Sim::SendRaw(const std::vector<std::uint8_t>& bytes) { Send(bytes, false); }

// Turns the unit channel into the card's own numbering: by default channel 17 goes out as channel
// 1 of slot 2. An event for a channel that no card covers is dropped.
void K6Sim::CardEvent(std::uint8_t ch, std::uint8_t code, const std::vector<std::uint8_t>& data) {
  const int s = SlotOf(ch);
  if (s < 0) return;
  Reply(static_cast<std::uint8_t>(s), code, static_cast<std::uint8_t>(ch - opt_.cards[s].first), data);
}

// A reply of stream (a card slot, or 5/7 for the system): in an envelope of the card's stream with
// the card's reply protocol, or of stream 7 for the system.
void K6Sim::Reply(std::uint8_t stream, std::uint8_t code, std::uint8_t chan,
                  const std::vector<std::uint8_t>& data) {
  std::uint8_t prot = 0;
  if (stream < 5) {
    prot = opt_.cards[stream].replyProt;
  } else {
    stream = kSystemReplyStream;
  }
  // Two layers are built: the card's frame, then the envelope around it. Code 0xBB for slot 0 with
  // protocol 8 and no data gives the frame D5 00 BB 00 00, sent as D5 F0 00 05 D5 00 BB 00 00.
  std::vector<std::uint8_t> inner{kStart};
  // A zero mask tells the receiver that a code follows, not audio; StreamAudio never sends a frame
  // with a zero mask.
  if (prot == 8) inner.push_back(0);
  if (prot == 16) inner.insert(inner.end(), {0, 0});
  inner.push_back(code);
  inner.push_back(chan);
  PutCount(inner, data.size());
  inner.insert(inner.end(), data.begin(), data.end());
  std::vector<std::uint8_t> out{kStart, 0xF0, stream};
  PutCount(out, inner.size());
  out.insert(out.end(), inner.begin(), inner.end());
  Send(std::move(out), false);
}

// While silent, bytes are discarded rather than queued, so they do not appear once the silence
// ends.
void K6Sim::Send(std::vector<std::uint8_t> bytes, bool mayDrop) {
  if (silent_) return;
  std::lock_guard l(m_);
  if (damaged_ && !bytes.empty()) {
    // A fixed seed makes the damage repeatable for the same sequence of sends. One bit picks the
    // kind: either a byte is XORed with 1 to 128, never 0, so it does change, or the frame is cut
    // at an index below its size, so it does get shorter.
    rng_ = rng_ * 1103515245u + 12345u;
    const std::size_t at = (rng_ >> 8) % bytes.size();
    if (rng_ & 0x10000)
      bytes[at] ^= static_cast<std::uint8_t>(1 + ((rng_ >> 20) & 0x7F));
    else
      bytes.resize(at);
  }
  // The serving thread writes; a queue that the server does not drain drops audio first.
  if (mayDrop && pending_.size() > 65536) return;
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
}

// The caller holds m_. A WAV source comes before a tone, and a channel with neither gives the idle
// code.
std::uint8_t K6Sim::NextSample(std::uint8_t ch) {
  Source& s = sources_[ch & 31];
  if (!s.alaw.empty()) {
    const std::uint8_t v = s.alaw[s.pos];
    if (++s.pos >= s.alaw.size()) s.pos = 0;
    ++s.played;
    return v;
  }
  if (s.hz > 0) {
    const double v = s.amp * std::sin(s.phase);
    // Advances by one sample at 8000 per second: 1000 Hz moves an eighth of a turn and repeats
    // every 8 samples. Wrapping the phase keeps it small, and so precise, over long runs.
    s.phase += 2 * M_PI * s.hz / 8000.0;
    if (s.phase > 2 * M_PI) s.phase -= 2 * M_PI;
    // Converting a double outside the 16-bit range would be undefined, so loud tones are clipped
    // first.
    const double c = v > 32767 ? 32767 : v < -32768 ? -32768 : v;
    return K6SimALaw(static_cast<std::int16_t>(c));
  }
  return 0x55;
}

void K6Sim::StreamAudio(std::uint64_t nowMs) {
  std::lock_guard pass(streamPass_);
  if (nowMs < audioStartMs_) return;
  // Works from the total time since the start, so late passes add no drift. At 8 samples per ms, 5
  // ms gives 40 due; a next pass at 12 ms finds 96 due and produces 56.
  const std::uint64_t due = (nowMs - audioStartMs_) * static_cast<std::uint64_t>(opt_.samplesPerMs);
  if (due <= audioSamplesDone_) return;
  std::size_t cycles = static_cast<std::size_t>(due - audioSamplesDone_);
  // Moves on before the hold and silence test and before the cap, so time spent held, or cut off
  // by the cap, is skipped and not caught up later.
  audioSamplesDone_ = due;
  if (cycles > 4000) cycles = 4000;  // after a stall, do not flood
  const bool levels = opt_.levelReportMs != 0;
  if (holdAudio_ || silent_) return;
  for (int s = 0; s < 5; ++s) {
    const auto& c = opt_.cards[s];
    if (!c.count || (c.replyProt != 8 && c.replyProt != 16)) continue;
    const int slots = c.replyProt == 8 ? 8 : 16;
    // Bit i stands for the card's channel i: recording channels 0 and 2 gives 0x05, and the
    // samples then follow as channel 0, 2, 0, 2.
    std::uint16_t mask = 0;
    for (int i = 0; i < slots && i < c.count; ++i)
      if (opt_.streamAll || recording_[(c.first + i) & 31]) mask |= static_cast<std::uint16_t>(1u << i);
    if (!mask && !levels) continue;
    std::vector<std::uint8_t> inner{kStart};
    if (c.replyProt == 16) inner.push_back(static_cast<std::uint8_t>(mask >> 8));
    inner.push_back(static_cast<std::uint8_t>(mask));
    {
      std::lock_guard l(m_);
      for (std::size_t k = 0; k < cycles; ++k)
        for (int i = 0; i < slots && i < c.count; ++i) {
          const bool streamed = (mask & (1u << i)) != 0;
          // Without level reports, the source of a channel that is not streamed stands still and
          // resumes where it stopped.
          if (!streamed && !levels) continue;
          const std::uint8_t ch = static_cast<std::uint8_t>((c.first + i) & 31);
          const std::uint8_t v = NextSample(ch);
          // XOR with 0x55 undoes the A-law bit inversion and the mask drops the sign, leaving a
          // code that grows with loudness. The idle code 0x55 counts as 0.
          if (levels) peak_[ch] = std::max<std::uint8_t>(peak_[ch], (v ^ 0x55) & 0x7F);
          if (streamed) {
            inner.push_back(v);
            if (opt_.keepSent) sent_[ch].push_back(v);
          }
        }
    }
    if (!mask) continue;
    audioBytes_ += inner.size() - (c.replyProt == 16 ? 3 : 2);
    // Envelopes carry at most 65,535 bytes; the audio frame goes on in the next one.
    for (std::size_t pos = 0; pos < inner.size();) {
      // A full pass of 4000 cycles on 16 channels makes 64,003 bytes, sent as 60,000 and 4003. The
      // second envelope has no start byte or mask of its own.
      const std::size_t n = std::min<std::size_t>(inner.size() - pos, 60000);
      std::vector<std::uint8_t> out{kStart, 0xF0, static_cast<std::uint8_t>(s)};
      PutCount(out, n);
      out.insert(out.end(), inner.begin() + pos, inner.begin() + pos + n);
      Send(std::move(out), !opt_.keepSent);  // what is kept is never dropped
      pos += n;
    }
  }
}

void K6Sim::ReportLevels(std::uint64_t nowMs) {
  if (opt_.levelReportMs == 0 || nowMs - levelsSentMs_ < opt_.levelReportMs) return;
  levelsSentMs_ = nowMs;
  ++levelReports_;
  for (int s = 0; s < 5; ++s) {
    const auto& c = opt_.cards[s];
    if (!c.count) continue;
    // Places of channels that the card lacks stay 0. A peak of 0x7A is reported as 0x7A10 in
    // odd-numbered reports and as 0x7A00 in even ones.
    std::array<std::uint16_t, 8> lev{};
    {
      // The lock must end before SendLevels, which takes m_ again in Send.
      std::lock_guard l(m_);
      for (int i = 0; i < 8 && i < c.count; ++i) {
        const std::uint8_t ch = static_cast<std::uint8_t>((c.first + i) & 31);
        // The low byte carries the measurement's own small noise, as a live card's does.
        lev[i] = static_cast<std::uint16_t>(peak_[ch] << 8 | (levelReports_ & 1) << 4);
        peak_[ch] = 0;
      }
    }
    SendLevels(static_cast<std::uint8_t>(s), lev);
  }
}

void K6Sim::Serve() {
  std::vector<std::uint8_t> out;
  std::uint8_t buf[4096];
  while (!stop_) {
    pollfd p{master_, POLLIN, 0};
    {
      std::lock_guard l(m_);
      // Asks for write readiness only with something to write; otherwise poll would return at once
      // and the loop would spin.
      if (!pending_.empty()) p.events |= POLLOUT;
    }
    ::poll(&p, 1, 5);
    for (;;) {
      const ssize_t n = ::read(master_, buf, sizeof buf);
      // The master is non-blocking, so an empty input ends the loop here instead of stalling the
      // audio.
      if (n <= 0) break;
      // A silent unit hears, but never answers.
      for (const K6SimCommand& c : reader_.Feed(buf, static_cast<std::size_t>(n)))
        HandleCommand(c.stream, c.code, c.chan, c.data);
      if (auto frames = reader_.TakePlayFrames(); !frames.empty()) {
        std::lock_guard l(m_);
        for (auto& f : frames) playFrames_.push_back(std::move(f));
      }
    }
    // Comes after the commands, so a channel whose recording was just switched on is streamed in
    // this same pass.
    StreamAudio(RealMs());
    ReportLevels(RealMs());
    {
      std::lock_guard l(m_);
      // Takes the whole queue, so the slow writing below runs without the lock and other threads
      // can go on queueing.
      out.swap(pending_);
    }
    std::size_t done = 0;
    // Limits writing to about 20 ms a round, so that a server that does not read cannot keep its
    // own commands from being heard.
    const std::uint64_t until = RealMs() + 20;
    while (done < out.size() && !stop_ && RealMs() < until) {
      const ssize_t n = ::write(master_, out.data() + done, out.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      // The server is not reading (its side closed or slow): keep the rest for later.
      pollfd w{master_, POLLOUT, 0};
      ::poll(&w, 1, 2);
    }
    {
      std::lock_guard l(m_);
      // The unsent rest goes in front of whatever was queued meanwhile, which keeps the byte order
      // and the frames whole.
      if (done < out.size()) pending_.insert(pending_.begin(), out.begin() + done, out.end());
      if (pending_.size() > 262144) pending_.clear();  // nobody listens: forget it
    }
    // Must be empty before the next swap, which would otherwise put bytes already written back
    // into the queue.
    out.clear();
  }
}

// Skips to a start byte, then takes frames by their count. D5 AB 00 00 becomes code 0xAB on stream
// 5, channel 0, without data.
std::vector<K6SimCommand> K6SimCommandReader::Feed(const std::uint8_t* data, std::size_t len) {
  std::vector<K6SimCommand> out;
  input_.insert(input_.end(), data, data + len);
  std::size_t pos = 0;
  while (pos < input_.size()) {
    if (input_[pos] != kStart) {
      ++pos;
      continue;
    }
    const std::size_t avail = input_.size() - pos;
    if (avail < 4) break;
    std::size_t n = 0;
    const std::size_t cl = GetCount(&input_[pos + 3], avail - 3, n);
    if (cl == 0 || avail < 3 + cl + n) break;
    const std::uint8_t code = input_[pos + 1];
    const std::uint8_t chan = input_[pos + 2];
    std::vector<std::uint8_t> body(input_.begin() + pos + 3 + cl, input_.begin() + pos + 3 + cl + n);
    pos += 3 + cl + n;
    // In an envelope the channel byte names the card stream, and the body holds that card's
    // frames.
    if (code == 0xF0)
      Inner(chan & 0x1F, body, out);
    else
      out.push_back({kSystemStream, code, chan, std::move(body)});
  }
  // Drops what was read and keeps an incomplete frame at the front for the next call.
  input_.erase(input_.begin(), input_.begin() + pos);
  return out;
}

// Unlike Feed, it keeps nothing between calls: a frame cut off by the end of its envelope is lost.
void K6SimCommandReader::Inner(std::uint8_t stream, const std::vector<std::uint8_t>& in,
                               std::vector<K6SimCommand>& out) {
  if (stream >= 5) return;
  const std::uint8_t prot = prot_[stream];
  std::size_t pos = 0;
  while (pos < in.size()) {
    if (in[pos] != kStart) {
      ++pos;
      continue;
    }
    std::size_t p = pos + 1;
    if (prot == 8) {
      if (p >= in.size()) return;
      if (in[p] != 0) {  // playback audio: it runs to the next frame (0xD5 never is audio)
        const std::uint8_t mask = in[p];
        pos = p + 1;
        while (pos < in.size() && in[pos] != kStart) ++pos;
        // Audio has no count, so it ends at the next start byte or the envelope's end: D5 03 11 22
        // gives mask 3 and the audio 11 22.
        play_.push_back({stream, mask, std::vector<std::uint8_t>(in.begin() + p + 1, in.begin() + pos)});
        continue;
      }
      ++p;
    }
    if (in.size() - p < 3) return;
    std::size_t n = 0;
    const std::size_t cl = GetCount(&in[p + 2], in.size() - p - 2, n);
    if (cl == 0 || in.size() - p - 2 - cl < n) return;
    const std::uint8_t code = in[p], chan = in[p + 1];
    out.push_back({stream, code, chan,
                   std::vector<std::uint8_t>(in.begin() + p + 2 + cl, in.begin() + p + 2 + cl + n)});
    pos = p + 2 + cl + n;
  }
}

// Runs on the serving thread. Each command is logged before it is judged, so those left unanswered
// are listed as well. Where an answer is sent, its code is the command's plus 0x10.
void K6Sim::HandleCommand(std::uint8_t stream, std::uint8_t code, std::uint8_t chan,
                          const std::vector<std::uint8_t>& data) {
  {
    std::lock_guard l(m_);
    commands_.push_back({stream, code, chan, data});
  }
  // Wakes WaitForCommand before the answer is queued, so a waiter may run ahead of the reply.
  cv_.notify_all();
  const bool system = stream == kSystemStream;
  const int s = stream;
  auto text = [](const std::string& t, std::size_t n) {
    std::vector<std::uint8_t> v(t.begin(), t.end());
    // Fixed-width field: short text is padded with spaces, long text is cut.
    v.resize(n, ' ');
    return v;
  };
  switch (code) {
    case 0xAB: Reply(stream, 0xBB, 0); break;
    case 0xC0:
      if (system) systemRunning_ = false;
      Reply(stream, 0xD0, 0);
      break;
    case 0xC1:
      if (system) systemRunning_ = true;
      Reply(stream, 0xD1, 0);
      break;
    case 0xC8:
      // A unit with VoIP channels is in step with the phones' LAN (the low bits).
      if (system)
        Reply(stream, 0xD8, 0,
              {static_cast<std::uint8_t>((systemRunning_ ? 0x80 : 0) | (opt_.voipCount ? 0x0F : 0)), 0, 0, 0});
      else
        Reply(stream, 0xD8, 0, {static_cast<std::uint8_t>(systemRunning_ ? 0x40 : 0), 0, 0});
      break;
    case 0xA8: Reply(stream, 0xB8, 0); break;
    case 0xA0: {
      // The unlock takes the system's own serial number; a card's unlock is granted as asked.
      const bool right = !system || std::string(data.begin(), data.end()) == opt_.systSerial;
      const bool granted = opt_.unlocksGranted < 0 || unlocksGiven_ < opt_.unlocksGranted;
      // A refused unlock gets no answer at all. Card unlocks use up the same allowance, but only
      // the system's opens the way to a write.
      if (right && granted) {
        ++unlocksGiven_;
        if (system) unlocked_ = true;
        Reply(stream, 0xB0, 0);
      }
      break;
    }
    case 0xA1:
      // The write uses up the unlock, so the next one needs a new unlock. A block of any other
      // size is ignored and leaves the unlock standing.
      if (system && unlocked_ && data.size() == 2048) {
        unlocked_ = false;
        {
          std::lock_guard l(m_);
          blocks_[chan & 3] = data;
        }
        Reply(stream, 0xB1, chan);
      }
      break;
    case 0xAF:
      // A reset is only counted: running state, recordings and blocks stay as they are, and
      // nothing is answered.
      if (!system || unlocked_) {
        unlocked_ = false;
        ++resets_;
      }
      break;
    case 0xA2:
      if (system) {
        std::vector<std::uint8_t> block;
        {
          std::lock_guard l(m_);
          block = blocks_[chan & 3];
        }
        Reply(stream, 0xB2, chan & 3, block);
      } else {
        // A card's block is 32 bytes of its slot number, so a test can tell whose block it
        // received.
        Reply(stream, 0xB2, 0, std::vector<std::uint8_t>(32, static_cast<std::uint8_t>(s)));
      }
      break;
    case 0xA3:
      // The counter moves only when a limit is set: with 2, the first two questions are answered
      // and the later ones ignored.
      if (opt_.typeAnswers >= 0 && typesGiven_++ >= opt_.typeAnswers) break;
      Reply(stream, 0xB3, chan, text(system ? "VOIP" : (opt_.cards[s].kind == 0x21 ? "ISDN BRA" : opt_.cards[s].kind == 0x31 ? "ISDN PRA" : "ANAL"), 30)); break;
    case 0xA4: Reply(stream, 0xB4, 0, text(system ? opt_.systVersion : opt_.cardVersion[s], 6)); break;
    case 0xA5: Reply(stream, 0xB5, 0, text(system ? opt_.systSerial : opt_.cardSerial[s], 8)); break;
    case 0xA6: Reply(stream, 0xB6, 0, {opt_.paramsKind, 6, 2, 1, 0, 0, 0, 0}); break;
    case 0x80:
    case 0x81:
      if (!system) {
        // The command counts channels within the card: channel 3 of slot 2 is unit channel 19 by
        // default.
        const unsigned ch = opt_.cards[s].first + (chan & 0x1F);
        recording_[ch & 31] = code == 0x81;
        Reply(stream, code == 0x81 ? 0x91 : 0x90, chan & 0x1F);
      }
      break;
    case 0x88:
    case 0x89:
      if (!system) Reply(stream, code == 0x89 ? 0x99 : 0x98, chan & 0x1F);
      break;
    case 0x24:
    case 0x25:
      if (system && data.size() == 2) {
        // High byte first: 13 88 is port 5000. Naming a port again replaces its earlier route.
        const std::uint16_t port = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
        {
          std::lock_guard l(m_);
          rtpRoutes_[port] = {chan, static_cast<std::uint8_t>(code == 0x24 ? 0x54 : 0x55)};
        }
        cv_.notify_all();
        Reply(stream, code == 0x24 ? 0x34 : 0x35, chan);
      }
      break;
    case 0xC3:
      if (system && data.size() == 1) rawLan_ = data[0] != 0;
      break;
    case 0x26:
      if (system) {
        {
          std::lock_guard l(m_);
          // One channel may have several ports, so all its entries go.
          std::erase_if(rtpRoutes_, [chan](const auto& r) { return r.second.chan == chan; });
        }
        Reply(stream, 0x36, chan);
      }
      break;
    default:
      break;
  }
}

void K6Sim::SendSip(const std::vector<std::uint8_t>& message, bool fromPhone) {
  Reply(kSystemStream, fromPhone ? 0x51 : 0x50, 0, message);
}

std::uint8_t K6Sim::SendRtp(std::uint32_t srcIp, std::uint16_t srcPort, std::uint32_t dstIp,
                            std::uint16_t dstPort, const std::vector<std::uint8_t>& datagram) {
  // The route is copied out under the lock, because Reply needs m_ free.
  std::optional<RtpRoute> route;
  {
    std::lock_guard l(m_);
    if (auto it = rtpRoutes_.find(dstPort); it != rtpRoutes_.end()) route = it->second;
  }
  if (route) {
    Reply(kSystemStream, route->code, route->chan, datagram);
    return route->code;
  }
  std::vector<std::uint8_t> rec(16, 0);
  for (int k = 0; k < 4; ++k) {
    rec[k] = static_cast<std::uint8_t>(dstIp >> (24 - 8 * k));
    rec[4 + k] = static_cast<std::uint8_t>(srcIp >> (24 - 8 * k));
  }
  rec[8] = static_cast<std::uint8_t>(dstPort >> 8);
  rec[9] = static_cast<std::uint8_t>(dstPort);
  rec[10] = static_cast<std::uint8_t>(srcPort >> 8);
  rec[11] = static_cast<std::uint8_t>(srcPort);
  Reply(kSystemStream, 0x56, 0, rec);
  return 0x56;
}

bool K6Sim::SendLanFrame(std::uint32_t srcIp, std::uint16_t srcPort, std::uint32_t dstIp,
                         std::uint16_t dstPort, const std::vector<std::uint8_t>& payload,
                         bool fromPhone) {
  if (!rawLan_) return false;
  // Ethernet II (the phone's and the switch's made-up addresses), IPv4 without options, UDP.
  const std::size_t udpLen = 8 + payload.size(), ipLen = 20 + udpLen;
  std::vector<std::uint8_t> f;
  auto put16 = [&f](std::size_t v) {
    f.push_back(static_cast<std::uint8_t>(v >> 8));
    f.push_back(static_cast<std::uint8_t>(v));
  };
  auto put32 = [&](std::uint32_t v) {
    put16(v >> 16);
    put16(v & 0xFFFF);
  };
  const std::uint8_t phone[6] = {0x02, 0x00, 0x00, 0x00, 0x02, 0x01};
  const std::uint8_t other[6] = {0x02, 0x00, 0x00, 0x00, 0x02, 0x02};
  // Ethernet puts the destination first, so a frame from the phone starts with the other side's
  // address.
  f.insert(f.end(), fromPhone ? other : phone, (fromPhone ? other : phone) + 6);
  f.insert(f.end(), fromPhone ? phone : other, (fromPhone ? phone : other) + 6);
  put16(0x0800);
  const std::size_t ip = f.size();
  f.push_back(0x45);
  f.push_back(0);
  put16(ipLen);
  put16(0);
  put16(0x4000);  // don't fragment
  f.push_back(64);
  f.push_back(17);
  put16(0);  // checksum, below
  put32(srcIp);
  put32(dstIp);
  std::uint32_t sum = 0;
  // Adds the header as 16-bit words while its checksum field is still 0, folds the carries back in
  // and stores the complement. A sum of 0x2345F folds to 0x3461 and is stored as 0xCB9E.
  for (std::size_t k = ip; k < ip + 20; k += 2) sum += static_cast<std::uint32_t>(f[k] << 8 | f[k + 1]);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  f[ip + 10] = static_cast<std::uint8_t>(~sum >> 8);
  f[ip + 11] = static_cast<std::uint8_t>(~sum);
  put16(srcPort);
  put16(dstPort);
  put16(udpLen);
  put16(0);  // no UDP checksum
  f.insert(f.end(), payload.begin(), payload.end());
  Reply(kSystemStream, fromPhone ? 0x5F : 0x5E, 0, f);
  return true;
}

// Returns at once if the port is already named. The wait releases m_, so the serving thread can
// add the route.
bool K6Sim::WaitForRtpPort(std::uint16_t port, int timeoutMs) const {
  std::unique_lock l(m_);
  return cv_.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return rtpRoutes_.count(port) > 0; });
}

std::size_t K6Sim::Pending() const {
  std::lock_guard l(m_);
  return pending_.size();
}

std::vector<K6SimCommand> K6Sim::Commands() const {
  std::lock_guard l(m_);
  return commands_;
}

std::vector<std::uint8_t> K6Sim::SentAudio(std::uint8_t ch) const {
  std::lock_guard l(m_);
  return sent_[ch & 31];
}

std::vector<K6SimPlayFrame> K6Sim::PlayFrames() const {
  std::lock_guard l(m_);
  return playFrames_;
}

int K6Sim::CountCommands(int stream, int code) const {
  std::lock_guard l(m_);
  int n = 0;
  for (const auto& c : commands_) n += c.stream == stream && c.code == code;
  return n;
}

void K6Sim::ClearCommands() {
  std::lock_guard l(m_);
  commands_.clear();
}

// Counts the whole log, including commands that came before the call. To wait for a new one, call
// ClearCommands before the action that triggers it.
bool K6Sim::WaitForCommand(int stream, int code, int count, int timeoutMs) const {
  std::unique_lock l(m_);
  return cv_.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] {
    int n = 0;
    for (const auto& c : commands_) n += c.stream == stream && c.code == code;
    return n >= count;
  });
}

}  // namespace orv::peers
