/*
 * Runs the recording program as a child process against simulated hardware, ends it at will, and
 * then checks its files and database for lost, doubled or damaged calls. Prepare lays out a
 * scratch folder, the WAV of each channel, the settings and the simulated unit and recorder, then
 * starts one thread that logs finished calls and one that watches the buffer folder. StartServer,
 * KillServer and StopServer drive the child, while QuiesceCalls and WaitRegistered let the work
 * drain before Check compares the results. The two threads share the unit, the call counters and
 * the seen sizes with the caller under lock_. A private MariaDB, mounts and full drives, and a
 * slow uploading client supply further conditions for a test.
 */
#include "tests/support/CrashKit.h"

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/Ansi.h"
#include "core/UFolderInfo.h"

// POSIX leaves the declaration of this variable to the program; both spawn functions copy it into
// the child's environment.
extern char** environ;

namespace orv::test {
namespace {

using Clock = std::chrono::steady_clock;

// Samples per second of the calls' WAVs, and so also the unit of offsets_, period_ and the unit's
// played count: 8000 of them are one second of a call.
constexpr int kRate = 8000;
// Records of the register have this fixed size and no separators, so a file whose length is no
// multiple of it ends in a partial record.
constexpr std::size_t kRecordBytes = 512;
// The dialled field of a registered recording that has no call record. The spaces belong to it,
// since Check compares the field untrimmed.
constexpr char kPlaceholder[] = "   nagranie   ";
// A recording file holding at least a second of audio (after its 18-byte header) must come out
// as a registered image.
constexpr std::uint64_t kAudibleFileBytes = 18 + 8000;

#ifdef ORV_PROGRAM_PATH
const char* const kProgram = ORV_PROGRAM_PATH;
#else
// Without the build's path this relative name is looked up in the working directory, because
// neither link nor copy_file searches PATH.
const char* const kProgram = "Orvanta_Prg";
#endif

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Measured on the steady clock, so setting the system time neither shortens nor stretches a wait.
int MsSince(Clock::time_point t) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// Binds to port 0, which makes the kernel pick a free port, and reads the choice back. The port is
// released again before the return, and 0 means that none was found.
std::uint16_t FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  std::uint16_t port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

// As Spawn below, but the child becomes the user uid (and group uid) first.
pid_t SpawnAs(int uid, const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
              const std::string& output) {
  // The extra entries go first, so a lookup that scans from the front finds them before an
  // inherited entry of the same name.
  std::vector<std::string> env = extraEnv;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  // These arrays point into the strings of env and copy, so neither vector may change once they
  // are filled. All of it is built before the fork, because allocating in the child could wait
  // forever on a heap lock another thread held.
  std::vector<char*> envp, argv;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // The child: only calls that are safe after a fork of a threaded process.
  const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  // The output was opened before the change of user, with the parent's rights. dup2 clears the
  // close-on-exec flag on its copies, so descriptors 1 and 2 survive the exec while fd itself
  // closes.
  if (fd >= 0) {
    ::dup2(fd, 1);
    ::dup2(fd, 2);
  }
  // Groups and group id must go before the user id, since after setuid the process has lost the
  // right to change them. Exit status 126 tells a failed change of user from 127, a failed exec.
  if (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(uid)) != 0 ||
      ::setuid(static_cast<uid_t>(uid)) != 0)
    ::_exit(126);
  ::execve(argv[0], argv.data(), envp.data());
  ::_exit(127);
}

// Starts args[0], which must be a path because posix_spawn does not search PATH. An empty output
// leaves the child on the caller's own stdout and stderr. Returns -1 when the start fails;
// otherwise the caller has to collect the child with Reap.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
            const std::string& output) {
  std::vector<std::string> env = extraEnv;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> envp, argv;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!output.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // The actions run in the order they were added, so stderr is copied from the stdout that was
    // just opened, and both append to one file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Waits up to ms for the child; its wait status, or -1 when it has not ended.
int Reap(pid_t pid, int ms) {
  const auto start = Clock::now();
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    // An error, such as a child already collected, counts as ended with status 0, so a caller does
    // not wait out its time for a process that is gone.
    if (r < 0) return 0;
    // Checked after the first waitpid, so a wait of 0 ms still polls once. StartServer and Launch
    // use that to notice a child that died early.
    if (MsSince(start) >= ms) return -1;
    Sleep(10);
  }
}

// Asks the shell for the path of a program and then tries /usr/sbin, which an ordinary user's PATH
// often lacks. Returns an empty string when it is in neither. The name enters the command
// unquoted, so it must be a plain program name.
std::string Bin(const std::string& name) {
  std::string out;
  if (RunCommand("command -v " + name + " 2>/dev/null || { [ -x /usr/sbin/" + name +
                     " ] && echo /usr/sbin/" + name + "; }",
                 &out) != 0)
    return {};
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<std::uint8_t> Bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(f)), {});
}

// The top byte is widened to unsigned before its shift, because 128 or more shifted by 24 does not
// fit a signed int. The bytes 2C 01 00 00 give 300.
std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Reads a string whose first byte is its length. The length is cut to the field's capacity, so a
// count of 200 in a 16-byte field yields 16 bytes instead of running into the next field.
std::string Short(const std::uint8_t* p, std::size_t cap) {
  const std::size_t n = std::min<std::size_t>(p[0], cap);
  return FromAnsi(std::string(reinterpret_cast<const char*>(p + 1), n));
}

