#include "cti/UScriptIo.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "core/Ansi.h"
#include "core/Paths.h"
#include "core/UChannelState.h"
#include "core/UFiles.h"
#include "core/ULogSys.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "core/UTypy.h"
#include "cti/UMorvel.h"
#include "cti/UPortDio.h"
#include "cti/UScriptDatabase.h"
#include "cti/UScriptOperand.h"
#include "cti/UScriptProgram.h"
#include "cti/USmsPlugin.h"
#include "cti/UW8.h"
#include "platform/FolderFile.h"
#include "platform/Mutex.h"

namespace orv {
namespace {

using sv = std::string_view;

constexpr std::uint8_t kEventSqlError = 72;
constexpr std::uint8_t kEventSqlOk = 73;
constexpr std::uint32_t kSqlErrorEventBit = 0x4;  // "on_sql_err"
constexpr char kScriptDatabaseName[] = "quelda";
constexpr char kScriptLogName[] = "TT9.Log";
constexpr std::size_t kMaxLoadedLineBytes = 65536;
constexpr int kDeleteAttempts = 100;
constexpr std::uint32_t kDeleteRetryMs = 100;
constexpr char kClosedDataSetText[] = "Cannot perform this operation on a closed dataset";
constexpr char kNotConnectedText[] = "Not connected";

// ---- operands -----------------------------------------------------------------------------------

struct Value {
  OperandType Type = OperandType::Unknown;
  std::int32_t Int = 0;
  float Float = 0;
  std::string Text;
  bool Ok() const {
    return Type == OperandType::Integer || Type == OperandType::Text || Type == OperandType::Number;
  }
  // Integers in decimal, numbers in the scripts' format, texts as they are.
  std::string AsText() const {
    switch (Type) {
      case OperandType::Integer: return std::to_string(Int);
      case OperandType::Number: return FormatScriptFloat(Float);
      default: return Text;
    }
  }
};

Value Eval(sv operand, std::uint16_t ch) {
  Value v;
  v.Text = std::string(operand);
  v.Type = EvalOperand(v.Text, v.Int, v.Float, ch);
  return v;
}

// The operands after the keyword: split at the first count - 1 commas; the last must end with
// ")", which is dropped.
std::optional<std::vector<std::string>> SplitArgs(sv line, std::size_t keywordLength,
                                                  std::size_t count) {
  if (line.size() < keywordLength) return std::nullopt;
  sv rest = line.substr(keywordLength);
  std::vector<std::string> out;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    const std::size_t comma = rest.find(',');
    if (comma == sv::npos) return std::nullopt;
    out.emplace_back(rest.substr(0, comma));
    rest.remove_prefix(comma + 1);
  }
  if (rest.empty() || rest.back() != ')') return std::nullopt;
  out.emplace_back(rest.substr(0, rest.size() - 1));
  return out;
}

// ---- the database failure path --------------------------------------------------------------

struct DatabaseErrors {
  Mutex Lock{lock_ranks::kScriptDbErrors};
  std::array<std::string, kChannelCount> Text GUARDED_BY(Lock);
};
DatabaseErrors& Errors() {
  static DatabaseErrors e;
  return e;
}
void SetDatabaseError(std::uint16_t ch, std::string text) {
  if (!ValidChannel(ch)) return;
  MutexLock g(Errors().Lock);
  Errors().Text[ch - 1] = std::move(text);
}

// A failure with no database error (a missing connection or data set).
TStepEnd DatabaseMissing(std::uint16_t ch) {
  SetDatabaseError(ch, {});
  return TStepEnd::FailDatabase;
}
// A database error: event 72 with its text, the channel's "on_sql_err" bit, the failure path.
TStepEnd DatabaseFailed(std::uint16_t ch, const std::string& error) {
  ReportSystemEvent(kEventSqlError, 0, 0, error);
  OrScriptEvents(ch, kSqlErrorEventBit);
  SetDatabaseError(ch, error);
  return TStepEnd::FailDatabase;
}
TStepEnd DatabaseDone() {
  ReportSystemEvent(kEventSqlOk, 0, 0, std::string());
  return TStepEnd::Next;
}

bool ContainsSelect(sv sql) { return LowerAscii(sql).find("select") != std::string::npos; }

enum class Substitution { Done, Malformed, NoSession };

// Replaces each "{operand}" of the statement by its value; a text is escaped by the connection
// for a quoted string. Malformed when a "{" has no "}" after it or an operand does not evaluate;
// NoSession when a text cannot be escaped because the connection is not open.
Substitution SubstituteOperands(std::string& sql, std::uint16_t ch,
                                const TSqlConnection& connection) {
  std::size_t pos = 0;
  for (;;) {
    const std::size_t open = sql.find('{', pos);
    if (open == std::string::npos) return Substitution::Done;
    const std::size_t close = sql.find('}', pos);
    if (close == std::string::npos || close < open) return Substitution::Malformed;
    const Value v = Eval(sv(sql).substr(open + 1, close - open - 1), ch);
    std::string text;
    switch (v.Type) {
      case OperandType::Integer: text = std::to_string(v.Int); break;
      case OperandType::Number:
        text = FormatScriptFloat(v.Float);
        if (const std::size_t comma = text.find(','); comma != std::string::npos) text[comma] = '.';
        break;
      case OperandType::Text: {
        auto escaped = connection.EscapeString(v.Text);
        if (!escaped) return Substitution::NoSession;
        text = std::move(*escaped);
        break;
      }
      default: return Substitution::Malformed;
    }
    sql.replace(open, close - open + 1, text);
    pos = open + text.size();
  }
}

// The failure of a substitution, or nullopt when it was done.
std::optional<TStepEnd> SubstitutionFailure(Substitution s, std::uint16_t ch,
                                            const TSqlConnection& connection) {
  switch (s) {
    case Substitution::Done: return std::nullopt;
    case Substitution::Malformed: return TStepEnd::Fail;
    case Substitution::NoSession: break;
  }
  const std::string& e = connection.LastError();
  return DatabaseFailed(ch, e.empty() ? std::string(kNotConnectedText) : e);
}

// "sql_connect": a fresh session with the settings of the moment.
TStepEnd SqlConnect(std::uint16_t ch) {
  std::string error;
  bool up = false;
  const bool busy = WithScriptDatabase(ch, [&](TScriptDatabase& db) {
    // A running statement owns the connection: the line waits for it.
    if (db.Worker && !FinishQueryThread(db.Worker, 0)) return true;
    db.DataSet.reset();
    db.Row = 0;
    if (!db.Connection) db.Connection = std::make_unique<TSqlConnection>();
    else if (db.Connection->Connected()) db.Connection->Disconnect();
    TSqlConnection& c = *db.Connection;
    c.SetHostName(GetSqlHost());
    c.SetPort(GetSqlPort());
    c.SetUser(GetSqlUser());
    c.SetPassword(GetSqlPassword());
    c.SetProtocol(kSqlProtocolMySql);
    c.SetDatabase(kScriptDatabaseName);
    if (!c.Connect()) error = c.LastError();
    up = c.Connected();
    return false;
  });
  if (busy) return TStepEnd::Stay;
  if (!error.empty()) ReportSystemEvent(kEventSqlError, 0, 0, error);
  if (up) return DatabaseDone();
  OrScriptEvents(ch, kSqlErrorEventBit);
  SetDatabaseError(ch, error);
  return TStepEnd::FailDatabase;
}

// Only names of letters, digits, "_" and "$", so the name can only ever be a name.
bool PlainDatabaseName(sv name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '$';
  });
}

