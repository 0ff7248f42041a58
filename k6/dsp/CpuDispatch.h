#pragma once
// Picks the AVX2 build of a hot loop when the processor has it. Each such loop is one body,
// compiled twice (plain x86-64 and AVX2, never with fused multiply-add), so both give the same
// bits. Chosen at each call from the processor model that the runtime fills in before main;
// no indirect-function resolvers, which the sanitizers' start-up cannot run.
namespace orv::dsp {

inline bool HasAvx2() { return __builtin_cpu_supports("avx2"); }

}  // namespace orv::dsp

// Marks the shared body of a dispatched loop.
#define ORV_DSP_BODY inline __attribute__((always_inline))
// Marks the AVX2 build of a dispatched loop.
#define ORV_DSP_AVX2 __attribute__((target("avx2")))
