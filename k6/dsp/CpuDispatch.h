#pragma once
// Picks the AVX2 build of a hot loop when the processor has it. Each such loop is one body,
// compiled twice (plain x86-64 and AVX2, never with fused multiply-add), so both give the same
// bits. Chosen at each call from the processor model that the runtime fills in before main;
// no indirect-function resolvers, which the sanitizers' start-up cannot run.
//
// The plain builds can be forced where the processor has AVX2, so that the path of a server
// without it is measured and tested here too: ForcePlainPath, or ORV_DSP_PLAIN=1 in the
// environment (read once, at the first dispatch).
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace orv::dsp {

inline std::atomic<bool>& PlainPathForced() {
  static std::atomic<bool> forced{[] {
    const char* v = std::getenv("ORV_DSP_PLAIN");
    return v != nullptr && std::strcmp(v, "1") == 0;
  }()};
  return forced;
}

inline void ForcePlainPath(bool on) { PlainPathForced().store(on, std::memory_order_relaxed); }

inline bool HasAvx2() {
  return __builtin_cpu_supports("avx2") && !PlainPathForced().load(std::memory_order_relaxed);
}

}  // namespace orv::dsp

// Marks the shared body of a dispatched loop.
#define ORV_DSP_BODY inline __attribute__((always_inline))
// Marks the AVX2 build of a dispatched loop.
#define ORV_DSP_AVX2 __attribute__((target("avx2")))