// "sql_create_db('" and "sql_drop_db('".
TStepEnd SqlDatabaseStatement(std::uint16_t ch, sv rest, const char* head) {
  if (rest.size() < 3 || rest.substr(rest.size() - 2) != "')") return TStepEnd::Fail;
  const sv name = rest.substr(0, rest.size() - 2);
  if (!PlainDatabaseName(name)) return TStepEnd::Fail;
  std::optional<std::string> error;
  const bool ready = WithScriptDatabase(ch, [&](TScriptDatabase& db) {
    if (!db.Connection || !db.DataSet || db.WorkerBusy()) return false;
    db.DataSet->Close();
    db.DataSet->SetSql(std::string(head) + "`" + std::string(name) + "`;");
    db.Row = 0;
    if (!db.DataSet->ExecSQL()) error = db.DataSet->LastError();
    return true;
  });
  if (!ready) return DatabaseMissing(ch);
  return error ? DatabaseFailed(ch, *error) : DatabaseDone();
}

// "sql_quwery:": the statement on the engine thread.
TStepEnd SqlSynchronous(std::uint16_t ch, sv statement) {
  // The connection, up, and the data set; the lock is let go before the operands are evaluated,
  // since they may read this channel's rows. Only this thread changes or frees the objects.
  TSqlConnection* connection = nullptr;
  std::string error;
  WithScriptDatabase(ch, [&](TScriptDatabase& db) {
    if (!db.Connection || db.WorkerBusy()) return;
    if (!db.Connection->Connected() && !db.Connection->Connect()) {
      error = db.Connection->LastError();
      return;
    }
    if (db.DataSet) connection = db.Connection.get();
  });
  if (!error.empty()) return DatabaseFailed(ch, error);
  if (!connection) return DatabaseMissing(ch);
  std::string sql(statement);
  if (auto f = SubstitutionFailure(SubstituteOperands(sql, ch, *connection), ch, *connection))
    return *f;
  const bool select = ContainsSelect(sql);
  const bool ok = WithScriptDatabase(ch, [&](TScriptDatabase& db) {
    db.DataSet->Close();
    db.DataSet->SetSql(sql);
    db.Row = 0;
    const bool done = select ? db.DataSet->Open() : db.DataSet->ExecSQL();
    if (!done) error = db.DataSet->LastError();
    return done;
  });
  return ok ? DatabaseDone() : DatabaseFailed(ch, error);
}

