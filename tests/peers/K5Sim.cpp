#include "tests/peers/K5Sim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "core/DateTime.h"
#include "platform/DeviceIo.h"
#include "platform/SerialPort.h"

namespace orv::peers {

namespace {

constexpr std::uint8_t kStart = 0xD5;
constexpr char kUsbName[] = "\\\\.\\Quelda_1";

std::uint8_t Sum(const std::uint8_t* p, std::size_t n) {
  std::uint8_t s = 0x55;
  for (std::size_t i = 0; i < n; ++i) s = static_cast<std::uint8_t>(s + p[i]);
  return s;
}

void PutBe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

void SleepMs(std::uint32_t ms) {
  if (ms != 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

std::array<std::uint8_t, 32> K5SimCallRecord(const std::string& extension, const std::string& number,
                                            unsigned seconds, unsigned port) {
  std::array<std::uint8_t, 32> r{};
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  const int year = t.tm_year + 1900 - 2020, month = t.tm_mon + 1;
  r[0] = 0x80;
  r[1] = static_cast<std::uint8_t>((year / 10 % 2) << 7 | (year % 10) << 3 | (month / 10) << 2 |
                                   (month % 10) >> 2);
  r[2] = static_cast<std::uint8_t>(((month % 10) & 3) << 6 | (t.tm_mday / 10) << 4 | t.tm_mday % 10);
  r[3] = static_cast<std::uint8_t>((t.tm_hour / 10) << 6 | (t.tm_hour % 10) << 2 | (t.tm_min / 10) >> 1);
  r[4] = static_cast<std::uint8_t>(((t.tm_min / 10) & 1) << 7 | (t.tm_min % 10) << 3 |
                                   ((seconds >> 16) & 1));
  r[5] = static_cast<std::uint8_t>(port);
  r[8] = static_cast<std::uint8_t>(seconds >> 8);
  r[9] = static_cast<std::uint8_t>(seconds);
  std::vector<std::uint8_t> nibbles;
  const std::string* numbers[4] = {&extension, &number, nullptr, nullptr};
  for (int n = 0; n < 4; ++n) {
    if (numbers[n] == nullptr || numbers[n]->empty()) {
      nibbles.push_back(15);
      continue;
    }
    const std::string& s = *numbers[n];
    for (std::size_t i = 0; i + 1 < s.size(); ++i) nibbles.push_back(static_cast<std::uint8_t>(s[i] - '0'));
    const int last = s.back() - '0';
    if (last >= 5) r[0] = static_cast<std::uint8_t>(r[0] | (0x08 >> n));
    nibbles.push_back(static_cast<std::uint8_t>(last >= 5 ? last + 5 : last + 10));
  }
  for (int k = 0; k < 34; ++k) {
    const std::uint8_t v = k < static_cast<int>(nibbles.size()) ? nibbles[k] : 15;
    std::uint8_t& b = r[15 + k / 2];
    b = static_cast<std::uint8_t>(k % 2 == 0 ? (v << 4) | (b & 0x0F) : (b & 0xF0) | v);
  }
  return r;
}

// ---- The recorder

K5SimRecorder::K5SimRecorder() : image_(kK5SimImageSize, 0) {
  for (std::size_t i = 0; i < image_.size(); ++i) image_[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const char version[] = "V4.2.07 K5000123";
  std::memcpy(identity_[0].data(), version, 16);
  for (std::uint8_t b = 1; b < 5; ++b)
    for (std::size_t i = 0; i < 32; ++i) identity_[b][i] = static_cast<std::uint8_t>(b * 32 + i);
}

void K5SimRecorder::ClearInput() {
  std::lock_guard<std::mutex> l(mutex_);
  input_.clear();
}

std::vector<std::uint8_t> K5SimRecorder::Feed(const std::uint8_t* data, std::size_t len) {
  std::lock_guard<std::mutex> l(mutex_);
  input_.insert(input_.end(), data, data + len);
  std::vector<std::uint8_t> out;
  for (;;) {
    if (writePending_) {
      // The raw 512 bytes of a card block follow its accepted write frame.
      const std::size_t take = std::min(input_.size(), std::size_t{512} - writeData_.size());
      writeData_.insert(writeData_.end(), input_.begin(), input_.begin() + static_cast<long>(take));
      input_.erase(input_.begin(), input_.begin() + static_cast<long>(take));
      if (writeData_.size() < 512) break;
      const std::vector<std::uint8_t> ack = FinishCardWrite();
      out.insert(out.end(), ack.begin(), ack.end());
      continue;
    }
    if (boot_) {
      const auto cr = std::find(input_.begin(), input_.end(), std::uint8_t{'\r'});
      if (cr == input_.end()) break;
      const std::string line(input_.begin(), cr);
      input_.erase(input_.begin(), cr + 1);
      bootLines_.push_back(line);
      const std::vector<std::uint8_t> answer = HandleBootLine(line);
      out.insert(out.end(), answer.begin(), answer.end());
      continue;
    }
    const auto start = std::find(input_.begin(), input_.end(), kStart);
    input_.erase(input_.begin(), start);
    if (input_.size() < 4) break;
    const std::size_t frameLen = std::size_t{input_[3]} + 6;
    if (input_.size() < frameLen) break;
    std::vector<std::uint8_t> req(input_.begin(), input_.begin() + static_cast<long>(frameLen));
    if (Sum(req.data(), frameLen - 1) != req[frameLen - 1]) {
      input_.erase(input_.begin());  // not a frame after all: look for the next start byte
      continue;
    }
    input_.erase(input_.begin(), input_.begin() + static_cast<long>(frameLen));
    requests_.push_back(req);
    const std::vector<std::uint8_t> reply = Handle(req);
    out.insert(out.end(), reply.begin(), reply.end());
  }
  return out;
}

std::vector<std::uint8_t> K5SimRecorder::Reply(std::uint8_t b1, std::uint8_t cmd,
                                               const std::uint8_t* data, std::size_t n) {
  std::vector<std::uint8_t> r;
  r.push_back(kStart);
  r.push_back(b1);
  r.push_back(static_cast<std::uint8_t>(cmd | 0x80));
  r.push_back(static_cast<std::uint8_t>(n));
  r.insert(r.end(), data, data + n);
  r.push_back(seq_++);
  const K5SimFault fault = current_;
  switch (fault) {
    case K5SimFault::BadStart: r[0] = 0xD4; break;
    case K5SimFault::BadEcho: r[2] = cmd; break;
    case K5SimFault::WrongB1: r[1] = static_cast<std::uint8_t>(b1 + 1); break;
    case K5SimFault::WrongSequence: r.back() = static_cast<std::uint8_t>(r.back() + 4); break;
    default: break;
  }
  r.push_back(Sum(r.data(), r.size()));
  switch (fault) {
    case K5SimFault::BadChecksum: r.back() = static_cast<std::uint8_t>(r.back() ^ 0x5A); break;
    case K5SimFault::Cut: r.pop_back(); break;
    case K5SimFault::Long: r.push_back(0); break;
    case K5SimFault::Drop: return {};
    default: break;
  }
  return r;
}

std::vector<std::uint8_t> K5SimRecorder::Handle(const std::vector<std::uint8_t>& req) {
  const std::uint8_t b1 = req[1];
  const std::uint8_t cmd = req[2];
  const std::uint8_t n = req[3];
  const std::uint8_t* data = req.data() + 4;
  if ((cmd == 0x60 || cmd == 0x50) && n == 4 && b1 == 0) return HandleMemory(req);
  if (cmd == 0x7E) {
    boot_ = bootLoader_;  // the boot loader answers nothing to the frame that starts it
    return {};
  }
  if (cmd == 0x7D && n == 0) return flash_;
  static constexpr std::uint8_t kKnown[] = {0x10, 0x20, 0x21, 0x22, 0x31, 0x32, 0x70,
                                            0x71, 0x74, 0x75, 0x7A, 0x7F};
  // A command this recorder does not know gets no reply, and uses up no fault.
  if (std::find(std::begin(kKnown), std::end(kKnown), cmd) == std::end(kKnown)) return {};
  current_ = NextFault();
  if (current_ == K5SimFault::Drop) return {};
  std::array<std::uint8_t, 32> block{};
  switch (cmd) {
    case 0x10:
      if (b1 >= 144 || n != 32) return {};
      std::memcpy(image_.data() + 32 * b1, data, 32);
      return Reply(b1, cmd, nullptr, 0);
    case 0x20:
      if (b1 >= 144) return {};
      return Reply(b1, cmd, image_.data() + 32 * b1, 32);
    case 0x21: {
      const auto it = status_.find(b1);
      if (it != status_.end()) {
        block = it->second;
      } else if (b1 == 0) {
        const std::uint32_t used = static_cast<std::uint32_t>(records_.size());
        PutBe32(&block[0], kK5SimCapacity);
        PutBe32(&block[4], firstPos_ % kK5SimCapacity);
        PutBe32(&block[8], (firstPos_ + used) % kK5SimCapacity);
        PutBe32(&block[12], kK5SimCapacity - used);
        PutBe32(&block[16], used);
        PutBe32(&block[20], used);
        PutBe32(&block[24], 50);
        PutBe32(&block[28], tenths_);
      }
      return Reply(b1, cmd, block.data(), 32);
    }
    case 0x22:
      if (b1 < identity_.size()) block = identity_[b1];
      return Reply(b1, cmd, block.data(), 32);
    case 0x31:
      if (!records_.empty()) block = records_.front();
      return Reply(b1, cmd, block.data(), 32);
    case 0x32:
      if (!records_.empty()) {
        records_.pop_front();
        ++firstPos_;
      }
      return Reply(b1, cmd, nullptr, 0);
    case 0x70:
    case 0x71:
      beeper_ = cmd == 0x71;
      return Reply(b1, cmd, nullptr, 0);
    case 0x74:
    case 0x75:
      if (cmd == 0x75 && !streaming_) {
        streamStart_ = TickMs();
        streamSent_ = 0;
      }
      streaming_ = cmd == 0x75;
      return Reply(b1, cmd, nullptr, 0);
    case 0x7A:
      return Reply(b1, cmd, nullptr, 0);
    case 0x7F:
      records_.clear();
      firstPos_ = 0;
      status_.erase(0);
      return Reply(b1, cmd, nullptr, 0);
    default:
      return {};  // a command this recorder does not know: it stays silent
  }
}

K5SimFault K5SimRecorder::NextFault() {
  if (faultCount_ <= 0) return K5SimFault::None;
  if (faultSkip_ > 0) {
    --faultSkip_;
    return K5SimFault::None;
  }
  --faultCount_;
  return fault_;
}

void K5SimRecorder::SetFault(K5SimFault fault, int count, int skip) {
  std::lock_guard<std::mutex> l(mutex_);
  fault_ = fault;
  faultCount_ = count;
  faultSkip_ = skip;
}

void K5SimRecorder::SetDelayMs(std::uint32_t ms) {
  std::lock_guard<std::mutex> l(mutex_);
  delayMs_ = ms;
}

std::uint32_t K5SimRecorder::DelayMs() const {
  std::lock_guard<std::mutex> l(mutex_);
  return delayMs_;
}

std::vector<std::uint8_t> K5SimRecorder::Image() const {
  std::lock_guard<std::mutex> l(mutex_);
  return image_;
}

void K5SimRecorder::SetImage(const std::vector<std::uint8_t>& image) {
  std::lock_guard<std::mutex> l(mutex_);
  image_.assign(kK5SimImageSize, 0);
  std::copy_n(image.begin(), std::min(image.size(), image_.size()), image_.begin());
}

void K5SimRecorder::SetStatusBlock(std::uint8_t block, const std::array<std::uint8_t, 32>& bytes) {
  std::lock_guard<std::mutex> l(mutex_);
  status_[block] = bytes;
}

void K5SimRecorder::ClearStatusBlock(std::uint8_t block) {
  std::lock_guard<std::mutex> l(mutex_);
  status_.erase(block);
}

void K5SimRecorder::SetIdentityBlock(std::uint8_t block,
                                     const std::array<std::uint8_t, 32>& bytes) {
  std::lock_guard<std::mutex> l(mutex_);
  if (block < identity_.size()) identity_[block] = bytes;
}

void K5SimRecorder::AddRecord(const std::array<std::uint8_t, 32>& record) {
  std::lock_guard<std::mutex> l(mutex_);
  records_.push_back(record);
}

std::size_t K5SimRecorder::RecordCount() const {
  std::lock_guard<std::mutex> l(mutex_);
  return records_.size();
}

bool K5SimRecorder::Beeper() const {
  std::lock_guard<std::mutex> l(mutex_);
  return beeper_;
}

void K5SimRecorder::SetStreamPace(std::uint32_t bytesPerSecond) {
  std::lock_guard<std::mutex> l(mutex_);
  streamPace_ = bytesPerSecond;
}

std::size_t K5SimRecorder::StreamedBytes() const {
  std::lock_guard<std::mutex> l(mutex_);
  return streamTotal_;
}

std::vector<std::uint8_t> K5SimRecorder::TakeStream() {
  std::lock_guard<std::mutex> l(mutex_);
  if (!streaming_) return {};
  std::size_t allowed = SIZE_MAX;
  if (streamPace_ != 0) {
    const std::uint64_t now = TickMs();
    const std::uint64_t due = std::uint64_t{streamPace_} * (now >= streamStart_ ? now - streamStart_ : 0) / 1000;
    allowed = due > streamSent_ ? static_cast<std::size_t>(due - streamSent_) : 0;
  }
  std::vector<std::uint8_t> out;
  while (out.size() < allowed) {
    if (streamPending_.empty()) {
      // The next data-frame record of the buffer; another kind of record stops the stream.
      if (records_.empty() || (records_.front()[0] >> 5) != 1) break;
      const auto& rec = records_.front();
      const std::size_t n = std::min<std::size_t>(rec[0] & 0x1F, 31);
      streamPending_.assign(rec.begin() + 1, rec.begin() + 1 + static_cast<long>(n));
      records_.pop_front();
      ++firstPos_;
      continue;
    }
    const std::size_t take = std::min(allowed - out.size(), streamPending_.size());
    out.insert(out.end(), streamPending_.begin(), streamPending_.begin() + static_cast<long>(take));
    streamPending_.erase(streamPending_.begin(), streamPending_.begin() + static_cast<long>(take));
  }
  streamSent_ += out.size();
  streamTotal_ += out.size();
  return out;
}

bool K5SimRecorder::Streaming() const {
  std::lock_guard<std::mutex> l(mutex_);
  return streaming_;
}

void K5SimRecorder::SetSequence(std::uint8_t next) {
  std::lock_guard<std::mutex> l(mutex_);
  seq_ = next;
}

std::vector<std::vector<std::uint8_t>> K5SimRecorder::Requests() const {
  std::lock_guard<std::mutex> l(mutex_);
  return requests_;
}

void K5SimRecorder::ClearRequests() {
  std::lock_guard<std::mutex> l(mutex_);
  requests_.clear();
}

int K5SimRecorder::CountCommand(std::uint8_t cmd) const {
  std::lock_guard<std::mutex> l(mutex_);
  return static_cast<int>(std::count_if(requests_.begin(), requests_.end(),
                                        [&](const auto& r) { return r[2] == cmd; }));
}

// ---- Boot loader

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // the loader takes upper-case digits only
}

bool HexBytes(const std::string& text, std::size_t at, std::size_t count,
              std::vector<std::uint8_t>& out) {
  if (text.size() < at + 2 * count) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const int hi = HexDigit(text[at + 2 * i]);
    const int lo = HexDigit(text[at + 2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return true;
}

std::vector<std::uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace

std::vector<std::uint8_t> K5SimRecorder::HandleBootLine(const std::string& line) {
  if (line == "VERS") return Text(versAnswer_);
  if (line == "TEST") return Text(testAnswer_);
  if (line.rfind("PROG", 0) == 0)
    return Text(line.substr(4) == testAnswer_.substr(0, 8) ? "OK\r\n" : "ER\r\n");
  if (line == "BOOT") {
    boot_ = false;
    booted_ = true;
    return {};
  }
  if (line.rfind("PAGE", 0) == 0) {
    if (refusePages_ > 0) {
      --refusePages_;
      return refuseSilent_ ? std::vector<std::uint8_t>{} : Text("ER\r\n");
    }
    std::vector<std::uint8_t> bytes;  // address (2), page (128), checksum (1)
    if (line.size() != 4 + 2 * 131 || !HexBytes(line, 4, 131, bytes)) return Text("ER\r\n");
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < 130; ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
    if (sum != bytes[130]) return Text("ER\r\n");
    const auto address = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
    pages_[address].assign(bytes.begin() + 2, bytes.begin() + 130);
    return Text("OK\r\n");
  }
  return Text("ER\r\n");
}

void K5SimRecorder::EnableBootLoader(bool on) {
  std::lock_guard<std::mutex> l(mutex_);
  bootLoader_ = on;
}

bool K5SimRecorder::InBootLoader() const {
  std::lock_guard<std::mutex> l(mutex_);
  return boot_;
}

void K5SimRecorder::SetBootLoader(bool on) {
  std::lock_guard<std::mutex> l(mutex_);
  boot_ = on;
}

std::vector<std::string> K5SimRecorder::BootLines() const {
  std::lock_guard<std::mutex> l(mutex_);
  return bootLines_;
}

void K5SimRecorder::SetVersAnswer(const std::string& answer) {
  std::lock_guard<std::mutex> l(mutex_);
  versAnswer_ = answer;
}

void K5SimRecorder::RefusePages(int count, bool silent) {
  std::lock_guard<std::mutex> l(mutex_);
  refusePages_ = count;
  refuseSilent_ = silent;
}

std::map<std::uint16_t, std::vector<std::uint8_t>> K5SimRecorder::FlashedPages() const {
  std::lock_guard<std::mutex> l(mutex_);
  return pages_;
}

bool K5SimRecorder::Booted() const {
  std::lock_guard<std::mutex> l(mutex_);
  return booted_;
}

void K5SimRecorder::SetFlash(const std::vector<std::uint8_t>& bytes) {
  std::lock_guard<std::mutex> l(mutex_);
  flash_ = bytes;
}

// ---- Memory card

K5SimRecorder::CardFault K5SimRecorder::NextCardFault() {
  if (cardFaultCount_ <= 0) return CardFault::None;
  --cardFaultCount_;
  return cardFault_;
}

std::vector<std::uint8_t> K5SimRecorder::HandleMemory(const std::vector<std::uint8_t>& req) {
  const std::uint8_t op = req[2];
  const std::uint32_t block = (std::uint32_t{req[4]} << 24) | (std::uint32_t{req[5]} << 16) |
                              (std::uint32_t{req[6]} << 8) | std::uint32_t{req[7]};
  const CardFault fault = NextCardFault();
  if (fault == CardFault::Drop) return {};
  const bool refuse = fault == CardFault::Refuse;
  std::vector<std::uint8_t> r = {kStart, static_cast<std::uint8_t>(refuse ? 0x00 : 0x80),
                                 static_cast<std::uint8_t>(op | 0x80), 4};
  r.insert(r.end(), req.begin() + 4, req.begin() + 8);
  if (op == 0x60 && !refuse) {
    auto it = card_.find(block);
    const std::vector<std::uint8_t> zero(512, 0);
    const std::vector<std::uint8_t>& data = it != card_.end() ? it->second : zero;
    r.insert(r.end(), data.begin(), data.end());
  }
  if (op == 0x50 && !refuse) {
    writePending_ = true;
    writeBlock_ = block;
    writeData_.clear();
    ackFault_ = fault;  // a damaged acknowledgement comes after the data
  }
  r.push_back(seq_++);
  r.push_back(Sum(r.data(), r.size()));
  return r;
}

std::vector<std::uint8_t> K5SimRecorder::FinishCardWrite() {
  writePending_ = false;
  const CardFault fault = ackFault_;
  ackFault_ = CardFault::None;
  std::uint16_t sum = 0x5555;
  for (std::uint8_t b : writeData_) sum = static_cast<std::uint16_t>(sum + b);
  if (fault == CardFault::BadSum) sum = static_cast<std::uint16_t>(sum + 1);
  if (fault != CardFault::BadSum && fault != CardFault::BadAckByte) {
    card_[writeBlock_] = writeData_;
    cardWrites_.push_back(writeBlock_);
  }
  std::vector<std::uint8_t> r = {kStart,
                                 static_cast<std::uint8_t>(fault == CardFault::BadAckByte ? 0x80 : 0),
                                 0xD0,
                                 2,
                                 static_cast<std::uint8_t>(sum >> 8),
                                 static_cast<std::uint8_t>(sum),
                                 seq_++};
  r.push_back(Sum(r.data(), r.size()));
  return r;
}

void K5SimRecorder::SetCardFault(CardFault fault, int count) {
  std::lock_guard<std::mutex> l(mutex_);
  cardFault_ = fault;
  cardFaultCount_ = count;
}

std::vector<std::uint8_t> K5SimRecorder::CardBlock(std::uint32_t block) const {
  std::lock_guard<std::mutex> l(mutex_);
  const auto it = card_.find(block);
  return it != card_.end() ? it->second : std::vector<std::uint8_t>(512, 0);
}

void K5SimRecorder::SetCardBlock(std::uint32_t block, const std::vector<std::uint8_t>& bytes) {
  std::lock_guard<std::mutex> l(mutex_);
  std::vector<std::uint8_t> b(512, 0);
  std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), 512), b.begin());
  card_[block] = b;
}

std::size_t K5SimRecorder::CardWrites() const {
  std::lock_guard<std::mutex> l(mutex_);
  return cardWrites_.size();
}

std::vector<std::uint32_t> K5SimRecorder::CardWriteOrder() const {
  std::lock_guard<std::mutex> l(mutex_);
  return cardWrites_;
}

// ---- The USB driver

struct K5Sim::UsbState {
  std::mutex mutex;
  std::shared_ptr<K5SimRecorder> recorder;
  std::vector<std::uint8_t> request;
  std::deque<std::uint8_t> reply;
  std::uint64_t readyAt = 0;  // the process clock's tick from which the reply may be read
  std::size_t chunk = 52;
  bool failing = false;
  std::map<std::uint8_t, int> counts;
};

namespace {

class SimUsbDevice final : public IDevice {
 public:
  explicit SimUsbDevice(std::shared_ptr<K5Sim::UsbState> s) : s_(std::move(s)) {}

  bool Control(std::uint32_t code, const std::uint8_t* in, std::size_t inLen, std::uint8_t* out,
               std::size_t outLen, std::size_t& returned) override {
    returned = 0;
    std::lock_guard<std::mutex> l(s_->mutex);
    if (code != 0x808 || in == nullptr || inLen < 5) return false;
    ++s_->counts[in[0]];
    if (s_->failing) return false;
    const std::uint8_t type = in[0];
    const std::size_t count = std::min<std::size_t>(in[1], 3);
    switch (type) {
      case 3:
      case 8:
        s_->request.assign(in + 2, in + 2 + count);
        break;
      case 5:
        s_->request.insert(s_->request.end(), in + 2, in + 2 + count);
        break;
      case 4: {
        s_->request.insert(s_->request.end(), in + 2, in + 2 + count);
        const auto r = s_->recorder->Feed(s_->request.data(), s_->request.size());
        s_->request.clear();
        s_->reply.insert(s_->reply.end(), r.begin(), r.end());
        s_->readyAt = TickMs() + s_->recorder->DelayMs();
        break;
      }
      case 6: {
        if (out == nullptr || outLen < 1) return false;
        if (s_->reply.empty()) {
          const auto stream = s_->recorder->TakeStream();
          s_->reply.insert(s_->reply.end(), stream.begin(), stream.end());
        }
        std::size_t n = 0;
        if (TickMs() >= s_->readyAt)
          n = std::min({s_->chunk, s_->reply.size(), outLen - 1, std::size_t{52}});
        out[0] = static_cast<std::uint8_t>(n);
        for (std::size_t i = 0; i < n; ++i) {
          out[1 + i] = s_->reply.front();
          s_->reply.pop_front();
        }
        returned = n + 1;
        return true;
      }
      case 7:
        s_->request.clear();
        s_->reply.clear();
        s_->recorder->ClearInput();
        break;
      default:
        return false;
    }
    if (out != nullptr && outLen >= 5) {
      std::memset(out, 0, 5);
      returned = 5;
    }
    return true;
  }

 private:
  std::shared_ptr<K5Sim::UsbState> s_;
};

}  // namespace

// ---- The transports

K5Sim::K5Sim()
    : recorder_(std::make_shared<K5SimRecorder>()), usb_(std::make_shared<UsbState>()) {
  usb_->recorder = recorder_;
  modulePage_ = {"00:11:22:33:44:55", "192.168.1.50", "255.255.255.0", "192.168.1.1", "Nie",
                 "Z5ER-01", "9000", "x", "y"};
}

K5Sim::~K5Sim() { Stop(); }

void K5Sim::Stop() {
  stop_.store(true);
  if (serialThread_.joinable()) serialThread_.join();
  if (tcpThread_.joinable()) tcpThread_.join();
  if (line_ && line_->Modem() && !path_.empty()) SetSimulatedModemLines(path_, nullptr);
  if (master_ >= 0) ::close(master_);
  if (slaveHold_ >= 0) ::close(slaveHold_);
  if (listener_ >= 0) ::close(listener_);
  master_ = slaveHold_ = listener_ = -1;
  UnregisterUsb();
}

void K5Sim::Send(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size() && !stop_.load()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    pollfd p{fd, POLLOUT, 0};
    (void)::poll(&p, 1, 20);
  }
}

bool K5Sim::LineSettings(termios& t) const { return slaveHold_ >= 0 && ::tcgetattr(slaveHold_, &t) == 0; }

bool K5Sim::StartSerial(bool modem, K5SimModemOptions options) {
  if (master_ >= 0) return false;
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) return false;
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return false;
  const char* name = ::ptsname(master_);
  if (name == nullptr) return false;
  path_ = name;
  // Holding the slave open keeps the master from seeing a hang-up each time the server closes
  // and reopens the port (the modem dialogue reopens it for every line).
  slaveHold_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slaveHold_ < 0) return false;
  termios t{};
  if (::tcgetattr(slaveHold_, &t) == 0) {
    ::cfmakeraw(&t);
    (void)::tcsetattr(slaveHold_, TCSANOW, &t);
  }
  const int flags = ::fcntl(master_, F_GETFL);
  (void)::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  line_ = std::make_shared<K5SimLine>(recorder_, modem, std::move(options));
  if (modem) {
    // A pseudo-terminal carries no modem lines: the simulated modem answers the server's line
    // query for its device itself.
    auto line = line_;
    SetSimulatedModemLines(path_, [line] { return line->Lines(); });
  }
  stop_.store(false);
  serialThread_ = std::thread([this] { SerialLoop(); });
  return true;
}

