// Text from outside that reaches a statement: a channel script's statement (its ":Name" markers
// become parameters) and a caller's number (the contact lookup). The markers must stay inside the
// text and name known parameters; the number must reach the statement only as its bound value.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "billing/USqlConnection.h"
#include "billing/USqlInsert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string s(reinterpret_cast<const char*>(data), size);
  const orv::TSqlMarkers m = orv::ParseSqlMarkers(s);
  if (m.Prepared.size() > s.size()) std::abort();
  for (std::size_t k : m.Markers)
    if (k >= m.Names.size()) std::abort();
  for (const std::string& name : m.Names)
    if (name.empty()) std::abort();

  const orv::TSqlStatement st = orv::BuildContactLookupQuery(s);
  const orv::TSqlMarkers lm = orv::ParseSqlMarkers(st.Sql);
  if (lm.Names.size() != 1 || lm.Markers.size() != 10 || st.Params.size() != 1) std::abort();
  orv::TSqlQuery q;
  if (!q.SetStatement(st)) std::abort();
  return 0;
}
