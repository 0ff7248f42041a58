#include "ui/EngineOps.h"

#include <atomic>

namespace orv {
namespace engine_ops_detail {

std::string Arg(std::int64_t v) { return std::to_string(v); }

std::string Arg(std::string_view v) {
  std::string out = "\"";
  for (char c : v) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

std::string HexBytes(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  return out;
}

}  // namespace engine_ops_detail

namespace {
EngineOperations g_engine;
std::atomic<EngineOperations*> g_ops{nullptr};
}  // namespace

EngineOperations& EngineOps() {
  EngineOperations* o = g_ops.load(std::memory_order_acquire);
  return o != nullptr ? *o : g_engine;
}

void SetEngineOperations(EngineOperations* ops) { g_ops.store(ops, std::memory_order_release); }

}  // namespace orv