std::shared_ptr<K5SimLine> K5Sim::StartLine(bool modem, K5SimModemOptions options) {
  line_ = std::make_shared<K5SimLine>(recorder_, modem, std::move(options));
  return line_;
}

bool K5Sim::Carrier() const { return line_ && line_->Carrier(); }

void K5Sim::HangUp() {
  if (line_) line_->HangUp();
}

std::vector<std::string> K5Sim::ModemCommands() const {
  return line_ ? line_->Commands() : std::vector<std::string>{};
}

void K5Sim::SerialLoop() {
  const std::shared_ptr<K5SimLine> line = line_;
  while (!stop_.load()) {
    pollfd p{master_, POLLIN, 0};
    const int r = ::poll(&p, 1, 20);
    const std::vector<std::uint8_t> unasked = line->Unasked();
    if (!unasked.empty()) Send(master_, unasked);
    if (r <= 0 || (p.revents & POLLIN) == 0) {
      if (r > 0) SleepMs(5);  // a hang-up without data: do not spin on it
      continue;
    }
    std::uint8_t buf[512];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) {
      SleepMs(5);
      continue;
    }
    const auto reply = line->Feed(buf, static_cast<std::size_t>(n));
    if (!reply.empty()) {
      SleepMs(recorder_->DelayMs());
      Send(master_, reply);
    }
  }
}

