#pragma once
// A simulated key reader behind the device name of the real one. While an object lives, opening
// "\\.\Quelda_0" reaches it; tests place and remove keys, fill its memory and make it fail.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orv::sim {

class KeyReaderSim {
 public:
  KeyReaderSim();
  ~KeyReaderSim();
  KeyReaderSim(const KeyReaderSim&) = delete;
  KeyReaderSim& operator=(const KeyReaderSim&) = delete;

  // The key on the reader (16 hexadecimal digits); nullopt: no key (the reader answers all ones).
  void SetKey(std::optional<std::string> hexId);
  // Every request fails from now on (a reader that went away).
  void SetFailing(bool failing);
  // Writes the memory image: the four installer ids, a valid or a broken check value, and the
  // "C" marker at address 176 (unless markerOk is false).
  void SetMemory(const std::array<std::string, 4>& installerIds, bool checkOk = true,
                 bool markerOk = true);
  // The check value in bytes 252-255 of the memory image.
  std::uint32_t StoredCheck() const;
  // How many requests of a code arrived.
  int Requests(std::uint8_t code) const;
  // The command byte of every request, in the order they arrived.
  std::vector<std::uint8_t> RequestLog() const;
  // Switched output n (1-3) as the last command left it.
  bool Output(int n) const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace orv::sim
