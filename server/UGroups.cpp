#include "server/UGroups.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "core/Ansi.h"
#include "core/URecordingState.h"
#include "core/USettingsStore.h"
#include "core/UFiles.h"
#include "platform/Mutex.h"

namespace orv {
namespace {

using Guard = MutexLock;
constexpr int kNumberGroups = 256;
constexpr int kMembers = 8;

bool UsedAccount(const TKontoD& a) {
  static constexpr std::uint8_t kFree[16] = {};
  return std::memcmp(a.KeyNr, kFree, sizeof kFree) != 0;
}

bool HasKey(const TKontoD& a, const std::string& keyId) {
  return UsedAccount(a) && KeyRecordToHex(a.KeyNr) == keyId;
}

std::string Joined(const ShortString<16>* items, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (items[i].Length() == 0) continue;
    if (!out.empty()) out += '+';
    out += items[i].Get();
  }
  return out;
}

void ScheduleNumberGroupSave() { SetNumberGroupSaveTime(Now() + kGroupSaveDelay); }
void ScheduleAccountSave() { SetUserGroupSaveTime(Now() + kGroupSaveDelay); }
void ScheduleRuleSave() { SetRulesGroupSaveTime(Now() + kGroupSaveDelay); }

// Runs a change on the block in one hold of GroupsLock; op sets `changed` when it stored
// something, and the save is scheduled after the lock is released (the save times have a lock
// of their own, never taken inside GroupsLock).
template <class Op>
bool Change(void (*schedule)(), Op op) {
  bool changed = false, result;
  {
    Guard g(GroupsLock());
    result = op(LockedGroups(), changed);
  }
  if (changed) schedule();
  return result;
}

}  // namespace

int CollectGroupMembers(std::vector<std::string>& list) {
  std::unordered_set<std::string> seen(list.begin(), list.end());
  seen.reserve(list.size() + kNumberGroups * kMembers + kAccountSlots * kMembers);
  auto add = [&](const ShortString<16>& s) {
    if (s.Length() == 0) return;
    std::string text = s.Get();
    if (seen.insert(text).second) list.push_back(std::move(text));
  };
  Guard g(GroupsLock());
  const TGroups& t = LockedGroups();
  for (const TNumberGroup& n : t.NumberGroups)
    for (const auto& m : n.Numbers) add(m);
  for (const TKontoD& a : t.Accounts)
    if (UsedAccount(a))
      for (const auto& m : a.Group) add(m);
  return static_cast<int>(list.size());
}

std::string FindNumberGroup(const std::string& name) {
  const std::string key = ToAnsi(name);
  Guard g(GroupsLock());
  for (const TNumberGroup& n : LockedGroups().NumberGroups)
    if (n.Name.Raw() == key) return Joined(n.Numbers, kMembers);
  return {};
}

std::string FindUserGroup(const std::string& keyId) {
  Guard g(GroupsLock());
  for (const TKontoD& a : LockedGroups().Accounts)
    if (HasKey(a, keyId)) return Joined(a.Group, kMembers);
  return {};
}

bool AddToNumberGroup(const std::string& name, const std::string& number) {
  const std::string n = ToAnsi(name), num = ToAnsi(number);
  // A text that does not fit a field is refused, never cut.
  if (n.size() > 16 || num.size() > 16 || num.empty()) return false;
  return Change(ScheduleNumberGroupSave, [&](TGroups& t, bool& changed) {
    for (TNumberGroup& grp : t.NumberGroups) {
      if (grp.Name.Raw() != n) continue;
      for (const auto& m : grp.Numbers)
        if (m.Raw() == num) return false;
      for (auto& m : grp.Numbers) {
        if (m.Length() != 0) continue;
        (void)m.SetRaw(num);
        return changed = true;
      }
      return false;
    }
    for (TNumberGroup& grp : t.NumberGroups) {
      if (grp.Name.Length() != 0) continue;
      (void)grp.Name.SetRaw(n);
      for (auto& m : grp.Numbers) m.Clear();
      (void)grp.Numbers[0].SetRaw(num);
      return changed = true;
    }
    return false;
  });
}

