#pragma once
// Simulated P7 line-control modules behind a simulated driver. While an object lives, opening the
// driver's device name reaches it: a read request (6, 0, 0, 0, 0) takes up to 8 octets from the
// queue that the modules fill and answers with 9 octets, the count first, or with one octet 0 when
// nothing waits. Switches make the driver absent, silent, refusing, or garble its replies.
//
// Written from the description of the modules and the driver, apart from the server's code: the
// frames and their check octet are built here on their own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace orv::peers {

// One module's frames: start 0xD5, the 12-bit address over octet 1 and the high half of octet 2,
// the line in the low half of octet 2, the command, two parameters, the check octet.
class P7SimModule {
 public:
  explicit P7SimModule(std::uint16_t address) : address_(address) {}
  std::uint16_t Address() const { return address_; }
  // The module information frame ('T'): status and number of ports.
  std::vector<std::uint8_t> Info(std::uint8_t status, std::uint8_t ports) const;
  // A line report: 'A', 'B', 'Z', 'W' or 'D' (or any other command octet).
  std::vector<std::uint8_t> Line(std::uint8_t line, char command) const;
  // Any frame, with its check octet.
  static std::vector<std::uint8_t> Frame(std::uint16_t address, std::uint8_t line,
                                         std::uint8_t command, std::uint8_t p1, std::uint8_t p2);

 private:
  std::uint16_t address_;
};

class P7Sim {
 public:
  P7Sim();
  ~P7Sim();
  P7Sim(const P7Sim&) = delete;
  P7Sim& operator=(const P7Sim&) = delete;

  // Octets the modules sent, waiting in the driver.
  void Queue(const std::vector<std::uint8_t>& octets);
  std::size_t Queued() const;
  // No driver: opening the device fails.
  void SetAbsent(bool absent);
  // Every request is refused.
  void SetFailing(bool failing);
  // The driver answers with no octet at all, whatever waits.
  void SetSilent(bool silent);
  // At most this many data octets per reply (1-8).
  void SetChunk(std::size_t chunk);
  // The next n replies carry a count octet of 0x0B and are otherwise empty (the queue stays).
  void GarbleNext(int n);
  // The next reply returns only `returned` octets, count included, of a full reply; the octets
  // cut off are lost.
  void CutNext(std::size_t returned);

  int Opens() const;
  int Requests() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace orv::peers
