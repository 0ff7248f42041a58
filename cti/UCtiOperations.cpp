#include "cti/UCtiOperations.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/DateTime.h"
#include "core/Paths.h"
#include "core/UTypy.h"

namespace orv {
namespace {

// The flag marks both the extension and the line texts begin with.
template <class Info>
std::string FlagMarks(const Info& info) {
  std::string s;
  s += info.OnHook ? "H " : "  ";
  s += info.OnRing ? "R " : "  ";
  s += info.OnConn ? "C " : "  ";
  return s;
}

std::int32_t Result(const std::optional<std::int32_t>& r) { return r ? *r : kCtiNotBound; }

}  // namespace

std::string CtiExtensionStateText(const TAbInfo& info) {
  std::string s = FlagMarks(info) + info.Numb.Get() + " " + info.Ddi.Get() + " ";
  const TDateTime t = info.OnTime;
  if (t != 0) s += FormatShortDate(t) + "_" + FormatLongTime(t);
  return s;
}

std::string CtiLineStateText(const TLmInfo& info) { return FlagMarks(info) + info.Numb.Get() + " "; }

std::string CtiConnectionText(const TCnInfo& info) {
  const bool e1 = CtiPartyPresent(info.Ext1), e2 = CtiPartyPresent(info.Ext2);
  const bool c1 = CtiPartyPresent(info.Co1), c2 = CtiPartyPresent(info.Co2);
  if (e1 && e2) return "Ext" + info.Ext1.AbNr.Get() + "<->Ext" + info.Ext2.AbNr.Get();
  if (e1 && c1) return "Ext" + info.Ext1.AbNr.Get() + "<->Col" + info.Co1.AbNr.Get();
  if (c1 && c2) return "Col" + info.Co1.AbNr.Get() + "<->Col" + info.Co2.AbNr.Get();
  return {};
}

std::int32_t GetCtiExtensionState(std::string_view extension, std::string& text) {
  text.clear();
  TAbInfo info{};
  const auto r = CallCTIGetAbState(extension, info, 0);
  if (r) text = CtiExtensionStateText(info);
  return Result(r);
}

std::int32_t SetCtiExtensionState(std::string_view extension, std::uint8_t code,
                                  std::string_view text) {
  return Result(CallCTISetAbState(extension, text, code));
}

std::int32_t GetCtiLineState(std::string_view line, std::string& text) {
  text.clear();
  TLmInfo info{};
  const auto r = CallCTIGetLmState(line, info, 0);
  if (r) text = CtiLineStateText(info);
  return Result(r);
}

std::int32_t CtiProcessOnce() { return Result(CallCTIProcess()); }

std::int32_t GetCtiConnectionState(std::string_view name, std::uint8_t index, std::string& text) {
  text.clear();
  TCnInfo info{};
  const auto r = CallCTIGetCnState(name, info, static_cast<std::uint8_t>(index + 1));
  if (r && *r >= 0) text = CtiConnectionText(info);
  return Result(r);
}

std::int32_t GetCtiDebug(std::string& buffer, std::int32_t argument) {
  buffer.clear();
  return Result(CallCTIGetDebug(argument, buffer));
}

void ListCtiPlugins(std::vector<std::string>& list) { ListCtiPluginsIn(GetDataFolder(), list); }

void ListCtiPluginsIn(const std::string& folder, std::vector<std::string>& list) {
  std::vector<std::string> found;
  std::error_code ec;
  const std::string dir = folder.empty() ? std::string(".") : folder;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() > 4 && SameNameNoCase(std::string_view(name).substr(name.size() - 4), ".cti") &&
        it->is_regular_file(ec))
      found.push_back(name.substr(0, name.size() - 4));
  }
  std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
    return LessNoCase(a, b);
  });
  list.insert(list.end(), found.begin(), found.end());
}

}  // namespace orv
