/*
 * Opens a session through the MySQL client library and runs statements on it, with or without
 * bound parameters. TSqlQuery::SetSql turns ":Name" markers into "?" and sizes the value list;
 * Open and ExecSQL then go through Run, which sends a text without markers directly and a text
 * with markers through RunPrepared. Rows are copied into the query's own strings, so reading them
 * needs no further library call. Prepared statements that return no rows are lent by the
 * connection, which keeps them for the next run of the same text and closes them before its
 * session ends. A query holds a plain pointer to its connection, so the connection must outlive
 * each run.
 */
#include "billing/USqlConnection.h"

#include <mysql.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>

#include "core/Ansi.h"
#include "core/Paths.h"

namespace orv {

namespace {

// Statements a connection keeps prepared; the oldest is closed to make room.
constexpr std::size_t kKeptStatements = 8;
// Texts a query keeps parsed.
constexpr std::size_t kRecentTexts = 4;

// Long parameters go to the server in pieces of this size. Pieces that fit the client library's
// packet buffer keep it from growing and shrinking the buffer (and the heap) for every piece,
// which made a 100 KB recording cost ten times more.
constexpr std::size_t kLongDataChunk = 16 * 1024;

// The library keeps process-wide state that must be set up once before threads use it.
void InitLibrary() {
  // Constructors running at the same moment on several threads wait here until the one setup has
  // finished.
  static std::once_flag once;
  std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

// Tests ASCII ranges directly, so the locale plays no part and a byte of an accented letter ends a
// marker name.
bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The value of property `name` ("name=value", name without regard to case), or nothing.
std::optional<std::string> PropertyValue(const std::vector<std::string>& props,
                                         std::string_view name) {
  for (const std::string& p : props) {
    // An entry without "=" is skipped, and the first matching entry wins. The value is everything
    // after the first "=", so "a=b=c" gives "b=c" for "a".
    const std::size_t eq = p.find('=');
    if (eq != std::string::npos && SameNameNoCase(std::string_view(p).substr(0, eq), name))
      return p.substr(eq + 1);
  }
  return std::nullopt;
}

const std::optional<std::string>& NullValue() {
  // Value() returns a reference, so its null answer needs an object that outlives the call.
  static const std::optional<std::string> none;
  return none;
}

// A date-time as the library's time record; false when its date lies outside years 1 to 9999
// (days -693,593 to 2,958,465), which no DATETIME column holds.
bool ToMysqlTime(TDateTime t, MYSQL_TIME& out) {
  // The upper bound is exclusive so that the whole last day passes: 2958465.75 is accepted,
  // 2958466.0 is not. NaN has to be caught by isfinite, because both comparisons are false for it.
  if (!std::isfinite(t) || t < -693593.0 || t >= 2958466.0) return false;
  const DateParts p = DecodeDateTime(t);
  // Zeroing first leaves the sub-second part and the sign at zero, so times reach the server in
  // whole seconds.
  out = MYSQL_TIME{};
  out.year = static_cast<unsigned>(p.year);
  out.month = static_cast<unsigned>(p.month);
  out.day = static_cast<unsigned>(p.day);
  out.hour = static_cast<unsigned>(p.hour);
  out.minute = static_cast<unsigned>(p.minute);
  out.second = static_cast<unsigned>(p.second);
  out.time_type = MYSQL_TIMESTAMP_DATETIME;
  return true;
}

// A prepared statement, closed however the run ends.
struct StmtCloser {
  void operator()(MYSQL_STMT* s) const { mysql_stmt_close(s); }
};
using StmtPtr = std::unique_ptr<MYSQL_STMT, StmtCloser>;
struct ResCloser {
  void operator()(MYSQL_RES* r) const { mysql_free_result(r); }
};
using ResPtr = std::unique_ptr<MYSQL_RES, ResCloser>;

// The text belongs to the statement handle, so it is copied out here while the statement is still
// open; the caller's StmtPtr closes it only after Fail has the copy.
std::string StmtError(MYSQL_STMT* s) { return FromAnsi(mysql_stmt_error(s)); }

}  // namespace

// ---- Parameter markers ----------------------------------------------------------------------

TSqlMarkers ParseSqlMarkers(std::string_view text) {
  // One pass from left to right, where each branch consumes at least one character. "a=:X and b=:y
  // or c=:x" gives Prepared "a=? and b=? or c=?", Names {X, y} and Markers {0, 1, 0}: the repeated
  // name shares one value and keeps its first spelling.
  TSqlMarkers m;
  // A marker takes at least two characters and becomes one, so the result never outgrows the text.
  m.Prepared.reserve(text.size());
  const std::size_t n = text.size();
  std::size_t i = 0;
  // Copies text[i] up to (not including) position `end`.
  auto copyTo = [&](std::size_t end) {
    m.Prepared.append(text.substr(i, end - i));
    i = end;
  };
  while (i < n) {
    const char c = text[i];
    if (c == '\'' || c == '"' || c == '`') {
      // Looks for the closing quote. A backslash skips the character after it, except inside
      // backticks, where it is an ordinary character. A doubled quote needs no case of its own:
      // 'it''s' is read as two quoted pieces side by side, with the same result.
      std::size_t j = i + 1;
      while (j < n && text[j] != c) j += (c != '`' && text[j] == '\\') ? 2 : 1;
      // After a trailing backslash or an unclosed quote j can be at or past n; the min keeps the
      // copy inside the text.
      copyTo(std::min(j + 1, n));
    } else if (c == '#' || (c == '-' && i + 2 < n && text[i + 1] == '-' &&
                            (text[i + 2] == ' ' || text[i + 2] == '\t' || text[i + 2] == '\n' ||
                             text[i + 2] == '\r'))) {
      // The line end itself is left for the next turn of the loop, which copies it as ordinary
      // text, so the comment still ends in the prepared text.
      const std::size_t eol = text.find('\n', i);
      copyTo(eol == std::string_view::npos ? n : eol);
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      const std::size_t end = text.find("*/", i + 2);
      copyTo(end == std::string_view::npos ? n : end + 2);
    } else if (c == ':' && i + 1 < n && text[i + 1] == ':') {
      // Both colons are copied at once; otherwise the second one in "a::b" would start a marker
      // named "b".
      copyTo(i + 2);
    } else if (c == ':' && i + 1 < n && IsNameChar(text[i + 1])) {
      std::size_t j = i + 1;
      while (j < n && IsNameChar(text[j])) ++j;
      const std::string_view name = text.substr(i + 1, j - i - 1);
      // k ends as the index of the known name, or as Names.size() for a new one, which is exactly
      // the index the name gets when appended.
      std::size_t k = 0;
      while (k < m.Names.size() && !SameNameNoCase(m.Names[k], name)) ++k;
      if (k == m.Names.size()) m.Names.emplace_back(name);
      m.Markers.push_back(k);
      m.Prepared += '?';
      i = j;
    } else {
      m.Prepared += c;
      ++i;
    }
  }
  return m;
}

// ---- Connection -----------------------------------------------------------------------------

namespace {
// Sessions opened in the process, for their numbers.
std::atomic<std::uint64_t> g_sessions{0};
}  // namespace

TSqlConnection::TSqlConnection() { InitLibrary(); }

TSqlConnection::~TSqlConnection() { Disconnect(); }

bool TSqlConnection::Connect() {
  // Also resets the session number, so a failed attempt leaves the object disconnected instead of
  // on its former session.
  Disconnect();
  if (!SameNameNoCase(protocol_, kSqlProtocolMySql)) {
    SetError("Nieobsługiwany protokół bazy danych: " + protocol_);
    return false;
  }
  unsigned timeoutS = kSqlDefaultTimeoutS;
  if (auto t = PropertyValue(properties_, "timeout")) {
    unsigned v = 0;
    // A value that is not a number, is too large for unsigned, or is 0 leaves the default in
    // place. Parsing stops at the first non-digit, so "45s" counts as 45.
    const auto r = std::from_chars(t->data(), t->data() + t->size(), v);
    if (r.ec == std::errc() && v > 0) timeoutS = v;
  }
  std::string charset = "cp1250";
  if (auto cp = PropertyValue(properties_, "codepage")) charset = Lower(*cp);

  MYSQL* h = mysql_init(nullptr);
  if (!h) {
    SetError("Brak pamięci na połączenie z bazą danych");
    return false;
  }
  const unsigned noLocalFiles = 0;
  // Options must be set between mysql_init and mysql_real_connect, since they shape the connection
  // being made.
  mysql_options(h, MYSQL_SET_CHARSET_NAME, charset.c_str());
  mysql_options(h, MYSQL_OPT_CONNECT_TIMEOUT, &timeoutS);
  mysql_options(h, MYSQL_OPT_READ_TIMEOUT, &timeoutS);
  mysql_options(h, MYSQL_OPT_WRITE_TIMEOUT, &timeoutS);
  // A server may ask the client for any of its files; ours never loads local files.
  mysql_options(h, MYSQL_OPT_LOCAL_INFILE, &noLocalFiles);

  const std::string host = ToAnsi(host_);
  const std::string user = ToAnsi(user_);
  const std::string password = ToAnsi(password_);
  const std::string database = ToAnsi(database_);
  if (!mysql_real_connect(h, host.empty() ? nullptr : host.c_str(), user.c_str(),
                          password.c_str(), database.empty() ? nullptr : database.c_str(), port_,
                          unixSocket_.empty() ? nullptr : unixSocket_.c_str(), 0)) {
    // The error text lives in the handle, so it is copied before mysql_close frees it.
    SetError(FromAnsi(mysql_error(h)));
    mysql_close(h);
    return false;
  }
  // Stored only after success: handle_ is what Connected() and the other operations test, so a
  // half-opened handle is never visible to them.
  handle_ = h;
  // fetch_add returns the former count, so the first session is 1 and 0 stays free to mean "none".
  session_ = g_sessions.fetch_add(1) + 1;
  error_.clear();
  return true;
}

void TSqlConnection::Disconnect() {
  // Kept statements belong to this session and are closed while its handle still exists.
  CloseStatements();
  if (handle_) {
    mysql_close(handle_);
    handle_ = nullptr;
  }
  session_ = 0;
}

bool TSqlConnection::Ping() {
  if (!handle_) {
    SetError("Brak połączenia z bazą danych");
    return false;
  }
  // A failed ping leaves handle_ set, so Connected() stays true until the caller disconnects.
  if (mysql_ping(handle_) != 0) {
    SetError(FromAnsi(mysql_error(handle_)));
    return false;
  }
  return true;
}

// Removes the entry from the list, so ownership passes to the caller and a statement is never both
// in use and open to eviction.
MYSQL_STMT* TSqlConnection::TakeStatement(std::string_view prepared) {
  for (auto it = statements_.begin(); it != statements_.end(); ++it) {
    if (it->first == prepared) {
      MYSQL_STMT* st = it->second;
      statements_.erase(it);
      return st;
    }
  }
  return nullptr;
}

void TSqlConnection::KeepStatement(std::string_view prepared, MYSQL_STMT* statement) {
  // Since a reused statement was taken out and is appended again, the list is ordered by last use
  // and the front is the one unused for longest. With eight kept, a ninth closes that one.
  if (statements_.size() >= kKeptStatements) {
    mysql_stmt_close(statements_.front().second);
    statements_.erase(statements_.begin());
  }
  statements_.emplace_back(std::string(prepared), statement);
}

void TSqlConnection::CloseStatements() {
  for (auto& kept : statements_) mysql_stmt_close(kept.second);
  statements_.clear();
}

std::string TSqlConnection::ServerVersion() const {
  if (!handle_) return {};
  const char* v = mysql_get_server_info(handle_);
  return v ? FromAnsi(v) : std::string();
}

std::uint64_t TSqlConnection::ThreadId() const { return handle_ ? mysql_thread_id(handle_) : 0; }

std::optional<std::string> TSqlConnection::EscapeString(std::string_view bytes) const {
  if (handle_ == nullptr) return std::nullopt;
  // In the worst case each byte becomes two, and the library adds a terminating zero: 3 bytes need
  // room for 7. The resize below cuts the string to the length really written.
  std::string out(bytes.size() * 2 + 1, '\0');
  const unsigned long n = mysql_real_escape_string(handle_, out.data(), bytes.data(),
                                                   static_cast<unsigned long>(bytes.size()));
  if (n == static_cast<unsigned long>(-1)) return std::nullopt;
  out.resize(n);
  return out;
}

// ---- Query ----------------------------------------------------------------------------------

void TSqlQuery::Clear() {
  Close();
  sql_.clear();
  parsed_.reset();
  values_.clear();
  rowsAffected_ = 0;
  error_.clear();
}

void TSqlQuery::SetSql(std::string_view text) {
  Clear();
  sql_ = text;
  // Texts must match byte for byte. A hit does not move its entry, so the entry dropped when the
  // list is full is the one parsed earliest, not the one unused for longest.
  for (std::size_t i = 0; i < recent_.size(); ++i) {
    if (recent_[i]->Sql == text) {
      parsed_ = recent_[i];
      break;
    }
  }
  if (!parsed_) {
    auto parsed = std::make_shared<TParsed>();
    parsed->Sql = text;
    // Parsed after conversion, so Prepared already holds the bytes that go to the server, while
    // Sql stays in UTF-8 for the comparison above.
    parsed->Markers = ParseSqlMarkers(ToAnsi(text));
    if (recent_.size() >= kRecentTexts) recent_.erase(recent_.begin());
    recent_.push_back(parsed);
    parsed_ = std::move(parsed);
  }
  // Clear emptied the list, so each new element is a monostate and its parameter is null until
  // set.
  values_.resize(parsed_->Markers.Names.size());
}

bool TSqlQuery::SetStatement(const TSqlStatement& statement) {
  SetSql(statement.Sql);
  bool ok = true;
  // SetParam stands before "&& ok" so that it still runs after an earlier name has failed.
  for (const auto& [name, value] : statement.Params) ok = SetParam(name, value) && ok;
  return ok;
}

bool TSqlQuery::SetParam(std::string_view name, TSqlValue value) {
  if (!parsed_) return false;
  const std::vector<std::string>& names = parsed_->Markers.Names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (SameNameNoCase(names[i], name)) {
      values_[i] = std::move(value);
      return true;
    }
  }
  return false;
}

bool TSqlQuery::SetParam(std::size_t index, TSqlValue value) {
  if (index >= values_.size()) return false;
  values_[index] = std::move(value);
  return true;
}

// The pointer leads into values_, so it holds only until the text is next set or cleared.
const TSqlValue* TSqlQuery::Param(std::string_view name) const {
  if (!parsed_) return nullptr;
  const std::vector<std::string>& names = parsed_->Markers.Names;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (SameNameNoCase(names[i], name)) return &values_[i];
  return nullptr;
}

void TSqlQuery::Close() {
  active_ = false;
  fields_.clear();
  rows_.clear();
}

const std::string& TSqlQuery::FieldName(std::size_t field) const {
  static const std::string empty;
  return field < fields_.size() ? fields_[field] : empty;
}

int TSqlQuery::FieldIndex(std::string_view name) const {
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (SameNameNoCase(fields_[i], name)) return static_cast<int>(i);
  return -1;
}

// The reference into a row is good until the rows are dropped, which Close and each new run do.
const std::optional<std::string>& TSqlQuery::Value(std::size_t row, std::size_t field) const {
  if (row >= rows_.size() || field >= rows_[row].size()) return NullValue();
  return rows_[row][field];
}

bool TSqlQuery::Open() { return Run(true); }

bool TSqlQuery::ExecSQL() { return Run(false); }

// Drops fields and rows gathered before the error, so a failed run never shows a partial result.
// Returning false lets callers write "return Fail(...)".
bool TSqlQuery::Fail(std::string text) {
  Close();
  error_ = std::move(text);
  return false;
}

bool TSqlQuery::Run(bool keepRows) {
  Close();
  rowsAffected_ = 0;
  error_.clear();
  if (!connection_ || !connection_->handle_) return Fail("Brak połączenia z bazą danych");
  MYSQL* h = connection_->handle_;
  // With no text set, an empty statement is sent and the server's answer becomes the error. A text
  // without markers skips the extra round trip of preparing.
  const bool ok = !parsed_ ? RunText(h, {}, keepRows)
                  : parsed_->Markers.Markers.empty() ? RunText(h, parsed_->Markers.Prepared, keepRows)
                                                     : RunPrepared(h, keepRows);
  // Set even when the statement returned no rows: active means that Open succeeded.
  if (ok && keepRows) active_ = true;
  return ok;
}

bool TSqlQuery::RunText(MYSQL* h, std::string_view text, bool keepRows) {
  if (mysql_real_query(h, text.data(), text.size()) != 0)
    return Fail(FromAnsi(mysql_error(h)));
  // Zero columns means the statement has no result set. Testing this first lets a null from
  // mysql_store_result below be taken as a failure.
  if (mysql_field_count(h) == 0) {
    rowsAffected_ = mysql_affected_rows(h);
    return true;
  }
  // The result is read even when the rows are not wanted, because the session cannot take another
  // statement while one is pending.
  ResPtr res(mysql_store_result(h));
  if (!res) return Fail(FromAnsi(mysql_error(h)));
  rowsAffected_ = mysql_num_rows(res.get());
  if (!keepRows) return true;
  const unsigned nf = mysql_num_fields(res.get());
  const MYSQL_FIELD* f = mysql_fetch_fields(res.get());
  for (unsigned i = 0; i < nf; ++i) fields_.emplace_back(f[i].name, f[i].name_length);
  rows_.reserve(mysql_num_rows(res.get()));
  while (MYSQL_ROW row = mysql_fetch_row(res.get())) {
    // Lengths are needed because a value may contain zero bytes; a null pointer in the row marks
    // SQL null, and its field stays without a value.
    const unsigned long* len = mysql_fetch_lengths(res.get());
    auto& out = rows_.emplace_back(nf);
    for (unsigned i = 0; i < nf; ++i)
      if (row[i]) out[i].emplace(row[i], len[i]);
  }
  return true;
}

bool TSqlQuery::RunPrepared(MYSQL* h, bool keepRows) {
  // Taken from the connection, the statement is closed on every failure below: one the session
  // may have lost is never used again.
  const std::shared_ptr<const TParsed> parsed = parsed_;
  const std::string& text = parsed->Markers.Prepared;
  const std::vector<std::size_t>& markers = parsed->Markers.Markers;
  StmtPtr st(connection_->TakeStatement(text));
  if (!st) {
    st.reset(mysql_stmt_init(h));
    if (!st) return Fail(FromAnsi(mysql_error(h)));
    if (mysql_stmt_prepare(st.get(), text.data(), text.size()) != 0)
      return Fail(StmtError(st.get()));
  }
  const std::size_t n = markers.size();
  // A literal "?" in the text is copied unchanged by ParseSqlMarkers and counted by the server, so
  // it is caught here: "a=? and b=:x" has two placeholders but one marker.
  if (mysql_stmt_param_count(st.get()) != n)
    return Fail("Liczba parametrów nie zgadza się z treścią zapytania");

  // The bound values live in these arrays until the statement has run.
  std::vector<MYSQL_BIND> bind(n);
  // The binds hold pointers into these vectors, so they get their full size now and must not grow
  // afterwards.
  std::vector<long long> ints(n);
  std::vector<MYSQL_TIME> times(n);
  std::vector<unsigned long> lengths(n);
  for (std::size_t i = 0; i < n; ++i) {
    MYSQL_BIND& b = bind[i];
    b = MYSQL_BIND{};
    // There is one bind for each "?", not for each name, so with markers {0, 1, 0} the first value
    // is bound twice.
    const TSqlValue& v = values_[markers[i]];
    if (const auto* iv = std::get_if<std::int64_t>(&v)) {
      ints[i] = *iv;
      b.buffer_type = MYSQL_TYPE_LONGLONG;
      b.buffer = &ints[i];
    } else if (const auto* sv = std::get_if<std::string>(&v)) {
      lengths[i] = static_cast<unsigned long>(sv->size());
      b.buffer_type = MYSQL_TYPE_STRING;
      b.buffer = const_cast<char*>(sv->data());
      b.buffer_length = lengths[i];
      b.length = &lengths[i];
    } else if (const auto* dv = std::get_if<TSqlDateTime>(&v)) {
      if (ToMysqlTime(dv->Value, times[i])) {
        b.buffer_type = MYSQL_TYPE_DATETIME;
        b.buffer = &times[i];
      } else {
        // A date that cannot be stored is sent as null; the run does not fail for it.
        b.buffer_type = MYSQL_TYPE_NULL;
      }
    } else if (const auto* bv = std::get_if<TSqlBlob>(&v)) {
      // Sent below as long data; an empty one is bound as an empty value (a blob without
      // buffer and without long data would reach the server as null).
      static char empty[1] = {0};
      b.buffer_type = MYSQL_TYPE_LONG_BLOB;
      b.buffer = bv->Bytes.empty() ? empty : nullptr;
      b.length = &lengths[i];
      lengths[i] = 0;
    } else {
      b.buffer_type = MYSQL_TYPE_NULL;
    }
  }
  if (mysql_stmt_bind_param(st.get(), bind.data()) != 0) return Fail(StmtError(st.get()));
  // Long data has to follow the bind and precede the execute. A blob of 40,000 bytes goes as
  // pieces of 16,384, 16,384 and 7,232; an empty one sends none.
  for (std::size_t i = 0; i < n; ++i) {
    const auto* bv = std::get_if<TSqlBlob>(&values_[markers[i]]);
    if (!bv) continue;
    const std::vector<std::uint8_t>& bytes = bv->Bytes;
    for (std::size_t off = 0; off < bytes.size(); off += kLongDataChunk) {
      const std::size_t len = std::min(kLongDataChunk, bytes.size() - off);
      if (mysql_stmt_send_long_data(st.get(), static_cast<unsigned>(i),
                                    reinterpret_cast<const char*>(bytes.data() + off),
                                    static_cast<unsigned long>(len)) != 0)
        return Fail(StmtError(st.get()));
    }
  }
  if (mysql_stmt_execute(st.get()) != 0) return Fail(StmtError(st.get()));
  rowsAffected_ = mysql_stmt_affected_rows(st.get());

  ResPtr meta(mysql_stmt_result_metadata(st.get()));
  if (!meta) {
    // Nothing is pending on a statement without rows: it can run again as it is.
    connection_->KeepStatement(text, st.release());
    return true;
  }
  if (!keepRows) return true;  // rows not kept are dropped by the statement's close
  // Brings all rows to the client, which makes the row count on the next line available before the
  // first fetch.
  if (mysql_stmt_store_result(st.get()) != 0) return Fail(StmtError(st.get()));
  rowsAffected_ = mysql_stmt_num_rows(st.get());
  const unsigned nf = mysql_num_fields(meta.get());
  const MYSQL_FIELD* f = mysql_fetch_fields(meta.get());
  for (unsigned i = 0; i < nf; ++i) fields_.emplace_back(f[i].name, f[i].name_length);
  // Each value is fetched as text in two steps: its length first (an empty buffer), then the
  // value into a buffer of that length.
  std::vector<MYSQL_BIND> out(nf);
  std::vector<unsigned long> outLen(nf);
  std::vector<my_bool> outNull(nf);
  for (unsigned i = 0; i < nf; ++i) {
    out[i] = MYSQL_BIND{};
    out[i].buffer_type = MYSQL_TYPE_STRING;
    out[i].length = &outLen[i];
    out[i].is_null = &outNull[i];
  }
  if (mysql_stmt_bind_result(st.get(), out.data()) != 0) return Fail(StmtError(st.get()));
  for (;;) {
    const int rc = mysql_stmt_fetch(st.get());
    if (rc == MYSQL_NO_DATA) break;
    // Truncation is expected here: with buffers of length zero, each non-empty value reports it
    // while outLen receives the real length.
    if (rc != 0 && rc != MYSQL_DATA_TRUNCATED) return Fail(StmtError(st.get()));
    auto& row = rows_.emplace_back(nf);
    for (unsigned i = 0; i < nf; ++i) {
      if (outNull[i]) continue;
      // The value exists from here on, so an empty string stays distinct from null. For "abc"
      // outLen is 3, and the fetch below fills a buffer of 3 bytes.
      std::string& value = row[i].emplace(outLen[i], '\0');
      if (value.empty()) continue;
      MYSQL_BIND one{};
      one.buffer_type = MYSQL_TYPE_STRING;
      one.buffer = value.data();
      one.buffer_length = static_cast<unsigned long>(value.size());
      unsigned long got = 0;
      one.length = &got;
      if (mysql_stmt_fetch_column(st.get(), &one, i, 0) != 0) return Fail(StmtError(st.get()));
    }
  }
  return true;
}

}  // namespace orv
