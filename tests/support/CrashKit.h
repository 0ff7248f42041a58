#pragma once
// The crash test kit: the real server program (Orvanta_Prg) on a data folder of its own, wired as
// `scripts/run-server.sh --simulated` wires it, to a simulated K6 unit and a simulated K5
// recorder that run in the test's process; it kills the server (SIGKILL), stops it (SIGTERM) and
// starts it again on the same folder, and at the end compares the calls the simulated devices
// made with what the server wrote: the registers, Rozmowy.txt, the day files and the database.
//
// The calls: unit channel c-1 (server channel c, extension 2cc) plays a WAV in a loop, a voiced
// sound of kCallSeconds followed by silence, each channel with its own offset, so the channels
// record by level at different moments. A second after each call's sound ends the recorder logs
// a call record of the extension with a dialled number of its own (9 + channel + a running
// number), so every call is known by its number. The server pairs records and recordings by the
// extension. While the server is down the calls go on; their records wait in the recorder.
//
// Beside it: the test's own mount namespace (root only), a bind mount that can be made read-only,
// a small tmpfs and a filler that fills it, and a private MariaDB server that the test can stop
// and start again (the test services' server is shared by every test and stays up).
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/K5Sim.h"
#include "tests/peers/K6Sim.h"
#include "tests/support/TestSupport.h"

namespace orv::test {

inline constexpr double kCallSeconds = 2.5;
inline constexpr double kCallPeriodSeconds = 7.0;
inline constexpr int kMaxCrashChannels = 16;

// ---- the private database ---------------------------------------------------------------------

class PrivateDatabase {
 public:
  PrivateDatabase() = default;
  ~PrivateDatabase();
  PrivateDatabase(const PrivateDatabase&) = delete;
  PrivateDatabase& operator=(const PrivateDatabase&) = delete;

  // Initialises a server in a temporary folder and starts it on a free loopback port with an
  // account of its own. False (with the reason) when the MariaDB programs are missing or it
  // does not come up.
  [[nodiscard]] bool Start(std::string* error);
  // Stops the server (its files stay); true when it ended.
  bool Stop();
  // Starts it again on the same folder and port.
  [[nodiscard]] bool Resume(std::string* error);
  bool Running() const { return pid_ > 0; }

  std::uint16_t Port() const { return port_; }
  const std::string& User() const { return user_; }
  const std::string& Password() const { return password_; }
  // Runs statements with the command-line client in database db (none when empty); rows split
  // at tabs.
  bool Query(const std::string& sql, const std::string& db,
             std::vector<std::vector<std::string>>* rows = nullptr, std::string* error = nullptr) const;

 private:
  bool Launch(std::string* error);
  std::unique_ptr<TempDir> dir_;
  std::string cnf_;
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  std::string user_ = "orvcrash";
  std::string password_;
};

// ---- mounts ---------------------------------------------------------------------------------------

// Moves the test process into a mount namespace of its own, with every mount private, so that
// what it mounts is seen by it and its children only. Root only; call while the process has one
// thread. False (with the reason) when it cannot.
[[nodiscard]] bool EnterOwnMountNamespace(std::string* why);

// The folder bound onto itself, so that it can be made read-only and writable again under a
// running program; unmounted at the end.
class BindMount {
 public:
  explicit BindMount(std::string folder);
  ~BindMount();
  bool Ok() const { return ok_; }
  bool SetReadOnly(bool readOnly);

 private:
  std::string folder_;
  bool ok_ = false;
};

// A tmpfs of the given size on the folder; unmounted at the end.
class TmpfsMount {
 public:
  TmpfsMount(std::string folder, std::uint64_t bytes);
  ~TmpfsMount();
  bool Ok() const { return ok_; }

