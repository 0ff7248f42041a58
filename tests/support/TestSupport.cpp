#include "tests/support/TestSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace orv::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "orvtest-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl + "/";
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

std::vector<std::string> NamesEndingIn(const std::string& folder, const std::string& tail) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string n = e.path().filename().string();
    if (n.size() >= tail.size() && n.compare(n.size() - tail.size(), tail.size(), tail) == 0)
      names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const void* data, std::size_t len) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(static_cast<const char*>(data), static_cast<std::streamsize>(len));
}

void WriteText(const std::string& path, const std::string& text) {
  WriteFile(path, text.data(), text.size());
}

int RunCommand(const std::string& command, std::string* out) {
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  const int status = ::pclose(p);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

int RunPythonFile(const std::string& file, const std::vector<std::string>& args,
                  std::string* out) {
  // The system interpreter: Debian's Python packages (aiosmtpd, pyftpdlib) belong to it. -u: a
  // script that prints a line and then writes bytes to sys.stdout.buffer would otherwise have the
  // bytes come out first whenever PYTHONUNBUFFERED is not set.
  std::string cmd = "/usr/bin/python3 -u " + ShellQuote(file);
  for (const auto& a : args) cmd += " " + ShellQuote(a);
  return RunCommand(cmd, out);
}


ManualClock::ManualClock(TDateTime now, std::uint64_t tickMs) : now_(now), tick_(tickMs) {
  SetClock(this);
}
ManualClock::~ManualClock() { SetClock(nullptr); }
void ManualClock::Advance(std::uint64_t ms) {
  tick_ += ms;
  // One writer (the test) moves the date-time; readers only load it.
  now_.store(now_.load() + static_cast<double>(ms) * kOneMillisecond);
}

KeepCurrentFolder::KeepCurrentFolder() : saved_(std::filesystem::current_path().string()) {}
KeepCurrentFolder::~KeepCurrentFolder() {
  std::error_code ec;
  std::filesystem::current_path(saved_, ec);
}

std::string SourceDir() {
  if (const char* s = std::getenv("ORV_SOURCE_DIR")) return std::string(s) + "/";
#ifdef ORV_SOURCE_DIR
  return std::string(ORV_SOURCE_DIR) + "/";
#else
  return "./";
#endif
}

}  // namespace orv::test
