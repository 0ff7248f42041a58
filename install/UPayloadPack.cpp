#include "install/UPayloadPack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/Ansi.h"
#include "core/Paths.h"
#include "core/UCommandLine.h"
#include "install/UInstallPayload.h"
#include "install/UZStream.h"

namespace orv {
namespace {

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> f;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return f;
}

bool Fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

// A catalogue text field: Windows-1250, and it must come back unchanged, without the separators
// of the catalogue.
bool AnsiField(const std::string& utf8, std::string& ansi) {
  ansi = ToAnsi(utf8);
  if (FromAnsi(ansi) != utf8) return false;
  return ansi.find_first_of("\t\r\n") == std::string::npos;
}

}  // namespace

bool ReadPackList(const std::string& path, std::vector<TPackItem>& items, std::string* error) {
  std::string text;
  if (!ReadWholeFile(path, text)) return Fail(error, "cannot read " + path);
  const std::filesystem::path base = std::filesystem::path(path).parent_path();
  std::size_t start = 0;
  int lineNo = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = SplitTabs(line);
    if (f.size() != 5 || f[4].empty())
      return Fail(error, path + ":" + std::to_string(lineNo) + ": five TAB-separated fields expected");
    TPackItem item{f[0], f[1], f[2], f[3], f[4]};
    if (!std::filesystem::path(item.Source).is_absolute()) item.Source = (base / item.Source).string();
    items.push_back(std::move(item));
  }
  return true;
}

bool BuildPayload(const std::vector<TPackItem>& items, int level, std::string& payload,
                  std::string* error) {
  std::string catalog;
  std::string data;
  for (const TPackItem& item : items) {
    std::string content;
    if (!ReadWholeFile(item.Source, content)) return Fail(error, "cannot read " + item.Source);
    if (content.size() > static_cast<std::size_t>(INT32_MAX))
      return Fail(error, item.Source + " is too large for the catalogue");
    std::string stream;
    if (!DeflateStream(content.data(), content.size(), level, stream))
      return Fail(error, "cannot compress " + item.Source);
    if (data.size() + stream.size() > static_cast<std::size_t>(INT32_MAX))
      return Fail(error, "the data area would not fit the catalogue's offsets");
    std::string kinds, name, sub, target;
    if (!AnsiField(item.Kinds, kinds) || !AnsiField(item.FileName, name) ||
        !AnsiField(item.SubDir, sub) || !AnsiField(item.Target, target))
      return Fail(error, "a field of " + item.Source + " has no Windows-1250 form");
    char crc[16];
    std::snprintf(crc, sizeof crc, "$%08X", BufCrc32(content.data(), content.size()));
    catalog += kinds + '\t' + name + '\t' + sub + '\t' + target + '\t' +
               std::to_string(content.size()) + '\t' + crc + '\t' + std::to_string(data.size()) +
               '\t' + std::to_string(stream.size()) + "\t\r\n";
    data += stream;
  }
  std::string catalogStream;
  if (!DeflateStream(catalog.data(), catalog.size(), level, catalogStream))
    return Fail(error, "cannot compress the catalogue");
  TInstallPayloadHeader h{};
  const auto magic = PayloadMagic();
  std::memcpy(h.Magic, magic.data(), magic.size());
  h.CatalogSize = static_cast<std::uint32_t>(catalogStream.size());
  h.DataSize = static_cast<std::uint32_t>(data.size());
  payload.assign(reinterpret_cast<const char*>(&h), sizeof h);
  payload += catalogStream;
  payload += data;
  return true;
}

bool WriteInstaller(const std::string& program, const std::string& payload, const std::string& out,
                    std::string* error) {
  std::string image;
  if (!ReadWholeFile(program, image)) return Fail(error, "cannot read " + program);
  const auto magic = PayloadMagic();
  if (::memmem(image.data(), image.size(), magic.data(), magic.size()) != nullptr)
    return Fail(error, program + " holds the payload magic itself");
  const std::string tmp = out + ".part";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0755);
  if (fd < 0) return Fail(error, "cannot create " + tmp);
  const bool ok = WriteFully(fd, image.data(), image.size()) &&
                  WriteFully(fd, payload.data(), payload.size()) && ::fchmod(fd, 0755) == 0;
  if (::close(fd) != 0 || !ok || ::rename(tmp.c_str(), out.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return Fail(error, "cannot write " + out);
  }
  return true;
}

int InstallPackMain(int argc, char** argv) {
  static constexpr TCommandOption kOptions[] = {{"-level="}};
  static constexpr char kUsage[] =
      "Usage: InstallPack PROGRAM LIST OUT [-level=0..9]\n"
      "Writes the installer OUT: the installer program PROGRAM with the payload of the files that\n"
      "LIST names appended, each compressed at the zlib level given (9 by default). LIST has one\n"
      "line per file, five fields separated by TABs: KINDS FILE-NAME SUB-DIR TARGET SOURCE.\n";
  const TCommandLineVerdict verdict =
      CheckCommandLine({.program = "InstallPack", .usage = kUsage, .options = kOptions, .operands = true}, argc, argv);
  if (verdict.stop) return verdict.status;
  std::vector<std::string> pos;
  int level = 9;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("-level=", 0) == 0) {
      level = std::atoi(a.c_str() + 7);
      if (level < 0 || level > 9) level = 9;
    } else {
      pos.push_back(a);
    }
  }
  if (pos.size() != 3) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  std::vector<TPackItem> items;
  std::string payload, error;
  if (!ReadPackList(pos[1], items, &error) || !BuildPayload(items, level, payload, &error) ||
      !WriteInstaller(pos[0], payload, pos[2], &error)) {
    std::fprintf(stderr, "InstallPack: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s: %zu files, payload of %zu bytes\n", pos[2].c_str(), items.size(), payload.size());
  return 0;
}

}  // namespace orv