std::string Trim(std::string s) {
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The civil date of a day count since 30 December 1899.
void CivilDate(double days, int& y, int& m, int& d) {
  // Days since 1970-01-01, then Howard Hinnant's civil_from_days.
  long long z = static_cast<long long>(std::floor(days)) - 25569 + 719468;
  // Here z counts days from 1 March of year 0, and an era is 400 years of 146097 days. A negative
  // z is shifted first because integer division would round it toward zero instead of down.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. Day 45418 gives z 739317, era 5 and doe 8832,
  // hence yoe 24, doy 66 and mp 2, which is 6 May 2024.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long yy = static_cast<long long>(yoe) + era * 400;
  // The day of a year that begins on 1 March, which puts the leap day last, so month lengths need
  // no leap case.
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the March-based year, so they belong to the next calendar year.
  y = static_cast<int>(yy + (m <= 2));
}

// Returns the whole records in file order and leaves out a partial one at the end, so it can be
// called while the program is still appending. Check looks for such a tail itself.
std::vector<RegisteredCall> ReadRegister(const std::string& path) {
  const std::vector<std::uint8_t> b = Bytes(path);
  std::vector<RegisteredCall> out;
  for (std::size_t at = 0; at + kRecordBytes <= b.size(); at += kRecordBytes) {
    const std::uint8_t* r = b.data() + at;
    RegisteredCall c;
    // The date is an 8-byte double at the odd offset 25, so it is copied out rather than read
    // through a misaligned pointer.
    std::memcpy(&c.date, r + 25, 8);
    c.extension = Short(r + 51, 16);
    c.dialled = Short(r + 68, 31);
    c.recSize = Le32(r + 211);
    // The position is stored as two 32-bit halves, low half first. The high half is widened before
    // the shift: low 16 and high 1 give 4294967312.
    c.recPos = Le32(r + 215) | static_cast<std::uint64_t>(Le32(r + 219)) << 32;
    out.push_back(c);
  }
  return out;
}

// 16-bit PCM, 8 kHz mono.
bool WriteWav(const std::string& path, const std::vector<std::int16_t>& samples) {
  std::ofstream f(path, std::ios::binary);
  // Numbers are written in the host's byte order, which must be little-endian for the result to be
  // a valid WAV header.
  auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  const std::uint32_t data = static_cast<std::uint32_t>(samples.size() * 2);
  f.write("RIFF", 4);
  // The RIFF length leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
  // data chunk's head make 36, plus the samples.
  u32(36 + data);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(kRate);
  // Bytes per second: 8000 samples of two bytes each, 16000.
  u32(kRate * 2);
  u16(2);
  u16(16);
  f.write("data", 4);
  u32(data);
  f.write(reinterpret_cast<const char*>(samples.data()), data);
  return bool(f);
}

// Matches the ending exactly, so a name such as a.tk6.bak is no recording here; Check counts those
// as set aside.
bool IsRecordingFile(const std::string& name) {
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".tk6") == 0;
}

// Names in the order the system returns them, without those that begin with a dot. A folder that
// does not exist gives an empty list.
std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    ::closedir(d);
  }
  return names;
}

}  // namespace

// Builds the id that links a register entry with its text line and database rows: date, position
// and size in fixed-width hexadecimal. A call of 6 May 2024 at position 4096 with 48044 bytes
// gives {~07E8050600000000000010000000BBAC~}.
std::string RegisteredCall::Key() const {
  int y = 0, m = 0, d = 0;
  CivilDate(date, y, m, d);
  char buf[48];
  std::snprintf(buf, sizeof buf, "{~%04X%02X%02X%08X%08X%08X~}", static_cast<unsigned>(y),
                static_cast<unsigned>(m), static_cast<unsigned>(d),
                static_cast<unsigned>(recPos >> 32), static_cast<unsigned>(recPos & 0xFFFFFFFFu),
                recSize);
  return buf;
}

// ---- the private database ---------------------------------------------------------------------

PrivateDatabase::~PrivateDatabase() { Stop(); }

// Builds a fresh data folder, starts the server on it, and then adds an account that logs in over
// TCP with a password. On failure it returns false with the reason in error, if the caller gave
// one.
bool PrivateDatabase::Start(std::string* error) {
  const std::string install = Bin("mariadb-install-db");
  if (install.empty() || Bin("mariadbd").empty() || Bin("mariadb-admin").empty() || Bin("mariadb").empty()) {
    if (error) *error = "the MariaDB programs are missing (mariadb-server-core, mariadb-client)";
    return false;
  }
  dir_ = std::make_unique<TempDir>();
  std::string out;
  // The server refuses to run as root unless it is told to by name.
  const std::string user = ::geteuid() == 0 ? " --user=root" : "";
  if (RunCommand(install + " --no-defaults --datadir=" + ShellQuote(dir_->path() + "data") +
                     " --innodb-log-file-size=8M --innodb-buffer-pool-size=32M" + user +
                     " --auth-root-authentication-method=socket --skip-test-db > " +
                     ShellQuote(dir_->path() + "install.log") + " 2>&1",
                 &out) != 0) {
    if (error) *error = "mariadb-install-db failed: " + ReadText(dir_->path() + "install.log");
    return false;
  }
  // Letters and digits only, so it can stand in the SQL text and in the option file without
  // escaping.
  password_ = "c" + std::to_string(::getpid()) + "x" + std::to_string(Clock::now().time_since_epoch().count() % 1000000);
  if (!Launch(error)) return false;
  // With socket authentication the database accepts the system user of the same name without a
  // password, so the admin name has to be the user who runs the test.
  const std::string admin = ::geteuid() == 0 ? "root" : std::string(::getenv("USER") ? ::getenv("USER") : "root");
  const std::string sql = "CREATE USER '" + user_ + "'@'127.0.0.1' IDENTIFIED BY '" + password_ +
                          "'; GRANT ALL PRIVILEGES ON *.* TO '" + user_ + "'@'127.0.0.1';";
  if (RunCommand(Bin("mariadb") + " --no-defaults --socket=" + ShellQuote(dir_->path() + "sock") +
                     " --user=" + admin + " -e " + ShellQuote(sql),
                 &out) != 0) {
    if (error) *error = "the account could not be made";
    return false;
  }
  // Query passes this file to the client, which keeps the password off the command line.
  cnf_ = dir_->path() + "client.cnf";
  WriteText(cnf_, "[client]\nuser=" + user_ + "\npassword=" + password_ +
                      "\nhost=127.0.0.1\nport=" + std::to_string(port_) + "\nprotocol=tcp\n");
  ::chmod(cnf_.c_str(), 0600);
  return true;
}

bool PrivateDatabase::Launch(std::string* error) {
  // The port is chosen once and kept, so a server restarted by Resume answers where client.cnf and
  // the program's settings already point.
  if (port_ == 0) port_ = FreePort();
  const std::string d = dir_->path();
  std::vector<std::string> args = {Bin("mariadbd"), "--no-defaults", "--datadir=" + d + "data",
                                   "--innodb-log-file-size=8M", "--innodb-buffer-pool-size=32M",
                                   "--socket=" + d + "sock", "--port=" + std::to_string(port_),
                                   "--bind-address=127.0.0.1", "--skip-name-resolve",
                                   "--pid-file=" + d + "mariadbd.pid", "--log-error=" + d + "error.log",
                                   "--tmpdir=" + d};
  if (::geteuid() == 0) args.emplace_back("--user=root");
  pid_ = Spawn(args, {}, d + "server.out");
  if (pid_ <= 0) {
    if (error) *error = "mariadbd did not start";
    return false;
  }
  const std::string admin = ::geteuid() == 0 ? "root" : std::string(::getenv("USER") ? ::getenv("USER") : "root");
  // Up to 300 pings with 100 ms between them, so the pauses alone allow 30 seconds for the start.
  for (int i = 0; i < 300; ++i) {
    if (RunCommand(Bin("mariadb-admin") + " --no-defaults --socket=" + ShellQuote(d + "sock") +
                   " --user=" + admin + " ping > /dev/null 2>&1") == 0)
      return true;
    // The server process has ended, so further pings would be pointless; its error log goes into
    // the message below.
    if (Reap(pid_, 0) != -1) break;
    Sleep(100);
  }
  if (error) *error = "mariadbd did not answer: " + ReadText(d + "error.log");
  Stop();
  return false;
}

