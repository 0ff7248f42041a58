#pragma once
// The database connection and statement objects, over the MariaDB client library.
//
// A connection holds its parameters as the settings give them and opens one session with them; a
// query holds one statement text whose ":Name" markers are its parameters, runs it on its
// connection and keeps the rows of a statement that returns rows. A statement with parameters
// runs as a prepared statement with bound values, so no value ever becomes part of the statement
// text, whatever it holds; binary data is streamed to the server as a long parameter.
//
// Every blocking call of the library is bounded by the connection's time-out (connecting, reading
// and writing). The password goes to the library only: no error text, log or event carries it.
//
// Results: operations return true on success, otherwise false with the error text in
// LastError() (UTF-8). Nothing throws. One connection and its queries are used by one thread at
// a time; the connection's owner hands it to another thread only with a happens-before edge (a
// thread start, a release/acquire flag).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/DateTime.h"

struct st_mysql;       // MYSQL of the client library
struct st_mysql_stmt;  // MYSQL_STMT of the client library

namespace orv {

inline constexpr char kSqlProtocolMySql[] = "mysql";
inline constexpr char kSqlProtocolMsSql[] = "mssql";
// The time-out in seconds of connecting, of each read and of each write when the connection's
// properties name none.
inline constexpr unsigned kSqlDefaultTimeoutS = 30;

// A parameter's value of the date-time kind (a date outside years 1 to 9999 is bound as null).
struct TSqlDateTime {
  TDateTime Value = 0;
};
// A parameter's value of binary data, streamed to the server as a long parameter.
struct TSqlBlob {
  std::vector<std::uint8_t> Bytes;
};
// A parameter's value: null, an integer, text (its Windows-1250 bytes, as the records hold them),
// a date and time, or binary data.
using TSqlValue = std::variant<std::monostate, std::int64_t, std::string, TSqlDateTime, TSqlBlob>;

// A statement text with the values of its named parameters: what a caller hands to a query that
// runs on another thread.
struct TSqlStatement {
  std::string Sql;
  std::vector<std::pair<std::string, TSqlValue>> Params;
};

// The parameter markers of a statement text: the text with each marker replaced by "?", the
// distinct names in order of first appearance, and for each "?" the index of its name. Markers
// inside quoted text ('...', "..."), quoted names (`...`) and comments are text. Exposed for
// tests and the fuzz target.
struct TSqlMarkers {
  std::string Prepared;
  std::vector<std::string> Names;
  std::vector<std::size_t> Markers;
};
TSqlMarkers ParseSqlMarkers(std::string_view text);

class TSqlConnection {
 public:
  TSqlConnection();
  ~TSqlConnection();
  TSqlConnection(const TSqlConnection&) = delete;
  TSqlConnection& operator=(const TSqlConnection&) = delete;

  // The parameters; they take effect at the next Connect. Texts are UTF-8, as the settings give
  // them; they reach the library in Windows-1250, the character set of the whole connection.
  void SetProtocol(std::string_view protocol) { protocol_ = protocol; }
  const std::string& Protocol() const { return protocol_; }
  void SetHostName(std::string_view host) { host_ = host; }
  const std::string& HostName() const { return host_; }
  void SetPort(std::uint16_t port) { port_ = port; }
  std::uint16_t Port() const { return port_; }
  void SetUser(std::string_view user) { user_ = user; }
  const std::string& User() const { return user_; }
  void SetPassword(std::string_view password) { password_ = password; }
  // Compares without handing the password out.
  bool PasswordEquals(std::string_view password) const { return password_ == password; }
  // The database the session selects when it opens; empty for none.
  void SetDatabase(std::string_view database) { database_ = database; }
  const std::string& Database() const { return database_; }
  // "name=value" properties: "codepage=CP1250" chooses the character set, "timeout=30" the
  // time-out in seconds of connecting, reading and writing (kSqlDefaultTimeoutS without one).
  void ClearProperties() { properties_.clear(); }
  void AddProperty(std::string_view property) { properties_.emplace_back(property); }
  const std::vector<std::string>& Properties() const { return properties_; }
  // The server's Unix socket, used when the host is empty or "localhost" (the library's default
  // socket without one). Not a setting: tests and benchmarks reach a private server this way.
  void SetUnixSocket(std::string_view path) { unixSocket_ = path; }

  // Opens the session (closing an open one first).
  [[nodiscard]] bool Connect();
  void Disconnect();
  // A session is open. A session the server dropped stays "open" until the first statement on it
  // fails and the caller disconnects, as the statement operations do.
  bool Connected() const { return handle_ != nullptr; }
  const std::string& LastError() const { return error_; }
  // Asks the server whether the open session still stands (one round trip, nothing re-opened).
  // False with the error in LastError() when it does not, or when no session is open.
  [[nodiscard]] bool Ping();
  // A number for the open session, new at every Connect (unique in the process); 0 when none is
  // open. Work done on a session (a database prepared) is known to hold while this stays.
  std::uint64_t SessionNumber() const { return session_; }
  // The server's version text; empty when not connected.
  std::string ServerVersion() const;
  // The server's number of the session; 0 when not connected.
  std::uint64_t ThreadId() const;
  // The bytes escaped for a quoted string of this session, as the client library escapes them for
  // its character set and SQL mode (under NO_BACKSLASH_ESCAPES quotes are doubled instead).
  // std::nullopt when not connected.
  std::optional<std::string> EscapeString(std::string_view bytes) const;

