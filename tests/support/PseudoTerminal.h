#pragma once
// A pseudo-terminal pair for the tests of serial links: the code under test opens the slave side
// by its path, the test talks on the master.
#include <pty.h>
#include <unistd.h>

#include <string>

namespace orv::test {

struct PseudoTerminal {
  int master = -1;
  std::string path;  // the slave's path; empty when no pair could be made
  PseudoTerminal() {
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) == 0) {
      path = name;
      ::close(slave);  // the code under test opens it again by name
    }
  }
  ~PseudoTerminal() {
    if (master >= 0) ::close(master);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
};

}  // namespace orv::test