 private:
  std::string folder_;
  bool ok_ = false;
};

// Writes the file until the drive of its folder is full; the bytes written.
std::uint64_t FillDrive(const std::string& path);

// Another program that keeps the drive full: fills it through the file at once, then takes again
// within a few milliseconds whatever room comes free (a file deleted, the server's reserve given
// up), until it is destroyed. The file stays.
class DriveKeeper {
 public:
  explicit DriveKeeper(std::string path);
  ~DriveKeeper();
  DriveKeeper(const DriveKeeper&) = delete;
  DriveKeeper& operator=(const DriveKeeper&) = delete;
  std::uint64_t Filled() const { return filled_; }  // by the first fill

 private:
  int fd_ = -1;
  std::uint64_t filled_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// ---- the kit ---------------------------------------------------------------------------------------

struct CrashKitOptions {
  int channels = 4;         // 1-16 busy channels
  int waitSeconds = 6;      // a call record waits this long for its recording, and the reverse
  int exportMode = 2;       // 2: Rozmowy.txt; 4: the database with the audio
  const PrivateDatabase* database = nullptr;  // for export modes 3 and 4
  std::string dataFolder;   // an existing empty folder (a mount of the test); empty: a temporary one
  int spoolMax = -1;        // "sql_spool_max=" in quelda.inf; -1 none
  // The server runs as this user (and group), with the data folder its own; -1: as the test
  // runs. Root ignores file permissions, so a test that makes the folder read-only under a
  // running server (a read-only mount cannot be had while files are open for writing) runs it
  // as an ordinary user.
  int runAsUid = -1;
};

// Makes every folder and file under the folder read-only (false), or gives them back the modes
// they had (true); the modes are kept in the object.
class ReadOnlyTree {
 public:
  explicit ReadOnlyTree(std::string folder) : folder_(std::move(folder)) {}
  ~ReadOnlyTree() { SetReadOnly(false); }
  void SetReadOnly(bool readOnly);

 private:
  std::string folder_;
  std::map<std::string, unsigned> modes_;
};

// One call record of the registers as the kit reads it (its own reader of the 512-byte record).
struct RegisteredCall {
  std::string extension;
  std::string dialled;
  double date = 0;
  std::uint32_t recSize = 0;
  std::uint64_t recPos = 0;
  bool HasAudio() const { return recSize != 0 && recSize != 0xFFFFFFFFu; }
  std::string Key() const;  // the recording key of Rozmowy.txt and the database
};

struct CrashCheck {
  bool text = true;          // Rozmowy.txt holds one whole line per registered call
  bool database = false;     // the database rows match the registers
  bool setAsideAllowed = false;  // part-recordings kept aside (a full disk) are allowed
  // Day files a client uploaded whole ("rec/Rec_2001_01_01.K6Q"): their bytes are no calls'.
  std::vector<std::string> uploadedDays;
};

class CrashKit {
 public:
  explicit CrashKit(CrashKitOptions options);
  ~CrashKit();
  CrashKit(const CrashKit&) = delete;
  CrashKit& operator=(const CrashKit&) = delete;

  // Settings, program folder, WAVs; starts the simulated devices and the call log.
  [[nodiscard]] bool Prepare(std::string* error);
  const std::string& DataFolder() const { return data_; }
  peers::K6Sim& Unit() { return *unit_; }
  peers::K5Sim& Recorder() { return *recorder_; }

  // Starts the server and waits until its start-up is done; false when it is not within readyMs.
  [[nodiscard]] bool StartServer(int readyMs = 30000);
  void KillServer();
  // SIGTERM; the milliseconds until it ended, or -1 when it had not after timeoutMs (it is then
  // killed).
  int StopServer(int timeoutMs = 60000);
  bool ServerRunning() const { return server_ > 0; }
  // Its exit status of the last stop (or -1).
  int LastExitStatus() const { return lastStatus_; }

  // The unit is unplugged (its device disappears) and, absentMs later, a fresh one is plugged in
  // under a new device, which ports.map names; its calls start from the beginning of the loop.
  bool ReplaceUnit(int absentMs);

