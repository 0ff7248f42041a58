#pragma once
// The number groups, the account group names and the group rules of the groups block, as the
// client group commands and the scripts change them. Each operation runs in one hold of
// GroupsLock, so two sessions (or a session and a script) that change the same group at the same
// moment never both take one empty position, and a reader never sees half an operation.
//
// Names, numbers, key ids and rule texts are compared exactly (case and blanks count). An account
// is found by the key id its KeyNr gives (16 upper-case hexadecimal digits); free slots (all-zero
// key) are no account. Each change sets the save time of its file (NumerGrp.K5P, UserGrp.K5P or
// RulesGrp.K5P) to now + 3 minutes; an operation that changes nothing schedules no save.
#include <cstdint>
#include <string>
#include <vector>

#include "core/DateTime.h"

namespace orv {

inline constexpr TDateTime kGroupSaveDelay = 3.0 / (24 * 60);  // 3 minutes

// A group rule as the commands see it.
struct TGroupRuleValue {
  std::string Text;
  std::uint8_t Number = 0;
  bool Flag1 = false;
  bool Flag2 = false;
};

// Adds every non-empty number of every number group (0..255), then every non-empty group name
// of every used account (0..511), each only when the list does not hold that text yet. Returns
// the list's count afterwards.
int CollectGroupMembers(std::vector<std::string>& list);
// The non-empty numbers of the first number group of that name joined with "+"; empty if none.
std::string FindNumberGroup(const std::string& name);
// The non-empty group names of the first account with that key id joined with "+"; empty if none.
std::string FindUserGroup(const std::string& keyId);
bool AddToNumberGroup(const std::string& name, const std::string& number);
bool AddToUserGroup(const std::string& keyId, const std::string& name);
bool RemoveFromNumberGroup(const std::string& name, const std::string& number);
bool RemoveFromUserGroup(const std::string& keyId, const std::string& name);
bool ClearNumberGroup(const std::string& name);
bool ClearUserGroup(const std::string& keyId);
// Adds the text of every rule whose text is not empty, in slot order; returns the list's count.
int ListGroupRules(std::vector<std::string>& list);
// The first rule with that text; false when there is none.
bool ReadGroupRule(const std::string& text, TGroupRuleValue& out);
// Overwrites the first rule of the same text, else takes the first entry with an empty text;
// false when neither exists. A text longer than 16 characters is cut to 16.
bool WriteGroupRule(const TGroupRuleValue& rule);
// Empties the text of every rule with that text (number and flags stay).
bool DeleteGroupRule(const std::string& text);

}  // namespace orv
