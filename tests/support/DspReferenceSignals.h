#pragma once
// Line signals made by spandsp's generators, shared by the signal-processing benchmarks and the
// instruction-count driver: keypad digits and one caller-ID transmission, as the line delivers
// them (through A-law). Programs that include this link spandsp.
#include <spandsp.h>

#include <cstdint>
#include <vector>

#include "k6/dsp/G711.h"

namespace orv::test {

// Keypad digits of 100 ms with 100 ms pauses, repeated to 10 s.
inline const std::vector<std::int16_t>& DtmfKeypadSignal() {
  static const std::vector<std::int16_t> s = [] {
    dtmf_tx_state_t* tx = dtmf_tx_init(nullptr);
    dtmf_tx_set_timing(tx, 100, 100);
    std::vector<std::int16_t> out;
    std::int16_t buf[160];
    while (out.size() < 80000) {
      dtmf_tx_put(tx, "123A456B789C*0#D", -1);
      int n;
      while ((n = dtmf_tx(tx, buf, 160)) > 0) out.insert(out.end(), buf, buf + n);
    }
    dtmf_tx_free(tx);
    out.resize(80000);
    for (auto& x : out) x = ALawToLinear16(LinearToALaw(x));
    return out;
  }();
  return s;
}

// One caller-ID transmission (number and name) followed by silence: 1.5 s.
inline const std::vector<std::int16_t>& ClipMessageSignal() {
  static const std::vector<std::int16_t> s = [] {
    adsi_tx_state_t* tx = adsi_tx_init(nullptr, ADSI_STANDARD_CLIP);
    std::uint8_t msg[256];
    int len = adsi_add_field(tx, msg, -1, CLIP_MDMF_CALLERID, nullptr, 0);
    len = adsi_add_field(tx, msg, len, CLIP_CALLER_NUMBER,
                         reinterpret_cast<const std::uint8_t*>("0123456789"), 10);
    len = adsi_add_field(tx, msg, len, CLIP_CALLER_NAME,
                         reinterpret_cast<const std::uint8_t*>("Kowalski"), 8);
    adsi_tx_put_message(tx, msg, len);
    std::vector<std::int16_t> out(800, 0);
    std::int16_t buf[160];
    int n;
    while ((n = adsi_tx(tx, buf, 160)) > 0) out.insert(out.end(), buf, buf + n);
    adsi_tx_free(tx);
    out.resize(12000, 0);
    for (auto& x : out) x = ALawToLinearItu(LinearToALaw(x));
    return out;
  }();
  return s;
}

}  // namespace orv::test