// Asks for an orderly shutdown and kills the server if that takes more than a minute. The data
// folder stays, which is what lets Resume continue on it. Without a running server it does
// nothing, so the destructor can call it after a test has done so.
bool PrivateDatabase::Stop() {
  if (pid_ <= 0) return true;
  ::kill(pid_, SIGTERM);
  int status = Reap(pid_, 60000);
  if (status == -1) {
    ::kill(pid_, SIGKILL);
    status = Reap(pid_, 10000);
  }
  pid_ = -1;
  return true;
}

// Needs a successful Start before it, since it reuses the folder, the port and the account made
// there. A server still held as running is left alone.
bool PrivateDatabase::Resume(std::string* error) {
  if (pid_ > 0) return true;
  return Launch(error);
}

// Runs one statement through the command-line client, without column names and with a tab between
// fields. Batch output escapes tabs and line breaks inside values, so each line is one row. NULL
// arrives as the word NULL.
bool PrivateDatabase::Query(const std::string& sql, const std::string& db,
                            std::vector<std::vector<std::string>>* rows, std::string* error) const {
  std::string out;
  const std::string errFile = dir_->path() + "query.err";
  const int rc = RunCommand(Bin("mariadb") + " --defaults-file=" + ShellQuote(cnf_) + " -N -B " +
                                (db.empty() ? std::string() : ShellQuote(db) + " ") + "-e " +
                                ShellQuote(sql) + " 2> " + ShellQuote(errFile),
                            &out);
  if (rc != 0) {
    if (error) *error = ReadText(errFile);
    return false;
  }
  if (rows) {
    rows->clear();
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
      std::vector<std::string> row;
      std::size_t at = 0;
      for (;;) {
        // Splits at each tab and keeps empty fields, also at the end of the line: a, tab, tab, b
        // gives three fields.
        const std::size_t tab = line.find('\t', at);
        row.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) break;
        at = tab + 1;
      }
      rows->push_back(row);
    }
  }
  return true;
}

// ---- mounts ---------------------------------------------------------------------------------------

bool EnterOwnMountNamespace(std::string* why) {
  if (::geteuid() != 0) {
    if (why) *why = "needs root (a mount namespace of its own)";
    return false;
  }
  // Where the root mount is shared, a new namespace still passes its mounts on to the old one, so
  // the whole tree is made private as well. unshare moves just the calling thread; threads and
  // children started from it later inherit the namespace.
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    if (why) *why = std::string("no mount namespace of its own: ") + std::strerror(errno);
    return false;
  }
  return true;
}

// Mounts the folder onto itself. That gives it mount flags of its own, so SetReadOnly can close it
// without touching the rest of the drive.
BindMount::BindMount(std::string folder) : folder_(std::move(folder)) {
  ok_ = ::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

BindMount::~BindMount() {
  // A detached unmount succeeds even while a process still has files open below the folder.
  if (ok_) ::umount2(folder_.c_str(), MNT_DETACH);
}

bool BindMount::SetReadOnly(bool readOnly) {
  // A remount together with the bind flag changes this one mount, not the file system beneath it.
  // Returns false when the mount was never made.
  return ok_ && ::mount(nullptr, folder_.c_str(), nullptr,
                        MS_REMOUNT | MS_BIND | (readOnly ? MS_RDONLY : 0), nullptr) == 0;
}

// Puts a small memory drive of the given size over the folder, which a test can fill without
// filling the real one. What the folder held before is hidden until the unmount, and what was
// written to the drive is then gone.
TmpfsMount::TmpfsMount(std::string folder, std::uint64_t bytes) : folder_(std::move(folder)) {
  const std::string opts = "size=" + std::to_string(bytes) + ",mode=0755";
  ok_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, opts.c_str()) == 0;
}

TmpfsMount::~TmpfsMount() {
  if (ok_) ::umount2(folder_.c_str(), MNT_DETACH);
}

namespace {

// Appends to the open file until nothing more goes in; the bytes written.
std::uint64_t FillThrough(int fd) {
  static const std::vector<char> block(1 << 20, 'z');
  std::uint64_t total = 0;
  // When a block no longer fits, the size is halved, from 1 MiB down to 512 bytes, so the last
  // gaps are filled too. Partial writes count with the bytes that went in.
  for (std::size_t size = block.size(); size >= 512; size /= 2) {
    for (;;) {
      const ssize_t n = ::write(fd, block.data(), size);
      if (n <= 0) break;
      total += static_cast<std::uint64_t>(n);
    }
  }
  return total;
}

}  // namespace

// The file stays after the call, so the drive remains full until the caller deletes it. A result
// of 0 can also mean that the file could not be opened.
std::uint64_t FillDrive(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  const std::uint64_t total = FillThrough(fd);
  ::close(fd);
  return total;
}

DriveKeeper::DriveKeeper(std::string path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) return;
  // Counts the first fill alone, which is finished when the constructor returns; bytes the thread
  // adds later are not included.
  filled_ = FillThrough(fd_);
  // Tries again every 2 ms, so space that others free is soon taken and the drive stays full for
  // as long as the object lives.
  thread_ = std::thread([this] {
    while (!stop_) {
      (void)FillThrough(fd_);
      Sleep(2);
    }
  });
}

DriveKeeper::~DriveKeeper() {
  stop_ = true;
  // The thread must end before the descriptor is closed, or it could write to whatever file was
  // given the same number next.
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) ::close(fd_);
}

