#pragma once
// The server's data module: created by the start-up after the system window, freed first at
// shut-down. Its creation loads the configuration files.
namespace orv {

class TServer {
 public:
  TServer();   // DataModuleCreate
  ~TServer();  // DataModuleDestroy
  TServer(const TServer&) = delete;
  TServer& operator=(const TServer&) = delete;
};

}  // namespace orv
