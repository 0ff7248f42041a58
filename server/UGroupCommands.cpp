#include "server/UGroupCommands.h"

#include <string>
#include <vector>

#include "core/UConvert.h"
#include "server/UClientSession.h"
#include "server/UGroups.h"

namespace orv {
namespace {

// The two fields a|b of the rest after the word: b runs from the first "|" to the end of the line
// (no "|": b is empty).
void SplitPair(const std::string& rest, std::string& a, std::string& b) {
  const auto bar = rest.find('|');
  a = rest.substr(0, bar);
  b = bar == std::string::npos ? std::string() : rest.substr(bar + 1);
}

void SendList(TClientSession& s, const std::vector<std::string>& list) {
  if (!s.SendLine(std::to_string(list.size()))) return;
  for (const std::string& item : list)
    if (!s.SendLine(item)) return;
}

template <bool (*Op)(const std::string&, const std::string&)>
void PairCommand(TClientSession& s, std::size_t wordLength) {
  std::string a, b;
  SplitPair(s.Rest(wordLength), a, b);
  (void)Op(a, b);
  (void)s.SendLine("OK");  // whether or not anything changed
}

}  // namespace

void CmdGrpAll(TClientSession& s) {
  std::vector<std::string> list;
  (void)CollectGroupMembers(list);
  SendList(s, list);
}

void CmdGrpFromNum(TClientSession& s) { (void)s.SendLine(FindNumberGroup(s.Rest(10))); }
void CmdGrpFromUse(TClientSession& s) { (void)s.SendLine(FindUserGroup(s.Rest(10))); }
void CmdGrpAddNum(TClientSession& s) { PairCommand<AddToNumberGroup>(s, 9); }
void CmdGrpAddUse(TClientSession& s) { PairCommand<AddToUserGroup>(s, 9); }
void CmdGrpDelNum(TClientSession& s) { PairCommand<RemoveFromNumberGroup>(s, 9); }
void CmdGrpDelUse(TClientSession& s) { PairCommand<RemoveFromUserGroup>(s, 9); }

void CmdGrpClrNum(TClientSession& s) {
  (void)ClearNumberGroup(s.Rest(9));
  (void)s.SendLine("OK");
}

void CmdGrpClrUse(TClientSession& s) {
  (void)ClearUserGroup(s.Rest(9));
  (void)s.SendLine("OK");
}

void CmdGrpRulAll(TClientSession& s) {
  std::vector<std::string> list;
  (void)ListGroupRules(list);
  SendList(s, list);
}

void CmdGrpRulRd(TClientSession& s) {
  TGroupRuleValue r;
  if (!ReadGroupRule(s.Rest(8), r)) return (void)s.SendLine("ER");
  (void)s.SendLine("OK" + r.Text + "|" + std::to_string(r.Number) + "|" + (r.Flag1 ? "1" : "0") +
                   "|" + (r.Flag2 ? "1" : "0"));
}

// t|n|f1|f2: the text, the number (its low byte) and the two flags (true when not 0).
void CmdGrpRulWr(TClientSession& s) {
  std::vector<std::string> f;
  const std::string rest = s.Rest(8);
  std::size_t at = 0;
  for (;;) {
    const auto bar = rest.find('|', at);
    f.push_back(rest.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
    if (bar == std::string::npos) break;
    at = bar + 1;
  }
  f.resize(4);
  TGroupRuleValue r;
  r.Text = f[0];
  r.Number = static_cast<std::uint8_t>(StrToInt64Val(f[1]) & 0xFF);
  r.Flag1 = StrToInt64Val(f[2]) != 0;
  r.Flag2 = StrToInt64Val(f[3]) != 0;
  (void)WriteGroupRule(r);
  (void)s.SendLine("OK");
}

void CmdGrpRulDl(TClientSession& s) {
  (void)DeleteGroupRule(s.Rest(8));
  (void)s.SendLine("OK");
}

}  // namespace orv
