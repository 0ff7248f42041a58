#include "ui/ULumoNetPol.h"

#include <memory>

namespace orv {
namespace {
// The client holds no connection until a configuration dialog opens one.
struct LumoNetPolClient {
  bool connected = false;
  void Disconnect() { connected = false; }
};
std::unique_ptr<LumoNetPolClient> g_client;
}  // namespace

void LumoNetPolInit() { g_client = std::make_unique<LumoNetPolClient>(); }

void LumoNetPolDone() {
  if (g_client) g_client->Disconnect();
  g_client.reset();
}

}  // namespace orv
