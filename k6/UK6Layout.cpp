#include "k6/UK6Layout.h"

#include <utility>

namespace orv {

TInstConf TK6UnitLayout::InstConfCopy() const {
  MutexLock lock(ConfLock);
  return published_;
}

bool TK6UnitLayout::CommandTarget(std::uint8_t RChan, std::uint8_t& Stream, std::uint8_t& Chan) const {
  MutexLock lock(ConfLock);
  const TInstConf& ic = published_;
  for (int k = 0; k < kCardSlots; ++k) {
    const unsigned first = ic.chCardStr[k];
    if (RChan < first || RChan >= first + ic.chCardCnt[k]) continue;
    if (k > 0 && ic.chCardTyp[k] == kCardKindContinued) {
      Stream = static_cast<std::uint8_t>(k - 1);
      Chan = static_cast<std::uint8_t>(RChan - first + ic.chCardCnt[k - 1]);
    } else {
      Stream = static_cast<std::uint8_t>(k);
      Chan = static_cast<std::uint8_t>(RChan - first);
    }
    return true;
  }
  return false;
}

bool TK6UnitLayout::CardOfChannel(std::uint8_t RChan, TK6CardOfChannel& card) const {
  MutexLock lock(ConfLock);
  for (int k = 0; k < kCardSlots; ++k) {
    const std::uint8_t first = published_.chCardStr[k];
    if (RChan < first || RChan >= unsigned(first) + published_.chCardCnt[k]) continue;
    card = {k, first, published_.chCardTyp[k]};
    return true;
  }
  return false;
}

void TK6UnitLayout::OfferLayout(const TInstConf& conf, bool outputs) {
  MutexLock lock(layoutLock_);
  pending_ = conf;
  pendingOutputs_ = outputs;
}

void TK6UnitLayout::PublishLayout() {
  MutexLock lock(ConfLock);
  published_ = InstConf;
}

bool TK6UnitLayout::TakeOfferedLayout(TInstConf& conf, bool& outputs) {
  MutexLock lock(layoutLock_);
  if (!pending_) return false;
  conf = *pending_;
  pending_.reset();
  outputs = pendingOutputs_;
  return true;
}

}  // namespace orv
