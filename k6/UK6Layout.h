#pragma once
// The layout of one K6 unit as its link holds it: which card sits in which slot, how its streams
// are framed, which channels are the unit's (TInstConf), and a new layout waiting to be taken over.
//
// The link thread works on its own copy, InstConf: the owner sets it before the link runs, and
// afterwards only the link thread changes it (at the start of a pass, from the pending layout).
// Every change is published under ConfLock, and every other thread reads only that published
// copy, so the link thread reads its layout without a lock and nobody reads a layout half
// written. A layout from another thread (the inventory) is offered as the pending layout; the
// link thread takes it over at the start of its next pass.
#include <atomic>
#include <cstdint>
#include <optional>

#include "k6/UK6Conf.h"
#include "platform/Mutex.h"

namespace orv {

// Where a channel of the unit sits: its card slot, the card's first channel and kind.
struct TK6CardOfChannel {
  int slot = 0;
  std::uint8_t first = 0;
  std::uint8_t kind = 0;
};

class TK6UnitLayout {
 public:
  TK6UnitLayout() = default;
  TK6UnitLayout(const TK6UnitLayout&) = delete;
  TK6UnitLayout& operator=(const TK6UnitLayout&) = delete;

  // The link thread's layout (see the top of the file).
  TInstConf InstConf{};

  // ---- Any thread: the published layout.
  TInstConf InstConfCopy() const EXCLUDES(ConfLock);
  // The stream and channel within it that commands for unit channel RChan go to: a channel of a
  // continuing card (0x30) is addressed through the card before it, counted on from its channels.
  bool CommandTarget(std::uint8_t RChan, std::uint8_t& Stream, std::uint8_t& Chan) const EXCLUDES(ConfLock);
  // The card slot that holds unit channel RChan; false when no card does.
  bool CardOfChannel(std::uint8_t RChan, TK6CardOfChannel& card) const EXCLUDES(ConfLock);

  // Offers a new layout, with the channel outputs to be rebuilt (outputs) or not; the link thread
  // takes it over at the start of its next pass. A later offer replaces one not yet taken.
  void OfferLayout(const TInstConf& conf, bool outputs) EXCLUDES(layoutLock_);
  // How many offered layouts were taken over so far (an offer waits until this moves on).
  std::uint32_t LayoutsTaken() const { return layoutsTaken_.load(); }

 protected:
  // ---- The link thread (or the owner while no link thread runs).
  // InstConf made the published copy.
  void PublishLayout() EXCLUDES(ConfLock);
  // The offered layout, taken: false when none waits.
  bool TakeOfferedLayout(TInstConf& conf, bool& outputs) EXCLUDES(layoutLock_);
  // Counts a taken layout as applied.
  void LayoutTaken() { ++layoutsTaken_; }

 private:
  mutable Mutex ConfLock{lock_ranks::kK6Conf};
  TInstConf published_ GUARDED_BY(ConfLock){};
  Mutex layoutLock_{lock_ranks::kK6Layout};
  std::optional<TInstConf> pending_ GUARDED_BY(layoutLock_);
  bool pendingOutputs_ GUARDED_BY(layoutLock_) = false;
  std::atomic<std::uint32_t> layoutsTaken_{0};
};

}  // namespace orv