  // Lets the calls that play end, then keeps every channel silent: no more calls.
  void QuiesceCalls();
  // The dialled numbers of the records the recorder logged.
  std::vector<std::string> LoggedCalls() const;
  // Waits until every logged call is in Rejestracja.XR6 and the buffer folder holds no recording
  // any more (and that stayed so for a second); false when not within timeoutMs.
  bool WaitRegistered(int timeoutMs);

  std::vector<RegisteredCall> Registered() const;
  // The problems found: calls missing or registered twice, torn images, registers that differ,
  // Rozmowy.txt lines torn or missing, database rows that differ, recordings left behind or
  // lost. Empty when all holds.
  std::vector<std::string> Check(const CrashCheck& what) const;
  // How many recording files the server made (seen in the buffer folder).
  int RecordingsSeen() const;
  // The lines of System.log (UTF-8) that contain the text.
  std::vector<std::string> SystemLogLines(const std::string& text) const;

 private:
  void LogCalls();
  void WatchBuffer();

  CrashKitOptions opt_;
  std::unique_ptr<TempDir> scratch_;
  std::string data_;
  std::string program_;
  std::string stdoutFile_;
  bool StartUnit(std::string* error);
  std::unique_ptr<peers::K6Sim> unit_;  // replaced under lock_
  std::vector<std::string> wavs_;
  std::unique_ptr<peers::K5Sim> recorder_;
  pid_t server_ = -1;
  int lastStatus_ = -1;

  std::atomic<bool> stop_{false};
  std::thread logger_;
  std::thread watcher_;
  mutable std::mutex lock_;
  std::vector<std::string> logged_;          // under lock_
  std::vector<long long> lastCall_;          // per channel, the last call logged; under lock_
  std::vector<std::uint64_t> offsets_;       // per channel, the samples before its sound
  std::uint64_t period_ = 0;                 // samples of one loop
  bool quiet_ = false;                       // under lock_
  int sequence_ = 0;                         // under lock_
  std::map<std::string, std::uint64_t> seen_;  // recording files and their largest size; under lock_
};

}  // namespace orv::test

// ---- a client at a crawl ------------------------------------------------------------------------

namespace orv::test {

// Switches the server's client command server on at a free port in a prepared data folder
// (before the server starts), with keyId (16 hexadecimal digits) as a service key, which logs in
// with every right. The port, or 0 when the files cannot be written.
[[nodiscard]] std::uint16_t OpenClientServer(const std::string& dataFolder, const std::string& keyId);

// A client of the command protocol, written from the protocol's description, that uploads a day
// file with "ADDARCH" at a crawl: it logs in with a service key, announces `total` bytes and then
// sends one byte every pauseMs (below the server's 5 s wait for more), for as long as it crawls.
// Finish sends the rest at once and reads the answer.
class CrawlingUpload {
 public:
  CrawlingUpload(std::uint16_t port, std::string keyId, std::string day, std::uint32_t total,
                 int pauseMs);
  ~CrawlingUpload();
  CrawlingUpload(const CrawlingUpload&) = delete;
  CrawlingUpload& operator=(const CrawlingUpload&) = delete;

  // Connects, logs in and starts crawling; false (with the reason) when it cannot.
  [[nodiscard]] bool Start(std::string* error);
  // The bytes sent so far, and whether the connection broke (the server closed it or a send
  // failed) while crawling.
  std::uint32_t Sent() const { return sent_.load(); }
  bool Broken() const { return broken_.load(); }
  // Stops crawling, sends the rest and returns the server's answer line ("<closed>" when none).
  std::string Finish();
  // The bytes it uploads: byte i is (i * 13 + 7) mod 256.
  std::string Bytes() const;

 private:
  void Crawl();
  bool SendAll(const void* data, std::size_t len);
  std::string Line(int timeoutMs);

  const std::uint16_t port_;
  const std::string keyId_;
  const std::string day_;  // yyyymmdd
  const std::uint32_t total_;
  const int pauseMs_;
  int fd_ = -1;
  std::string received_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> broken_{false};
  std::atomic<std::uint32_t> sent_{0};
};

}  // namespace orv::test