 private:
  friend class TSqlQuery;
  void SetError(std::string text) { error_ = std::move(text); }
  // A statement prepared on the open session for this text, handed over (nullptr when none);
  // the caller closes it or gives it back with KeepStatement.
  st_mysql_stmt* TakeStatement(std::string_view prepared);
  // Keeps a statement that ran well for the next run of the same text on this session.
  void KeepStatement(std::string_view prepared, st_mysql_stmt* statement);
  void CloseStatements();

  st_mysql* handle_ = nullptr;
  // Statements kept on the open session, the most recently used last: the inserts that run for
  // every call are prepared once a session, not once a row.
  std::vector<std::pair<std::string, st_mysql_stmt*>> statements_;
  std::uint64_t session_ = 0;
  std::string protocol_ = kSqlProtocolMySql;
  std::string host_;
  std::uint16_t port_ = 0;
  std::string user_;
  std::string password_;
  std::string database_;
  std::vector<std::string> properties_;
  std::string unixSocket_;
  std::string error_;
};

class TSqlQuery {
 public:
  explicit TSqlQuery(TSqlConnection* connection = nullptr) : connection_(connection) {}
  TSqlQuery(const TSqlQuery&) = delete;
  TSqlQuery& operator=(const TSqlQuery&) = delete;

  void SetConnection(TSqlConnection* connection) { connection_ = connection; }
  TSqlConnection* Connection() const { return connection_; }

  // Drops the text, the parameters and the rows.
  void Clear();
  // Drops the parameters and the rows and sets a new text (UTF-8; the server gets it in
  // Windows-1250, as it gets text values and sends rows). Its ":Name" markers outside quoted
  // text, quoted names and comments become its parameters, all null until set; a name may
  // appear several times and is compared without regard to case.
  void SetSql(std::string_view text);
  const std::string& Sql() const { return sql_; }
  // The text and the values of a statement handed over from elsewhere; false when a value names
  // no parameter of the text (the others are set all the same).
  bool SetStatement(const TSqlStatement& statement);
  // Sets a parameter; false when the text has no parameter of that name.
  bool SetParam(std::string_view name, TSqlValue value);
  // Sets the index-th parameter, counted in order of first appearance in the text; false when
  // there is none. For statements that run once a row, where looking every name up would cost
  // more than the row.
  bool SetParam(std::size_t index, TSqlValue value);
  // The value of a parameter; nullptr when the text has none of that name.
  const TSqlValue* Param(std::string_view name) const;
  std::size_t ParamCount() const { return values_.size(); }

  // Runs the statement and keeps the rows it returns (none when it returns no rows).
  [[nodiscard]] bool Open();
  // Runs the statement; rows it returns are read and dropped.
  [[nodiscard]] bool ExecSQL();
  // Drops the rows.
  void Close();
  // The last Open succeeded and its rows are kept.
  bool Active() const { return active_; }
  std::uint64_t RowsAffected() const { return rowsAffected_; }
  const std::string& LastError() const { return error_; }

  // The rows as the server sent them: text in Windows-1250, binary values as stored, numbers and
  // dates as text; null as no value. Out-of-range positions read as null.
  std::size_t FieldCount() const { return fields_.size(); }
  const std::string& FieldName(std::size_t field) const;
  // The field's position, or -1 when no field has that name (compared without regard to case).
  int FieldIndex(std::string_view name) const;
  std::size_t RecordCount() const { return rows_.size(); }
  const std::optional<std::string>& Value(std::size_t row, std::size_t field) const;

 private:
  bool Run(bool keepRows);
  bool RunText(st_mysql* h, std::string_view text, bool keepRows);
  bool RunPrepared(st_mysql* h, bool keepRows);
  bool Fail(std::string text);

  // A text with its markers.
  struct TParsed {
    std::string Sql;
    TSqlMarkers Markers;
  };

  TSqlConnection* connection_;
  std::string sql_;
  // The markers of the text: the text as the server prepares it (each marker replaced by "?"),
  // for each "?" the index of its parameter, and the parameters' names. The last few texts stay
  // parsed, so the statements a query alternates between (a call row, its recording) are parsed
  // once.
  std::shared_ptr<const TParsed> parsed_;
  std::vector<std::shared_ptr<const TParsed>> recent_;
  std::vector<TSqlValue> values_;
  bool active_ = false;
  std::uint64_t rowsAffected_ = 0;
  std::vector<std::string> fields_;
  std::vector<std::vector<std::optional<std::string>>> rows_;
  std::string error_;
};

}  // namespace orv