// Takes the write bits from the folder and everything below it, or gives the saved modes back.
// Permission bits do not hold back root, so this affects a program that runs as another user.
void ReadOnlyTree::SetReadOnly(bool readOnly) {
  if (!readOnly) {
    // Deepest first does not matter for giving write access back; folders first would for
    // taking it, which the walk below does from the leaves.
    for (const auto& [path, mode] : modes_) ::chmod(path.c_str(), mode);
    modes_.clear();
    return;
  }
  // The paths are collected before any mode changes, so the walk never runs over a half-changed
  // tree.
  std::vector<std::string> paths;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    paths.push_back(it->path().string());
  paths.push_back(folder_);
  for (const std::string& p : paths) {
    struct stat st {};
    // Links are skipped because chmod follows them and would change a target that may lie outside
    // the tree.
    if (::lstat(p.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
    const unsigned mode = st.st_mode & 07777;
    // emplace keeps an existing entry, so a second call with true does not replace the original
    // modes with the reduced ones. Mode 0644 is saved as it is and becomes 0444.
    modes_.emplace(p, mode);
    ::chmod(p.c_str(), mode & ~0222u);
  }
}

// ---- the kit ---------------------------------------------------------------------------------------

CrashKit::CrashKit(CrashKitOptions options) : opt_(std::move(options)) {}

// The server goes first, while its devices still exist. The threads are joined before the unit and
// the recorder stop, because LogCalls uses both.
CrashKit::~CrashKit() {
  if (server_ > 0) KillServer();
  stop_ = true;
  if (logger_.joinable()) logger_.join();
  if (watcher_.joinable()) watcher_.join();
  if (unit_) unit_->Stop();
  if (recorder_) recorder_->Stop();
}

// Builds everything the program needs and starts the threads last, but does not start the program
// itself. Call it once, before the other steps; a failure returns false with the reason in error.
bool CrashKit::Prepare(std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (opt_.channels < 1 || opt_.channels > kMaxCrashChannels) return fail("1-16 channels");
  scratch_ = std::make_unique<TempDir>();
  const std::string prog = scratch_->path() + "prog/";
  std::filesystem::create_directories(prog);
  data_ = opt_.dataFolder.empty() ? scratch_->path() + "data/" : opt_.dataFolder;
  if (data_.back() != '/') data_ += '/';
  std::filesystem::create_directories(data_);
  // The program runs from a folder of its own, whose folder-info file names the data folder.
  program_ = prog + "Orvanta_Prg";
  // ORV_CRASH_PROGRAM runs the kit against another build of the program (an older one, to see
  // what the kit finds there).
  const char* other = std::getenv("ORV_CRASH_PROGRAM");
  const std::string source = other && *other ? other : kProgram;
  // A hard link costs no copying but works only within one file system, so a copy is the fallback.
  if (::link(source.c_str(), program_.c_str()) != 0) {
    std::error_code ec;
    std::filesystem::copy_file(source, program_, ec);
    if (ec) return fail("the program " + source + ": " + ec.message());
  }
  const TFolderInfo info = MakeFolderInfo(prog, data_);
  WriteFile(prog + "K6_Inf.K5P", &info, sizeof info);
  stdoutFile_ = scratch_->path() + "server.out";

  // Port 0 lets the recorder take any free port; the settings below are given the one it got.
  recorder_ = std::make_unique<peers::K5Sim>();
  if (!recorder_->StartTcp(0)) return fail("the simulated recorder did not start");

  // The calls: the sound of each channel starts at an offset of its own within the loop.
  period_ = static_cast<std::uint64_t>(kCallPeriodSeconds * kRate);
  const std::uint64_t sound = static_cast<std::uint64_t>(kCallSeconds * kRate);
  const std::string wavs = scratch_->path() + "wav/";
  std::filesystem::create_directories(wavs);
  for (int c = 1; c <= opt_.channels; ++c) {
    // The remainder keeps each start below the period less the sound's length, so a sound never
    // runs past the end of its loop. Channel 1 starts at 0 and the others are spread by steps of
    // 1.13 seconds.
    const double offset = std::fmod((c - 1) * 1.13, kCallPeriodSeconds - kCallSeconds);
    offsets_.push_back(static_cast<std::uint64_t>(offset * kRate));
    std::vector<std::int16_t> samples(period_, 0);
    for (std::uint64_t i = 0; i < sound; ++i) {
      const double t = static_cast<double>(i) / kRate;
      // A sawtooth with a pitch per channel, 135 Hz for channel 1 and 140 Hz for channel 2. Its
      // loudness swings between 0.4 and 1.0 four times a second, and the peak of 12000 stays
      // within 16 bits.
      const double saw = 2.0 * std::fmod(t * (130.0 + 5 * c), 1.0) - 1.0;
      const double tremolo = 1.0 - 0.6 * (0.5 + 0.5 * std::sin(2 * M_PI * 4.0 * t));
      samples[offsets_.back() + i] = static_cast<std::int16_t>(12000.0 * saw * tremolo);
    }
    const std::string path = wavs + "ch" + std::to_string(c) + ".wav";
    if (!WriteWav(path, samples)) return fail("the calls' WAV of channel " + std::to_string(c));
    wavs_.push_back(path);
  }
  lastCall_.assign(static_cast<std::size_t>(opt_.channels), -1);
  // Comes after the loop because the unit loads the WAV files named in wavs_, and after the data
  // folder exists because it writes ports.map there.
  if (!StartUnit(error)) return false;

  std::vector<std::string> args = {data_,
                                   "--channels", std::to_string(opt_.channels),
                                   "--wait", std::to_string(opt_.waitSeconds),
                                   "--export", std::to_string(opt_.exportMode),
                                   "--k5port", std::to_string(recorder_->TcpPort())};
  if (opt_.database != nullptr) {
    args.insert(args.end(), {"--sql", "127.0.0.1", std::to_string(opt_.database->Port()),
                             opt_.database->User(), opt_.database->Password()});
  }
  // A negative value leaves the option out, so the script's own default applies.
  if (opt_.spoolMax >= 0) args.insert(args.end(), {"--spool-max", std::to_string(opt_.spoolMax)});
  std::string out;
  if (RunPythonFile(SourceDir() + "server/testdata/crash_settings.py", args, &out) != 0)
    return fail("the settings could not be written: " + out);

  if (opt_.runAsUid >= 0) {
    // Everything the server reads or writes becomes its user's: its folders, its unit's device.
    const std::string user = std::to_string(opt_.runAsUid);
    // The last path cuts stdoutFile_ back to its folder and adds a dot, which names the scratch
    // folder itself: /tmp/x/server.out becomes /tmp/x/. here. The data folder is listed separately
    // because an option can place it elsewhere. The step runs after the files are written, so they
    // change owner as well.
    if (RunCommand("chmod 0755 " + ShellQuote(scratch_->path()) + " " + ShellQuote(prog) +
                   " && chown -R " + user + ":" + user + " " + ShellQuote(data_) + " " +
                   ShellQuote(stdoutFile_.substr(0, stdoutFile_.rfind('/') + 1) + ".") +
                   " && chmod 0666 " + ShellQuote(unit_->DevicePath())) != 0)
      return fail("the folders could not be given to user " + user);
  }
  // The threads read data_, offsets_ and period_ without the lock, so these must be final by now.
  logger_ = std::thread([this] { LogCalls(); });
  watcher_ = std::thread([this] { WatchBuffer(); });
  return true;
}

// Sets the new unit up completely before it takes the place of unit_, so a failure leaves the old
// one in use and LogCalls never meets a unit without its sounds.
bool CrashKit::StartUnit(std::string* error) {
  peers::K6SimOptions unitOptions;
  unitOptions.levelReportMs = 100;
  auto unit = std::make_unique<peers::K6Sim>(unitOptions);
  if (!unit->Start()) {
    if (error) *error = "the simulated unit got no pseudo-terminal";
    return false;
  }
  for (std::size_t c = 0; c < wavs_.size(); ++c)
    if (!unit->SetChannelWav(static_cast<std::uint8_t>(c), wavs_[c])) {
      if (error) *error = "the unit takes no WAV " + wavs_[c];
      return false;
    }
  // A new unit may get another device path, so the map is rewritten with each start.
  WriteText(data_ + "ports.map", "1=" + unit->DevicePath() + "\n");
  if (opt_.runAsUid >= 0) (void)::chmod(unit->DevicePath().c_str(), 0666);
  std::lock_guard l(lock_);
  unit_ = std::move(unit);
  // The call numbers go with the play counts of the new unit, so they start again at none.
  // sequence_ runs on, which keeps the dialled numbers of both units apart.
  lastCall_.assign(static_cast<std::size_t>(opt_.channels), -1);
  return true;
}

// Acts as a unit that is unplugged for absentMs and then returns. A call whose record was not yet
// due at the swap is never logged, so Check does not expect it.
bool CrashKit::ReplaceUnit(int absentMs) {
  std::unique_ptr<peers::K6Sim> old;
  {
    std::lock_guard l(lock_);
    old = std::move(unit_);
    // Until the new one runs, no channel plays.
    unit_ = std::make_unique<peers::K6Sim>();
  }
  old->Stop();
  Sleep(absentMs);
  return StartUnit(nullptr);
}

void CrashKit::LogCalls() {
  const std::uint64_t sound = static_cast<std::uint64_t>(kCallSeconds * kRate);
  while (!stop_) {
    for (int c = 1; c <= opt_.channels; ++c) {
      // Taken anew for each channel, so ReplaceUnit and the readers get their turn between
      // channels.
      std::lock_guard l(lock_);
      if (quiet_) break;
      const std::uint64_t played = unit_->SourcePlayed(static_cast<std::uint8_t>(c - 1));
      // A call's record is logged a second after its sound ended, as an exchange's call log does.
      const std::uint64_t due = offsets_[c - 1] + sound + kRate;
      // Nothing is due yet; without this test the unsigned subtraction below would wrap to a huge
      // count.
      if (played < due) continue;
      // The index of the newest call whose record is due. Two and a half periods past the first
      // due point give 2, meaning that calls 0, 1 and 2 should be logged.
      const long long last = static_cast<long long>((played - due) / period_);
      // Logs each missed call in turn, so a late round of this thread loses none.
      while (lastCall_[c - 1] < last) {
        ++lastCall_[c - 1];
        char number[32];
        // The number identifies the call in every later check: a 9, the channel and a running
        // count. Channel 3 with count 41 dials 90300041 from extension 203. The count repeats
        // after 100000 calls.
        std::snprintf(number, sizeof number, "9%02d%05d", c % 100, ++sequence_ % 100000);
        char ext[16];
        std::snprintf(ext, sizeof ext, "2%02d", c % 100);
        recorder_->Recorder().AddRecord(
            peers::K5SimCallRecord(ext, number, static_cast<unsigned>(kCallSeconds + 0.5),
                                   static_cast<unsigned>(c)));
        // Added under the same lock as the record, so LoggedCalls returns it no earlier than the
        // recorder holds it.
        logged_.emplace_back(number);
      }
    }
    Sleep(20);
  }
}

// Notes each recording name that appears in the buffer folder, since the files leave it once they
// are registered. A file that comes and goes between two rounds is not seen.
void CrashKit::WatchBuffer() {
  const std::string buffer = data_ + "buffer/";
  while (!stop_) {
    for (const std::string& name : FolderNames(buffer)) {
      if (!IsRecordingFile(name)) continue;
      struct stat st {};
      // The file may have been moved away since the folder was listed.
      if (::stat((buffer + name).c_str(), &st) != 0) continue;
      std::lock_guard l(lock_);
      std::uint64_t& size = seen_[name];
      // Keeps the largest size seen for a name, which Check uses to decide whether the recording
      // held enough audio to need an image.
      size = std::max(size, static_cast<std::uint64_t>(st.st_size));
    }
    Sleep(20);
  }
}

// Starts the program and waits for its ready line. After a timeout it returns false with the child
// still running and server_ set, so KillServer or StopServer is still needed. If the child ended
// by itself, its status is kept in lastStatus_.
bool CrashKit::StartServer(int readyMs) {
  if (server_ > 0) return true;
  (void)::truncate(stdoutFile_.c_str(), 0);
  // The offscreen platform lets a Qt program run without a display.
  server_ = opt_.runAsUid >= 0
                ? SpawnAs(opt_.runAsUid, {program_}, {"QT_QPA_PLATFORM=offscreen"}, stdoutFile_)
                : Spawn({program_}, {"QT_QPA_PLATFORM=offscreen"}, stdoutFile_);
  if (server_ <= 0) return false;
  const auto start = Clock::now();
  while (MsSince(start) < readyMs) {
    // The output file was emptied before the start, so this line cannot come from an earlier run.
    if (ReadText(stdoutFile_).find("Orvanta_Prg is running") != std::string::npos) return true;
    const int status = Reap(server_, 0);
    if (status != -1) {
      lastStatus_ = status;
      server_ = -1;
      return false;
    }
    Sleep(20);
  }
  return false;
}

// SIGKILL cannot be caught, so the program gets no chance to flush or tidy up, as in a crash.
// Collecting the child here also makes sure it is gone before a new one starts on the same folder.
void CrashKit::KillServer() {
  if (server_ <= 0) return;
  ::kill(server_, SIGKILL);
  lastStatus_ = Reap(server_, 30000);
  server_ = -1;
}

// Returns the milliseconds an orderly stop took, 0 when no server was running, or -1 when it
// outlasted the timeout and was killed.
int CrashKit::StopServer(int timeoutMs) {
  if (server_ <= 0) return 0;
  const auto start = Clock::now();
  ::kill(server_, SIGTERM);
  const int status = Reap(server_, timeoutMs);
  if (status == -1) {
    KillServer();
    return -1;
  }
  lastStatus_ = status;
  server_ = -1;
  return MsSince(start);
}

// Silences each channel between two calls, so that no call is cut short and none is left without
// its record. The point is 1.25 seconds after a sound ends: one second until its record is logged
// and a quarter as margin.
void CrashKit::QuiesceCalls() {
  const std::uint64_t sound = static_cast<std::uint64_t>(kCallSeconds * kRate);
  std::vector<bool> silent(static_cast<std::size_t>(opt_.channels), false);
  const auto start = Clock::now();
  int left = opt_.channels;
  // Gives up after three periods, since a channel may stand still; the logging is then stopped all
  // the same.
  while (left > 0 && MsSince(start) < 3 * static_cast<int>(kCallPeriodSeconds * 1000)) {
    for (int c = 1; c <= opt_.channels; ++c) {
      if (silent[c - 1]) continue;
      std::lock_guard l(lock_);
      const std::uint64_t played = unit_->SourcePlayed(static_cast<std::uint8_t>(c - 1));
      const std::uint64_t off = offsets_[c - 1];
      // Between calls: its last call's record is logged and its next sound has not begun.
      const bool between = played < off || (played - off) % period_ >= sound + kRate + kRate / 4;
      const std::uint64_t due = off + sound + kRate;
      const long long last = played < due ? -1 : static_cast<long long>((played - due) / period_);
      // The time may be right while LogCalls has not yet come round to the channel, so the record
      // itself must be logged as well.
      if (!between || lastCall_[c - 1] < last) continue;
      // Replaces the looping WAV with a tone too faint to be heard, so no further call begins on
      // this channel.
      unit_->SetChannelTone(static_cast<std::uint8_t>(c - 1), 0, -100);
      silent[c - 1] = true;
      --left;
    }
    Sleep(10);
  }
  std::lock_guard l(lock_);
  // LogCalls stops adding calls from here, although the unit keeps playing and its counts would
  // make more of them due.
  quiet_ = true;
}

std::vector<std::string> CrashKit::LoggedCalls() const {
  std::lock_guard l(lock_);
  return logged_;
}

std::vector<RegisteredCall> CrashKit::Registered() const {
  return ReadRegister(data_ + "Rejestracja.XR6");
}

// Succeeds once each logged number is in the register, the buffer folder holds no recording, and
// both have stayed so for a second. That pause leaves room for a recording that turns up late.
bool CrashKit::WaitRegistered(int timeoutMs) {
  const auto start = Clock::now();
  auto stableSince = Clock::now();
  bool wasDone = false;
  while (MsSince(start) < timeoutMs) {
    const std::vector<RegisteredCall> regs = Registered();
    std::set<std::string> have;
    for (const auto& r : regs) have.insert(r.dialled);
    bool done = true;
    for (const auto& n : LoggedCalls())
      if (have.count(n) == 0) done = false;
    for (const auto& name : FolderNames(data_ + "buffer/"))
      if (IsRecordingFile(name)) done = false;
    // The second is counted from the moment the state became complete, so falling back and
    // recovering starts it again.
    if (done && !wasDone) stableSince = Clock::now();
    wasDone = done;
    if (done && MsSince(stableSince) >= 1000) return true;
    Sleep(100);
  }
  return false;
}

int CrashKit::RecordingsSeen() const {
  std::lock_guard l(lock_);
  return static_cast<int>(seen_.size());
}

// The log is converted from its ANSI code page first, so the text to look for must be in the
// encoding that FromAnsi returns.
std::vector<std::string> CrashKit::SystemLogLines(const std::string& text) const {
  const std::string log = FromAnsi(ReadText(data_ + "System.log"));
  std::vector<std::string> out;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line))
    if (line.find(text) != std::string::npos) out.push_back(line);
  return out;
}

