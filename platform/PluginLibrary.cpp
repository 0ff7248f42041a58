#include "platform/PluginLibrary.h"

#include <dlfcn.h>

namespace orv {

bool PlainPluginName(std::string_view name) {
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool TPluginLibrary::Open(const std::string& folder, std::string_view name, bool* refused) {
  Close();
  error_.clear();
  if (refused != nullptr) *refused = false;
  if (!PlainPluginName(name)) {
    if (refused != nullptr) *refused = true;
    error_ = "refused name";
    return false;
  }
  const std::string path = folder + std::string(name);
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* e = ::dlerror();
    error_ = e != nullptr ? e : "not loaded";
  }
  return handle_ != nullptr;
}

void TPluginLibrary::Close() {
  if (handle_ != nullptr) ::dlclose(handle_);
  handle_ = nullptr;
}

void* TPluginLibrary::Entry(const char* symbol) const {
  return handle_ != nullptr ? ::dlsym(handle_, symbol) : nullptr;
}

}  // namespace orv
