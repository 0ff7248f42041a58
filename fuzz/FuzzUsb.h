#pragma once
// The K5 USB driver stand-in of the fuzz targets: the input's bytes become the driver's read
// answers, a length byte ahead of each. Raw answers are handed back as they come, so a count byte
// that lies about its answer is fuzzed too; counted answers get the driver's count byte and at
// most a full answer of data, so a target reaches what lies behind a well-formed read.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "k5/UK5Ports.h"
#include "platform/DeviceIo.h"

namespace orv::fuzz {

struct UsbAnswers {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
};

enum class UsbAnswerForm { Raw, Counted };

class FuzzUsb final : public IDevice {
 public:
  FuzzUsb(UsbAnswers* a, UsbAnswerForm form) : a_(a), form_(form) {}

  // Writes are taken; a read gets the next answer, and fails once the input is used up.
  bool Control(std::uint32_t, const std::uint8_t* in, std::size_t, std::uint8_t* out,
               std::size_t outLen, std::size_t& returned) override {
    returned = 0;
    if (in[0] != kK5UsbRead) return true;
    if (a_->pos >= a_->size || outLen == 0) return false;
    const std::size_t head = form_ == UsbAnswerForm::Counted ? 1 : 0;
    std::size_t n = a_->data[a_->pos++];
    if (form_ == UsbAnswerForm::Counted) n %= kK5UsbMaxAnswerData + 1;
    if (n > outLen - head) n = outLen - head;
    if (n > a_->size - a_->pos) n = a_->size - a_->pos;
    if (head) out[0] = static_cast<std::uint8_t>(n);
    std::memcpy(out + head, a_->data + a_->pos, n);
    a_->pos += n;
    returned = n + head;
    return true;
  }

 private:
  UsbAnswers* a_;
  UsbAnswerForm form_;
};

}  // namespace orv::fuzz