// Compares what was played with what the program stored, and returns one sentence per problem; an
// empty list means that all of it agrees. Call it after the calls have stopped and been
// registered, or unfinished work shows up as problems.
std::vector<std::string> CrashKit::Check(const CrashCheck& what) const {
  std::vector<std::string> problems;
  auto problem = [&](const std::string& p) {
    // A single fault can upset hundreds of calls, so the list ends at 40 entries.
    if (problems.size() < 40) problems.push_back(p);
  };
  const std::vector<RegisteredCall> regs = Registered();
  const std::vector<std::uint8_t> mainBytes = Bytes(data_ + "Rejestracja.XR6");
  if (mainBytes.size() % kRecordBytes != 0) problem("Rejestracja.XR6 ends in a partial record");
  if (Bytes(data_ + "Local.XR6") != mainBytes) problem("Local.XR6 differs from Rejestracja.XR6");

  // Every logged call exactly once; nothing else but recordings without a call record.
  std::map<std::string, int> count;
  for (const auto& r : regs) ++count[r.dialled];
  const std::vector<std::string> logged = LoggedCalls();
  const std::set<std::string> loggedSet(logged.begin(), logged.end());
  for (const auto& n : logged) {
    // 0 means that the call was lost, 2 or more that it was registered again, for instance after a
    // restart.
    const int k = count.count(n) ? count.at(n) : 0;
    if (k != 1) problem("call " + n + " registered " + std::to_string(k) + " times");
  }
  int withAudio = 0;
  for (const auto& r : regs) {
    if (r.dialled != kPlaceholder && loggedSet.count(r.dialled) == 0)
      problem("a registered call nobody made: " + r.dialled);
    if (r.HasAudio()) ++withAudio;
  }

  // Each image whole in its day file, and no two calls on one image.
  std::set<std::pair<std::string, std::uint64_t>> images;
  std::map<std::string, std::uint64_t> named;  // day file: the bytes its images take
  for (const auto& r : regs) {
    if (!r.HasAudio()) continue;
    int y, m, d;
    CivilDate(r.date, y, m, d);
    char name[40];
    std::snprintf(name, sizeof name, "rec/Rec_%04d_%02d_%02d.K6Q", y, m, d);
    if (!images.insert({name, r.recPos}).second)
      problem("two calls on one image in " + std::string(name));
    else
      named[name] += r.recSize;
    // A header of no samples is no recording.
    if (r.recSize <= 48) problem("call " + r.dialled + ": an image without audio");
    std::ifstream f(data_ + name, std::ios::binary);
    std::array<std::uint8_t, 12> head{};
    f.seekg(static_cast<std::streamoff>(r.recPos));
    f.read(reinterpret_cast<char*>(head.data()), 12);
    struct stat st {};
    const bool whole = ::stat((data_ + name).c_str(), &st) == 0 &&
                       r.recPos + r.recSize <= static_cast<std::uint64_t>(st.st_size);
    // A position past the end or a short read sets the stream's fail state. The length field at
    // byte 4 must equal the registered size itself, and the image must end within the file.
    if (!f || std::memcmp(head.data(), "RIFF", 4) != 0 || std::memcmp(head.data() + 8, "WAVE", 4) != 0 ||
        Le32(head.data() + 4) != r.recSize || !whole)
      problem("call " + r.dialled + ": no whole WAV image at " + std::to_string(r.recPos) + " of " + name);
  }
  // Nothing else in a day file: a second copy of an image (the first written just before a kill)
  // is named by no call.
  for (const auto& file : FolderNames(data_ + "rec/")) {
    // Entries of uploadedDays carry the rec/ prefix as this name does. Those days are left out
    // because a client's upload fills them, not the registered calls.
    const std::string name = "rec/" + file;
    struct stat st {};
    if (file.size() < 4 || file.compare(file.size() - 4, 4, ".K6Q") != 0 ||
        ::stat((data_ + name).c_str(), &st) != 0 ||
        std::find(what.uploadedDays.begin(), what.uploadedDays.end(), name) != what.uploadedDays.end())
      continue;
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    // A day file that no call names gets a new entry of 0 here, so any bytes in it are reported.
    if (size != named[name])
      problem(name + " holds " + std::to_string(size) + " bytes, its calls' images " +
              std::to_string(named[name]));
  }

  if (what.text) {
    const std::string text = ReadText(data_ + "info/Rozmowy.txt");
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = text.find("\r\n", at);
      if (end == std::string::npos) {
        problem("Rozmowy.txt ends in half a line");
        break;
      }
      lines.push_back(FromAnsi(text.substr(at, end - at)));
      at = end + 2;
    }
    if (lines.size() != regs.size())
      problem("Rozmowy.txt has " + std::to_string(lines.size()) + " lines for " +
              std::to_string(regs.size()) + " registered calls");
    // Line i is held against register entry i, so the text file must have the calls in the
    // register's order as well as in full.
    for (std::size_t i = 0; i < lines.size() && i < regs.size(); ++i) {
      std::vector<std::string> fields;
      std::size_t from = 0;
      for (;;) {
        const std::size_t tab = lines[i].find('\t', from);
        fields.push_back(lines[i].substr(from, tab == std::string::npos ? std::string::npos : tab - from));
        if (tab == std::string::npos) break;
        from = tab + 1;
      }
      // The fourth field is the extension, the seventh the dialled number and the last the call's
      // key. The number is trimmed on both sides because the placeholder has spaces around it.
      if (fields.size() < 19 || Trim(fields[3]) != regs[i].extension ||
          Trim(fields[6]) != Trim(regs[i].dialled) || fields.back() != regs[i].Key())
        problem("Rozmowy.txt line " + std::to_string(i + 1) + " is not call " + regs[i].dialled);
    }
  }

  if (what.database && opt_.database != nullptr) {
    std::vector<std::vector<std::string>> rows;
    std::string error;
    if (!opt_.database->Query("SELECT idnagr, numerwybrany, numerabonenta FROM rozmowy", "quelda",
                              &rows, &error)) {
      problem("the database cannot be read: " + error);
    } else {
      // Multisets ignore the order of the rows but still count duplicates, so a call inserted
      // twice makes the two differ.
      std::multiset<std::string> want, got;
      for (const auto& r : regs) {
        std::string dialled = r.dialled;
        // The table is expected to hold the number without any spaces, so the placeholder is
        // compared as nagranie.
        dialled.erase(std::remove(dialled.begin(), dialled.end(), ' '), dialled.end());
        want.insert(r.Key() + "|" + dialled + "|" + r.extension);
      }
      for (const auto& row : rows)
        if (row.size() == 3) got.insert(row[0] + "|" + row[1] + "|" + row[2]);
      if (want != got)
        problem("rozmowy has " + std::to_string(got.size()) + " rows, the registers " +
                std::to_string(want.size()) + " calls, and they differ");
      std::vector<std::vector<std::string>> audio;
      if (opt_.database->Query("SELECT idnagr, LENGTH(nagranie) FROM nagrania", "quelda", &audio, &error)) {
        std::multiset<std::string> wantA, gotA;
        // Calls without audio must have no row in this table, and the stored length must match the
        // registered size.
        for (const auto& r : regs)
          if (r.HasAudio()) wantA.insert(r.Key() + "|" + std::to_string(r.recSize));
        for (const auto& row : audio)
          if (row.size() == 2) gotA.insert(row[0] + "|" + row[1]);
        if (wantA != gotA)
          problem("nagrania has " + std::to_string(gotA.size()) + " rows for " +
                  std::to_string(wantA.size()) + " calls with audio, and they differ");
      }
    }
  }

  // Every recording the server made is registered once: none left behind, none lost.
  int setAside = 0;
  for (const auto& name : FolderNames(data_ + "buffer/")) {
    if (IsRecordingFile(name)) problem("a recording left behind: " + name);
    if (name.size() > 8 && name.compare(name.size() - 8, 8, ".tk6.bak") == 0) ++setAside;
  }
  if (setAside != 0 && !what.setAsideAllowed) problem(std::to_string(setAside) + " recordings set aside");
  int audible = 0, seen = 0;
  {
    std::lock_guard l(lock_);
    seen = static_cast<int>(seen_.size());
    for (const auto& [name, size] : seen_) audible += size >= kAudibleFileBytes;
  }
  // A recording set aside counts as accounted for: 10 audible ones are covered by 9 images and 1
  // set aside. Shorter recordings may end without an image, so they are not demanded.
  if (withAudio + setAside < audible)
    problem(std::to_string(audible) + " recordings with audio made, " + std::to_string(withAudio) +
            " registered with their audio");
  // More images than recordings ever seen means that one recording was registered more than once.
  if (withAudio > seen)
    problem(std::to_string(withAudio) + " images registered for " + std::to_string(seen) + " recordings");
  return problems;
}

}  // namespace orv::test