// "sql_query:": the statement on a worker; the line waits until it has finished.
TStepEnd SqlAsynchronous(std::uint16_t ch, sv statement) {
  enum class State { NoConnection, Start, Running, Done, Failed };
  State state = State::NoConnection;
  std::string error;
  TSqlConnection* connection = nullptr;
  WithScriptDatabase(ch, [&](TScriptDatabase& db) {
    if (!db.Connection) return;
    connection = db.Connection.get();
    if (!db.Worker) {
      state = State::Start;
      return;
    }
    TSqlPollResult r = PollQueryThread(db.Worker);
    if (r.Running) {
      state = State::Running;
      return;
    }
    // The worker's data set becomes the channel's; one that kept no rows (an executed statement,
    // a failure) is there all the same, closed, as the statements after it expect.
    db.DataSet = r.Dataset ? std::move(r.Dataset) : std::make_unique<TSqlQuery>();
    db.DataSet->SetConnection(db.Connection.get());
    db.Row = 0;
    state = r.OK ? State::Done : State::Failed;
    error = std::move(r.ErrMsg);
  });
  switch (state) {
    case State::NoConnection: return DatabaseMissing(ch);
    case State::Running: return TStepEnd::Stay;
    case State::Done: return DatabaseDone();
    case State::Failed: return DatabaseFailed(ch, error);
    case State::Start: break;
  }
  std::string sql(statement);
  if (auto f = SubstitutionFailure(SubstituteOperands(sql, ch, *connection), ch, *connection))
    return *f;
  const bool stored = ContainsSelect(sql);
  WithScriptDatabase(ch, [&](TScriptDatabase& db) {
    db.DataSet.reset();
    db.Row = 0;
    StartQueryThread(db.Worker, db.Connection.get(), TSqlStatement{sql, {}}, stored);
  });
  return TStepEnd::Stay;
}

enum class Move { First, Next, Prior, Last };

TStepEnd SqlMove(std::uint16_t ch, Move m) {
  enum class State { Missing, Closed, Moved } state = State::Missing;
  WithScriptDatabase(ch, [&](TScriptDatabase& db) {
    if (!db.Connection || !db.DataSet || db.WorkerBusy()) return;
    // A statement that was executed, not opened, keeps no rows to move in.
    if (!db.DataSet->Active()) {
      state = State::Closed;
      return;
    }
    const std::size_t count = db.DataSet->RecordCount();
    const std::size_t last = count == 0 ? 0 : count - 1;
    switch (m) {
      case Move::First: db.Row = 0; break;
      case Move::Next: db.Row = std::min(db.Row + 1, last); break;
      case Move::Prior: db.Row = db.Row == 0 ? 0 : db.Row - 1; break;
      case Move::Last: db.Row = last; break;
    }
    state = State::Moved;
  });
  switch (state) {
    case State::Missing: return DatabaseMissing(ch);
    case State::Closed: return DatabaseFailed(ch, kClosedDataSetText);
    case State::Moved: break;
  }
  return TStepEnd::Next;
}