bool AddToUserGroup(const std::string& keyId, const std::string& name) {
  const std::string n = ToAnsi(name);
  if (n.size() > 16 || n.empty()) return false;
  return Change(ScheduleAccountSave, [&](TGroups& t, bool& changed) {
    for (TKontoD& a : t.Accounts) {
      if (!HasKey(a, keyId)) continue;
      for (const auto& m : a.Group)
        if (m.Raw() == n) return false;
      for (auto& m : a.Group) {
        if (m.Length() != 0) continue;
        (void)m.SetRaw(n);
        return changed = true;
      }
      return false;
    }
    return false;
  });
}

bool RemoveFromNumberGroup(const std::string& name, const std::string& number) {
  const std::string n = ToAnsi(name), num = ToAnsi(number);
  return Change(ScheduleNumberGroupSave, [&](TGroups& t, bool& changed) {
    for (TNumberGroup& grp : t.NumberGroups) {
      if (grp.Name.Raw() != n) continue;
      changed = true;
      bool left = false;
      for (auto& m : grp.Numbers) {
        if (m.Raw() == num) m.Clear();
        if (m.Length() != 0) left = true;
      }
      if (!left) grp.Name.Clear();
    }
    return changed;
  });
}

bool RemoveFromUserGroup(const std::string& keyId, const std::string& name) {
  const std::string n = ToAnsi(name);
  return Change(ScheduleAccountSave, [&](TGroups& t, bool& changed) {
    for (TKontoD& a : t.Accounts) {
      if (!HasKey(a, keyId)) continue;
      changed = true;
      for (auto& m : a.Group)
        if (m.Raw() == n) m.Clear();
    }
    return changed;
  });
}

bool ClearNumberGroup(const std::string& name) {
  const std::string n = ToAnsi(name);
  return Change(ScheduleNumberGroupSave, [&](TGroups& t, bool& changed) {
    for (TNumberGroup& grp : t.NumberGroups) {
      if (grp.Name.Raw() != n) continue;
      changed = true;
      grp.Name.Clear();
      for (auto& m : grp.Numbers) m.Clear();
    }
    return changed;
  });
}

bool ClearUserGroup(const std::string& keyId) {
  return Change(ScheduleAccountSave, [&](TGroups& t, bool& changed) {
    for (TKontoD& a : t.Accounts) {
      if (!HasKey(a, keyId)) continue;
      changed = true;
      for (auto& m : a.Group) m.Clear();
    }
    return changed;
  });
}

int ListGroupRules(std::vector<std::string>& list) {
  Guard g(GroupsLock());
  for (const TGroupRule& r : LockedGroups().Rules)
    if (r.Name.Length() != 0) list.push_back(r.Name.Get());
  return static_cast<int>(list.size());
}

bool ReadGroupRule(const std::string& text, TGroupRuleValue& out) {
  const std::string key = ToAnsi(text);
  Guard g(GroupsLock());
  for (const TGroupRule& r : LockedGroups().Rules) {
    if (r.Name.Raw() != key) continue;
    out.Text = r.Name.Get();
    out.Number = r.Reserved;
    out.Flag1 = r.Incoming != 0;
    out.Flag2 = r.Outgoing != 0;
    return true;
  }
  return false;
}

bool WriteGroupRule(const TGroupRuleValue& rule) {
  std::string text = ToAnsi(rule.Text);
  if (text.size() > 16) text.resize(16);  // rule texts are cut, as the clients expect
  return Change(ScheduleRuleSave, [&](TGroups& t, bool& changed) {
    TGroupRule* target = nullptr;
    for (TGroupRule& r : t.Rules)
      if (r.Name.Raw() == text) {
        target = &r;
        break;
      }
    if (target == nullptr)
      for (TGroupRule& r : t.Rules)
        if (r.Name.Length() == 0) {
          target = &r;
          break;
        }
    if (target == nullptr) return false;
    (void)target->Name.SetRaw(text);
    target->Reserved = rule.Number;
    target->Incoming = rule.Flag1 ? 1 : 0;
    target->Outgoing = rule.Flag2 ? 1 : 0;
    return changed = true;
  });
}

bool DeleteGroupRule(const std::string& text) {
  const std::string key = ToAnsi(text);
  return Change(ScheduleRuleSave, [&](TGroups& t, bool& changed) {
    for (TGroupRule& r : t.Rules) {
      if (r.Name.Raw() != key) continue;
      r.Name.Clear();
      changed = true;
    }
    return changed;
  });
}

}  // namespace orv
