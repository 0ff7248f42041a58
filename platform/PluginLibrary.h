#pragma once
// Plug-ins are shared objects with a C ABI of our own, named by a plain file name in the data
// folder. A name is accepted only when it is plain: not empty, no '/' or '\\', not "." or "..",
// no ".." anywhere, and no control character; any other name is refused before the file system
// is asked, so a setting that a client wrote can never reach a library elsewhere.
//
// Results: Open gives nullptr when the name is refused or the library does not load; Entry gives
// nullptr for a missing entry point. No exception leaves these functions.
#include <string>
#include <string_view>

namespace orv {

bool PlainPluginName(std::string_view name);

class TPluginLibrary {
 public:
  TPluginLibrary() = default;
  ~TPluginLibrary() { Close(); }
  TPluginLibrary(const TPluginLibrary&) = delete;
  TPluginLibrary& operator=(const TPluginLibrary&) = delete;

  // folder ends with '/'. False when the name is not plain (refused) or the library did not load;
  // *refused tells the two apart.
  bool Open(const std::string& folder, std::string_view name, bool* refused = nullptr);
  void Close();
  bool Loaded() const { return handle_ != nullptr; }
  void* Entry(const char* symbol) const;
  // The loader's last error text (for the journal).
  const std::string& Error() const { return error_; }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace orv
