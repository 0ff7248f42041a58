#include "core/UKeyIdFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace orv {
namespace {

constexpr int kMaxLines = 64;
constexpr std::size_t kMaxFileBytes = 16384;  // a few ids need a line; a larger file is read no further

std::string_view Trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string KeyIdListFromText(std::string_view text, std::string_view name) {
  std::string_view list;
  for (int n = 0; n < kMaxLines && !text.empty(); ++n) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::size_t eq = line.find('=');
    if (eq != std::string_view::npos && Trim(line.substr(0, eq)) == name) list = line.substr(eq + 1);
  }
  return std::string(Trim(list));
}

std::string ReadKeyIdList(const std::string& path, std::string_view name) {
  std::ifstream in(path, std::ios::binary);
  std::string text(kMaxFileBytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return KeyIdListFromText(text, name);
}

std::vector<std::string> SplitKeyIdList(std::string_view list, std::size_t max) {
  std::vector<std::string> ids;
  std::size_t start = 0;
  while (ids.size() < max && start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    ids.emplace_back(Trim(list.substr(start, end - start)));
    start = end + 1;
  }
  return ids;
}

bool WriteKeyIdList(const std::string& path, std::string_view name, const std::string& list) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  (void)::fchmod(fd, 0600);
  std::string text(name);
  text.append(1, '=').append(list).append(1, '\n');
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return (::close(fd) == 0) && ok;
}

}  // namespace orv