// ---- files --------------------------------------------------------------------------------------

// The folders the file statements may reach: those the settings name (empty ones name none),
// each as configured and as its links resolve.
std::vector<std::string> AllowedFolders() {
  std::vector<std::string> out;
  for (const std::string& f :
       {GetDataFolder(), GetProgramsDir(), GetPromptsDir(), GetRecMainDir(), GetRecSpare1Dir(),
        GetRecSpare2Dir(), GetRecBufferDir(), GetExportDir(), GetShareDir(), GetInfoDir(),
        GetArchiveDir()}) {
    if (f.empty()) continue;
    out.push_back(IncludeTrailingSlash(f));
    std::error_code ec;
    const auto canonical = std::filesystem::weakly_canonical(f, ec);
    if (!ec) out.push_back(IncludeTrailingSlash(canonical.string()));
  }
  return out;
}

// A file a statement names: a folder of the settings and the name below it.
struct TScriptFile {
  std::string Folder;
  std::string Relative;
};

// The file a statement names: relative to the programs folder, or an absolute path that begins
// with one of the configured folders; std::nullopt for anything else. The name below the folder
// is then reached step by step without following a link (platform/FolderFile.h), so neither a way
// up nor a link planted in a folder leads out of it.
std::optional<TScriptFile> ScriptFilePath(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
  if (name.front() != '/') {
    const std::string programs = GetProgramsDir();
    if (programs.empty()) return std::nullopt;
    return TScriptFile{programs, name};
  }
  std::optional<TScriptFile> best;
  for (const std::string& folder : AllowedFolders())
    if (name.size() > folder.size() && name.compare(0, folder.size(), folder) == 0 &&
        (!best || folder.size() > best->Folder.size()))
      best = TScriptFile{folder, name.substr(folder.size())};
  return best;
}

// Results of the walk that mean the name was refused (a way up, a link on the way or at the end),
// as against a file that is simply missing or cannot be written.
bool Refused(int error) { return error == -EINVAL || error == -ENOTDIR || error == -ELOOP; }

}  // namespace

std::string ScriptDatabaseError(std::uint16_t channel) {
  if (!ValidChannel(channel)) return {};
  MutexLock g(Errors().Lock);
  return Errors().Text[channel - 1];
}

TStepEnd ScriptSmsOut(sv line) {
  const std::uint16_t ch = GetCurrentScriptChannel();
  // The plug-in is looked for again at every line until it is there, so one installed later is
  // taken without a restart.
  if (!BindSmsPlugin()) return TStepEnd::Fail;
  const auto args = SplitArgs(line, std::string_view("sms_out(").size(), 4);
  if (!args) return TStepEnd::Fail;
  const Value port = Eval((*args)[0], ch), start = Eval((*args)[1], ch),
              number = Eval((*args)[2], ch), text = Eval((*args)[3], ch);
  if (port.Type != OperandType::Integer || start.Type != OperandType::Text ||
      number.Type != OperandType::Text || text.Type != OperandType::Text)
    return TStepEnd::Fail;
  const auto r = CallSMSStart(static_cast<std::uint8_t>(port.Int & 0xFF), -2, start.Text);
  if (!r) return TStepEnd::Fail;
  if (*r >= 0 && !CallSMSSend(number.Text, text.Text)) return TStepEnd::Fail;
  return TStepEnd::Next;
}