// ---- The serial line

K5SimLine::K5SimLine(std::shared_ptr<K5SimRecorder> recorder, bool modem,
                     K5SimModemOptions options)
    : recorder_(std::move(recorder)), modem_(modem), options_(std::move(options)) {
  dataMode_.store(!modem);
}

void K5SimLine::HangUp() {
  carrier_.store(false);
  dataMode_.store(false);
}

std::vector<std::string> K5SimLine::Commands() const {
  std::lock_guard<std::mutex> l(mutex_);
  return commands_;
}

std::uint32_t K5SimLine::Lines() const {
  if (!modem_) return 0;
  // Its DSR and CTS are always up; carrier detect after CONNECT.
  return kSerialLineDsr | kSerialLineCts | (carrier_.load() ? kSerialLineCd : 0u);
}

std::vector<std::uint8_t> K5SimLine::Unasked() {
  return dataMode_.load() ? recorder_->TakeStream() : std::vector<std::uint8_t>{};
}

std::vector<std::uint8_t> K5SimLine::Feed(const std::uint8_t* data, std::size_t len) {
  if (dataMode_.load()) return recorder_->Feed(data, len);
  // The modem's command state: lines ended by CR.
  std::vector<std::uint8_t> out;
  auto say = [&](const std::string& text) { out.insert(out.end(), text.begin(), text.end()); };
  for (std::size_t i = 0; i < len; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\n') continue;
    std::string cmd;
    {
      std::lock_guard<std::mutex> l(mutex_);
      if (c != '\r') {
        line_ += c;
        continue;
      }
      cmd = line_;
      line_.clear();
      commands_.push_back(cmd);
    }
    if (options_.silent) continue;
    std::string upper = cmd;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (upper.rfind("ATD", 0) == 0) {
      say(options_.dialAnswer);
      if (options_.dialAnswer.find("CONNECT") != std::string::npos) {
        carrier_.store(true);
        dataMode_.store(true);
        // What follows the dial line in the same write is already the recorder's.
        if (i + 1 < len) {
          const auto rest = recorder_->Feed(data + i + 1, len - i - 1);
          out.insert(out.end(), rest.begin(), rest.end());
        }
        break;
      }
    } else if (upper.rfind("AT", 0) == 0) {
      say(upper == "ATI1" ? "K5 SIM MODEM\r\nOK\r\n" : "OK\r\n");
    } else if (!upper.empty()) {
      say("ERROR\r\n");
    }
  }
  return out;
}

