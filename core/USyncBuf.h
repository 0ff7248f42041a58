#pragma once
// Stand-in until the FIFO buffers are built: the monitor queues only need to exist.
#include <cstdint>

namespace orv {

class TBufPacket16 {
 public:
  TBufPacket16(std::uint32_t BufFifoSize, std::uint32_t BufLenSize, bool Synchro)
      : dataSize_(BufFifoSize), lenSize_(BufLenSize), synchro_(Synchro) {}
  std::uint32_t DataSize() const { return dataSize_; }
  std::uint32_t LenSize() const { return lenSize_; }
  bool Synchro() const { return synchro_; }

 private:
  std::uint32_t dataSize_, lenSize_;
  bool synchro_;
};

}  // namespace orv
