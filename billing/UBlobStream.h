#pragma once
// The shared memory stream that carries a call's audio into the database.
#include <cstdint>
#include <vector>

namespace orv {

void CreateRecordingBlobStream();
void FreeRecordingBlobStream();
// The stream; null outside the span between create and free.
std::vector<std::uint8_t>* RecordingBlobStream();

}  // namespace orv