TStepEnd ScriptSql(sv line) {
  const std::uint16_t ch = GetCurrentScriptChannel();
  if (!ValidChannel(ch)) return TStepEnd::Fail;
  const auto is = [&](sv keyword) { return line.substr(0, keyword.size()) == keyword; };
  const auto rest = [&](sv keyword) { return line.substr(keyword.size()); };
  if (is("sql_connect")) return SqlConnect(ch);
  if (is("sql_create_db('"))
    return SqlDatabaseStatement(ch, rest("sql_create_db('"), "CREATE DATABASE ");
  if (is("sql_select_db('")) return TStepEnd::Next;
  if (is("sql_drop_db('")) return SqlDatabaseStatement(ch, rest("sql_drop_db('"), "DROP DATABASE ");
  if (is("sql_close")) {
    // A running statement owns the connection: the line waits for it.
    return FreeScriptDatabase(ch, 0) ? TStepEnd::Next : TStepEnd::Stay;
  }
  if (is("sql_quwery:")) return SqlSynchronous(ch, rest("sql_quwery:"));
  if (is("sql_query:")) return SqlAsynchronous(ch, rest("sql_query:"));
  if (is("sql_first")) return SqlMove(ch, Move::First);
  if (is("sql_next")) return SqlMove(ch, Move::Next);
  if (is("sql_prior")) return SqlMove(ch, Move::Prior);
  if (is("sql_last")) return SqlMove(ch, Move::Last);
  return TStepEnd::Fail;
}

TStepEnd ScriptMorvel(sv line) {
  const std::uint16_t ch = GetCurrentScriptChannel();
  const auto args = SplitArgs(line, std::string_view("morvel(").size(), 5);
  if (!args) return TStepEnd::Fail;
  const Value host = Eval((*args)[0], ch), port = Eval((*args)[1], ch),
              password = Eval((*args)[2], ch), outputs = Eval((*args)[3], ch),
              value = Eval((*args)[4], ch);
  if (host.Type != OperandType::Text || port.Type != OperandType::Integer ||
      password.Type != OperandType::Text || outputs.Type != OperandType::Text ||
      value.Type != OperandType::Integer)
    return TStepEnd::Fail;
  // The script is not told the outcome; a refused command is journalled by the queue.
  (void)MorvelSend(host.Text, static_cast<std::uint16_t>(port.Int), password.Text, outputs.Text,
                   static_cast<std::uint8_t>(value.Int));
  return TStepEnd::Next;
}

TStepEnd ScriptIoControl(sv line) {
  const std::uint16_t ch = GetCurrentScriptChannel();
  constexpr sv kKeyword = "iocontrol1($";
  if (line.size() != kKeyword.size() + 3 || line.substr(0, kKeyword.size()) != kKeyword ||
      line.back() != ')')
    return TStepEnd::Fail;
  const Value v = Eval(line.substr(kKeyword.size() - 1, 3), ch);
  if (v.Type != OperandType::Integer) return TStepEnd::Fail;
  auto device = OpenPortDriver();
  if (!device) return TStepEnd::Fail;
  (void)WritePort(*device, kParallelPort, static_cast<std::uint8_t>(v.Int & 0xFF));
  return TStepEnd::Next;
}

TStepEnd ScriptLogPrint(sv line) {
  const std::uint16_t ch = GetCurrentScriptChannel();
  const auto args = SplitArgs(line, std::string_view("logprint(").size(), 1);
  if (!args) return TStepEnd::Fail;
  const Value v = Eval((*args)[0], ch);
  if (!v.Ok()) return TStepEnd::Fail;
  const std::string text = "Kanał=" + std::to_string(ch) + ",PrgCnt=" +
                           std::to_string(GetScriptProgramCounter(ch)) + "," + (*args)[0] + "=" +
                           v.AsText() + "\r\n";
  // Appended, or created when it is not there; a failure to write is not the script's.
  if (FILE* f = std::fopen((GetProgramsDir() + kScriptLogName).c_str(), "ab")) {
    const std::string ansi = ToAnsi(text);
    (void)std::fwrite(ansi.data(), 1, ansi.size(), f);
    std::fclose(f);
  }
  return TStepEnd::Next;
}

TStepEnd ScriptInfo(sv line) {
  const std::uint16_t ch = GetCurrentScriptChannel();
  const auto args = SplitArgs(line, std::string_view("info(").size(), 1);
  if (!args) return TStepEnd::Fail;
  const Value v = Eval((*args)[0], ch);
  if (!v.Ok()) return TStepEnd::Fail;
  SetScriptInfo(ch, v.AsText());
  return TStepEnd::Next;
}

