#pragma once
// The test CTI and SMS plug-ins (tests/peers/plugins/) from a test: copied into a data folder under
// the names the server loads, and driven through their control entry points. A control object
// opens the library the server has loaded (the same copy, so the same state) and holds it open,
// so its log can still be read after the server unloaded it.
//
// The built plug-ins' paths come from the test program's definitions ORV_TEST_CTI_PLUGIN and
// ORV_TEST_SMS_PLUGIN.
#include <dlfcn.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace orv::test {

// Copies a built plug-in into folder (ending in '/') as name.
inline void InstallPlugin(const std::string& built, const std::string& folder,
                          const std::string& name) {
  // A new file, never the old one rewritten: a process may still have the old one mapped.
  std::filesystem::remove(folder + name);
  std::filesystem::copy_file(built, folder + name);
}

// Control of a plug-in file that is loaded (or loads it: RTLD_NOLOAD is not used, so the copy is
// opened when nobody has yet).
class PluginControl {
 public:
  explicit PluginControl(const std::string& path)
      : handle_(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) throw std::runtime_error("cannot open " + path);
  }
  ~PluginControl() {
    if (handle_ != nullptr) ::dlclose(handle_);
  }
  PluginControl(const PluginControl&) = delete;
  PluginControl& operator=(const PluginControl&) = delete;

  template <class Fn>
  Fn Get(const char* name) const {
    auto f = reinterpret_cast<Fn>(::dlsym(handle_, name));
    if (f == nullptr) throw std::runtime_error(std::string("no entry ") + name);
    return f;
  }
  // The plug-in's log, read through its Test...Log entry point.
  std::string Log(const char* entry) const {
    auto f = Get<int (*)(char*, int)>(entry);
    std::vector<char> buf(static_cast<std::size_t>(f(nullptr, 0)) + 1);
    f(buf.data(), static_cast<int>(buf.size()));
    return std::string(buf.data());
  }

 private:
  void* handle_;
};

// The test CTI plug-in of a data folder.
class TestCti : public PluginControl {
 public:
  explicit TestCti(const std::string& path) : PluginControl(path) {}
  void Command(const std::string& line) const {
    Get<void (*)(const char*)>("TestCtiCommand")(line.c_str());
  }
  std::string Log() const { return PluginControl::Log("TestCtiLog"); }
};

// The test SMS plug-in of a data folder.
class TestSms : public PluginControl {
 public:
  explicit TestSms(const std::string& path) : PluginControl(path) {}
  void SetStartResult(std::int32_t r) const {
    Get<void (*)(std::int32_t)>("TestSmsSetStartResult")(r);
  }
  std::string Log() const { return PluginControl::Log("TestSmsLog"); }
};

}  // namespace orv::test
