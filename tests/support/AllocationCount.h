#pragma once
// Replaces the program's global operator new and delete to count every allocation, so a benchmark
// can report allocations per item. Include it in exactly one file of a program.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace orv::test {

inline std::atomic<std::uint64_t> gAllocations{0};

inline std::uint64_t Allocations() { return gAllocations.load(std::memory_order_relaxed); }

}  // namespace orv::test

// The replacement delete frees what the replacement new took from malloc, which GCC cannot see
// once they are inlined into the standard containers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  orv::test::gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