TStepEnd ScriptDebugPrint(sv line) {
  // With the switch off the operand is not even evaluated.
  if (GetScriptDebug() == 0) return TStepEnd::Next;
  const std::uint16_t ch = GetCurrentScriptChannel();
  const auto args = SplitArgs(line, std::string_view("debugprint(").size(), 1);
  if (!args) return TStepEnd::Fail;
  const Value v = Eval((*args)[0], ch);
  if (!v.Ok()) return TStepEnd::Fail;
  SetScriptMessage(ch, "Debug info :\r\nKanał=" + std::to_string(ch) + "\r\nPrgCnt=" +
                           std::to_string(GetScriptProgramCounter(ch)) + "\r\n" + (*args)[0] +
                           "=" + v.AsText());
  SetScriptDebugPause(ch, 1);
  return TStepEnd::Next;
}

TStepEnd ScriptSaveStr(sv line) {
  const std::uint16_t ch = GetCurrentScriptChannel();
  const auto args = SplitArgs(line, std::string_view("save_str(").size(), 2);
  if (!args) return TStepEnd::Fail;
  const Value file = Eval((*args)[0], ch), text = Eval((*args)[1], ch);
  if (file.Type != OperandType::Text || text.Type != OperandType::Text) return TStepEnd::Fail;
  const auto path = ScriptFilePath(file.Text);
  if (!path) return TStepEnd::Fail;
  const int fd = OpenInFolder(path->Folder, path->Relative, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (Refused(fd)) return TStepEnd::Fail;
  if (fd >= 0) {
    const std::string ansi = ToAnsi(text.Text) + "\r\n";
    (void)WriteFully(fd, ansi.data(), ansi.size());
    ::close(fd);
  }
  return TStepEnd::Next;
}

TStepEnd ScriptLoadStr(sv line) {
  const std::uint16_t ch = GetCurrentScriptChannel();
  const auto args = SplitArgs(line, std::string_view("load_str(").size(), 2);
  if (!args) return TStepEnd::Fail;
  const std::string& target = (*args)[1];
  if (target.size() != 4 || target.compare(0, 3, "str") != 0 || target[3] < '0' || target[3] > '9')
    return TStepEnd::Fail;
  const Value file = Eval((*args)[0], ch);
  if (file.Type != OperandType::Text) return TStepEnd::Fail;
  const auto path = ScriptFilePath(file.Text);
  if (!path) return TStepEnd::Fail;
  const int fd = OpenInFolder(path->Folder, path->Relative, O_RDONLY | O_NONBLOCK);
  if (Refused(fd)) return TStepEnd::Fail;
  std::string first;
  if (fd >= 0) {
    // The first line; a string variable holds far less than this bound.
    char piece[4096];
    for (;;) {
      const ssize_t n = ::read(fd, piece, sizeof piece);
      if (n <= 0) break;
      const auto end = std::string_view(piece, static_cast<std::size_t>(n)).find('\n');
      first.append(piece, end == std::string_view::npos ? static_cast<std::size_t>(n) : end);
      if (end != std::string_view::npos || first.size() >= kMaxLoadedLineBytes) break;
    }
    ::close(fd);
    if (!first.empty() && first.back() == '\r') first.pop_back();
  }
  SetScriptStr(ch, static_cast<std::uint8_t>(target[3] - '0'), FromAnsi(first));
  return TStepEnd::Next;
}

TStepEnd ScriptFileDelete(sv line) {
  const std::uint16_t ch = GetCurrentScriptChannel();
  const auto args = SplitArgs(line, std::string_view("file_delete(").size(), 1);
  if (!args) return TStepEnd::Fail;
  const Value file = Eval((*args)[0], ch);
  if (file.Type != OperandType::Text) return TStepEnd::Fail;
  const auto path = ScriptFilePath(file.Text);
  if (!path) return TStepEnd::Fail;
  // Up to 100 tries 100 ms apart while the file is still there, as every delete of the server.
  for (int attempt = 0; attempt < kDeleteAttempts; ++attempt) {
    const int rc = UnlinkInFolder(path->Folder, path->Relative);
    if (rc == 0 || rc == -ENOENT) break;
    if (Refused(rc)) return TStepEnd::Fail;
    std::this_thread::sleep_for(std::chrono::milliseconds(kDeleteRetryMs));
  }
  return TStepEnd::Next;
}

}  // namespace orv