// ---- a client at a crawl ------------------------------------------------------------------------

namespace orv::test {
namespace {

// The network users record: its size, the server switch and the port (little-endian).
constexpr std::size_t kNetUsersBytes = 33928;
constexpr std::size_t kServerSwitchAt = 5;
constexpr std::size_t kServerPortAt = 6;
// A key record on the wire: 16 bytes, each id byte XORed with a filler byte kept beside it; where
// the id bytes and their fillers lie.
constexpr int kKeyIdAt[8] = {3, 10, 5, 14, 0, 9, 12, 7};
constexpr int kKeyFillerAt[8] = {8, 1, 15, 6, 11, 2, 4, 13};

// Turns a key id of 16 hexadecimal digits into the 32 a client sends. The two position tables
// together cover all 16 bytes of the record. A first id byte of 01 with filler 35 puts 35 at
// position 8 and 34 at position 3. A shorter id makes stoul or substr throw.
std::string KeyWire(const std::string& keyId) {
  std::uint8_t record[16] = {};
  for (int k = 0; k < 8; ++k) {
    const auto id = static_cast<std::uint8_t>(std::stoul(keyId.substr(2 * k, 2), nullptr, 16));
    const auto filler = static_cast<std::uint8_t>(0x35 + 17 * k);
    record[kKeyFillerAt[k]] = filler;
    record[kKeyIdAt[k]] = static_cast<std::uint8_t>(id ^ filler);
  }
  static const char* hex = "0123456789ABCDEF";
  std::string wire;
  for (std::uint8_t b : record) {
    wire += hex[b >> 4];
    wire += hex[b & 15];
  }
  return wire;
}

}  // namespace

// Writes the settings that switch the client server on and returns its port, or 0 when they could
// not be written. The folder needs its closing slash, since file names are appended directly. Run
// it before the program starts, so that it finds them.
std::uint16_t OpenClientServer(const std::string& dataFolder, const std::string& keyId) {
  const std::uint16_t port = FreePort();
  std::string users(kNetUsersBytes, '\0');
  users[kServerSwitchAt] = 1;
  // Low byte first: port 40000, hexadecimal 9C40, is stored as 40 9C.
  users[kServerPortAt] = static_cast<char>(port & 0xFF);
  users[kServerPortAt + 1] = static_cast<char>(port >> 8);
  WriteFile(dataFolder + "NetUsers.K5P", users.data(), users.size());
  const std::string secrets = dataFolder + "KlientSerwer.cfg";
  WriteText(secrets, "ServiceKeys=" + keyId + "\n");
  // Reading the file back stands in for a result of the write, so a full or read-only folder is
  // noticed here.
  const bool ok = ::chmod(secrets.c_str(), 0600) == 0 && ReadText(dataFolder + "NetUsers.K5P") == users;
  return ok ? port : 0;
}

CrawlingUpload::CrawlingUpload(std::uint16_t port, std::string keyId, std::string day,
                               std::uint32_t total, int pauseMs)
    : port_(port), keyId_(std::move(keyId)), day_(std::move(day)), total_(total), pauseMs_(pauseMs) {}

CrawlingUpload::~CrawlingUpload() {
  stop_ = true;
  // Joined before the close, because the thread still sends on this descriptor.
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) ::close(fd_);
}