bool K5Sim::StartTcp(std::uint16_t port) {
  if (listener_ >= 0) return false;
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return false;
  const int one = 1;
  (void)::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listener_, 8) != 0)
    return false;
  socklen_t len = sizeof a;
  if (::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return false;
  tcpPort_ = ntohs(a.sin_port);
  stop_.store(false);
  tcpThread_ = std::thread([this] { TcpLoop(); });
  return true;
}

void K5Sim::AddLumoData(const std::vector<std::uint8_t>& bytes) {
  std::lock_guard<std::mutex> l(mutex_);
  lumoData_.insert(lumoData_.end(), bytes.begin(), bytes.end());
}

std::vector<std::string> K5Sim::LumoLines() const {
  std::lock_guard<std::mutex> l(mutex_);
  return lumoLines_;
}

void K5Sim::SetModulePage(const std::vector<std::string>& lines) {
  std::lock_guard<std::mutex> l(mutex_);
  modulePage_ = lines;
}

void K5Sim::TcpLoop() {
  while (!stop_.load()) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ServeTcp(fd);
    ::close(fd);
  }
}

void K5Sim::ServeTcp(int fd) {
  // A connection speaks frames when its first byte is the start byte, and text lines otherwise
  // (the Lumo service's data commands, the IP module's settings page).
  enum { Unknown, Frames, Lines } mode = Unknown;
  std::string line;
  while (!stop_.load()) {
    if (mode == Frames) {
      const auto stream = recorder_->TakeStream();
      if (!stream.empty()) Send(fd, stream);
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    std::uint8_t buf[512];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    // The boot loader's text lines go to the recorder, too, even on a fresh connection.
    if (mode == Unknown) mode = buf[0] == kStart || recorder_->InBootLoader() ? Frames : Lines;
    if (mode == Frames) {
      const auto reply = recorder_->Feed(buf, static_cast<std::size_t>(n));
      if (!reply.empty()) {
        SleepMs(recorder_->DelayMs());
        Send(fd, reply);
      }
      continue;
    }
    for (ssize_t i = 0; i < n; ++i) {
      line += static_cast<char>(buf[i]);
      if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) continue;
      const std::string req = line.substr(0, line.size() - 2);
      line.clear();
      if (req.empty()) return;
      std::string answer;
      std::vector<std::uint8_t> raw;
      {
        std::lock_guard<std::mutex> l(mutex_);
        lumoLines_.push_back(req);
        if (req == "DATACNT") {
          answer = std::to_string(lumoData_.size()) + "\r\n";
        } else if (req.rfind("DATAGET", 0) == 0) {
          const long want = std::strtol(req.c_str() + 7, nullptr, 10);
          if (want > 0) {
            const auto count = static_cast<std::size_t>(want);
            if (lumoData_.size() >= count) {
              raw.assign(lumoData_.begin(), lumoData_.begin() + static_cast<long>(count));
              lumoData_.erase(lumoData_.begin(), lumoData_.begin() + static_cast<long>(count));
            } else {
              raw.assign(count, 0);
            }
          }
        } else if (req == "DATACNF") {
          answer = "0;0;0;0\r\n";
        } else if (req.find("DATASET") != std::string::npos) {
          answer = "OK\r\n";
        } else if (req == "GET /USTAW.TXT") {
          answer = "HTTP/1.1 200 OK\r\nContent-type: text/plain\r\n\r\n";
          for (const auto& l : modulePage_) answer += l + "\r\n";
        }
      }
      if (!answer.empty()) Send(fd, std::vector<std::uint8_t>(answer.begin(), answer.end()));
      if (!raw.empty()) Send(fd, raw);
      if (req == "GET /USTAW.TXT") return;
    }
  }
}

void K5Sim::RegisterUsb(std::size_t chunk) {
  {
    std::lock_guard<std::mutex> l(usb_->mutex);
    usb_->chunk = std::clamp<std::size_t>(chunk, 1, 52);
  }
  auto state = usb_;
  RegisterDevice(kUsbName, [state] { return std::make_unique<SimUsbDevice>(state); });
  usbRegistered_ = true;
}

void K5Sim::UnregisterUsb() {
  if (!usbRegistered_) return;
  RegisterDevice(kUsbName, nullptr);
  usbRegistered_ = false;
}

void K5Sim::SetUsbFailing(bool failing) {
  std::lock_guard<std::mutex> l(usb_->mutex);
  usb_->failing = failing;
}

int K5Sim::UsbRequests(std::uint8_t type) const {
  std::lock_guard<std::mutex> l(usb_->mutex);
  const auto it = usb_->counts.find(type);
  return it == usb_->counts.end() ? 0 : it->second;
}

}  // namespace orv::peers
