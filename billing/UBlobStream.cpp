#include "billing/UBlobStream.h"

#include <memory>

namespace orv {
namespace {
std::unique_ptr<std::vector<std::uint8_t>> g_stream;
}

void CreateRecordingBlobStream() { g_stream = std::make_unique<std::vector<std::uint8_t>>(); }
void FreeRecordingBlobStream() { g_stream.reset(); }
std::vector<std::uint8_t>* RecordingBlobStream() { return g_stream.get(); }

}  // namespace orv