// The same bytes on each call, so Crawl and Finish send parts of one content and a test can
// compare what was stored. Byte 0 is 7, byte 19 is 254 and byte 20 wraps to 11.
std::string CrawlingUpload::Bytes() const {
  std::string b(total_, '\0');
  for (std::uint32_t i = 0; i < total_; ++i) b[i] = static_cast<char>((i * 13 + 7) & 0xFF);
  return b;
}

bool CrawlingUpload::SendAll(const void* data, std::size_t len) {
  const auto* p = static_cast<const char*>(data);
  while (len > 0) {
    // send may take fewer bytes than offered, hence the loop. The flag turns the signal for a
    // closed connection into an error, so a killed server does not end the test process too.
    const ssize_t n = ::send(fd_, p, len, MSG_NOSIGNAL);
    if (n <= 0) return false;
    p += n;
    len -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string CrawlingUpload::Line(int timeoutMs) {
  const auto start = Clock::now();
  for (;;) {
    const std::size_t end = received_.find("\r\n");
    if (end != std::string::npos) {
      std::string line = received_.substr(0, end);
      received_.erase(0, end + 2);
      return line;
    }
    // The time limit covers the whole line rather than each read, so a server that sends single
    // bytes cannot extend it.
    const int left = timeoutMs - MsSince(start);
    pollfd p{fd_, POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, left) <= 0) return "<closed>";
    char buf[512];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return "<closed>";
    // Bytes beyond the line end stay in received_ for the next call.
    received_.append(buf, static_cast<std::size_t>(n));
  }
}

// Connects, logs in and announces the upload, then leaves the sending to the thread. The thread
// starts after the last reply is read, so two threads never use the socket at once.
bool CrawlingUpload::Start(std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port_);
  // The server opens its listener a moment after it says it runs.
  bool connected = false;
  for (int i = 0; i < 100 && !connected; ++i) {
    connected = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (!connected) {
      ::close(fd_);
      // A socket is in no defined state after a failed connect, so each new try gets a fresh one.
      fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      Sleep(100);
    }
  }
  if (!connected) return fail("the client command server does not answer");
  const std::string login = "USER" + KeyWire(keyId_) + "\r\n";
  if (!SendAll(login.data(), login.size())) return fail("the login could not be sent");
  const std::string answer = Line(5000);
  if (answer != "OK") return fail("the login was answered " + answer);
  const std::string head = "ADDARCH" + day_ + "\r\n" + std::to_string(total_) + "\r\n";
  if (!SendAll(head.data(), head.size())) return fail("the upload could not be announced");
  thread_ = std::thread([this] { Crawl(); });
  return true;
}

void CrawlingUpload::Crawl() {
  const std::string bytes = Bytes();
  // Stops one byte before the end, so the upload cannot complete until Finish is called: of 1000
  // bytes at most 999 go out here.
  while (!stop_ && sent_ + 1 < total_) {
    if (!SendAll(bytes.data() + sent_.load(), 1)) {
      broken_ = true;
      return;
    }
    ++sent_;
    // Sleeps in steps of 20 ms, so a stop request is noticed quickly even with a long pause. A
    // pause of 50 ms becomes three steps, 60 ms.
    for (int waited = 0; waited < pauseMs_ && !stop_; waited += 20) Sleep(20);
  }
}

// Ends the crawl, sends the rest in one go and returns the server's reply. The result is <closed>
// when the connection broke at any point or no reply came within 30 seconds.
std::string CrawlingUpload::Finish() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (fd_ < 0 || broken_) return "<closed>";
  const std::string bytes = Bytes();
  // The thread has ended, so sent_ is final and marks the first byte not yet sent.
  if (!SendAll(bytes.data() + sent_.load(), total_ - sent_.load())) return "<closed>";
  sent_ = total_;
  return Line(30000);
}

}  // namespace orv::test
