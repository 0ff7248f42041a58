#pragma once
// A serial port on a tty (termios): raw bytes, any standard speed up to 921,600 baud, reads and
// writes that wait at most a given time (poll, never a spinning loop), and the modem lines.
// Pseudo-terminals work the same way, which is how the tests and the simulated devices use it.
//
// A port is opened for this port object alone, as a Windows COM port is: while it is open, no
// other program and no other port object of this program can open the same device; the second
// opener gets -EBUSY, which its caller treats like a port that is not there. Three marks, all
// taken by Open and given back by Close (the kernel drops the last two at any exit):
//   - the usual lock file "LCK..<device>" in the lock folder (/var/lock/), holding the process id
//     as ten ASCII digits and a newline (the device named after its links are resolved, the part
//     below /dev/ with '/' as '_': LCK..ttyS0, LCK..pts_3). It stops every program that honours
//     it, root included; a lock whose process no longer exists is taken over, one whose contents
//     cannot be read is left alone (the port stays held);
//   - TIOCEXCL, so that the kernel refuses any further open() but root's;
//   - an exclusive flock on the device, which programs that lock that way look for.
// Where the lock folder cannot be written the port is still opened, with the other two marks;
// standard error says so once per run.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct termios;

namespace orv {

enum class SerialParity : std::uint8_t { None, Odd, Even, Mark, Space };

struct SerialSettings {
  std::uint32_t baud = 921600;
  std::uint8_t dataBits = 8;  // 5 to 8
  SerialParity parity = SerialParity::None;
  std::uint8_t stopBits = 1;  // 1 or 2
  bool rtsCts = false;        // hardware flow control
};

// Modem line bits of ModemLines().
inline constexpr std::uint32_t kSerialLineCd = 0x01;   // carrier detect
inline constexpr std::uint32_t kSerialLineCts = 0x02;  // clear to send
inline constexpr std::uint32_t kSerialLineDsr = 0x04;  // data set ready
inline constexpr std::uint32_t kSerialLineRi = 0x08;   // ring indicator
inline constexpr std::uint32_t kSerialLineDtr = 0x10;  // our data terminal ready
inline constexpr std::uint32_t kSerialLineRts = 0x20;  // our request to send

// Results are 0 / a byte count on success, or a negative errno value.
class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens an existing device for reading and writing, for this object alone (above), and sets it
  // up (raw mode, the settings). -EBUSY while the device is held.
  [[nodiscard]] int Open(const std::string& path, const SerialSettings& settings);
  // Takes over an already open descriptor (e.g. the master side of a pseudo-terminal); the port
  // owns it from then on. It is put into non-blocking mode; its line settings are left alone.
  [[nodiscard]] int Adopt(int fd);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }

  // Changes speed and framing of an open port. Any speed above 0: the standard ones by their
  // termios codes, any other by its number (a device that cannot run at it gives its error);
  // 0 gives -EINVAL.
  [[nodiscard]] int Configure(const SerialSettings& settings);

  // Reads what is there, up to len bytes, waiting up to timeoutMs for the first byte (0: do not
  // wait). Returns the count, 0 on time-out, or a negative error. A hang-up of the other end is
  // -EPIPE.
  [[nodiscard]] long Read(void* buf, std::size_t len, std::uint32_t timeoutMs);
  // Writes all len bytes unless timeoutMs runs out first. Returns the count written (less than
  // len only on time-out) or a negative error.
  [[nodiscard]] long Write(const void* buf, std::size_t len, std::uint32_t timeoutMs);
  // Bytes waiting to be read, or a negative error.
  [[nodiscard]] long BytesWaiting() const;

  // The modem lines as kSerialLine* bits, in one call. -ENOTTY/-EINVAL where the device has none
  // (a pseudo-terminal), unless a simulated modem answers for the port's path (below).
  [[nodiscard]] int ModemLines(std::uint32_t& lines) const;
  [[nodiscard]] int SetModemLines(bool dtr, bool rts);

  // Throws away what waits in both directions.
  [[nodiscard]] int Flush();

 private:
  int fd_ = -1;
  std::string path_;      // as opened; empty for an adopted descriptor
  std::string lockFile_;  // the lock file this port made; empty when it made none
};

// The folder of the serial ports' lock files (ending in '/'); kSerialLockFolder unless a test
// points it elsewhere (an empty folder goes back to the default).
inline constexpr char kSerialLockFolder[] = "/var/lock/";
void SetSerialLockFolder(const std::string& folder);
std::string SerialLockFolder();
// The lock file's name for a device path ("LCK..ttyS0").
std::string SerialLockFileName(const std::string& devicePath);

// A pseudo-terminal carries no modem lines, so a simulated modem behind one answers the line
// query itself: while a function is registered for a device path, ModemLines() of every port
// opened by that path returns what it gives (kSerialLine* bits). An empty function removes it.
void SetSimulatedModemLines(const std::string& path, std::function<std::uint32_t()> lines);

// The termios of the settings, on top of what t held (raw mode). Split out so the framing can be
// checked where the device ignores it (a pseudo-terminal is always 8N1). 0 or -EINVAL.
int BuildSerialTermios(const SerialSettings& settings, termios& t);

// Whether termios knows the speed (the standard rates from 50 to 4,000,000 baud); a port runs at
// any other through the two calls below.
bool SerialSpeedSupported(std::uint32_t baud);

// The line speed of an open descriptor by its number, whether termios has a code for it or not.
// 0 or a negative errno value.
int SetSerialSpeedByNumber(int fd, std::uint32_t baud);
int SerialSpeedOf(int fd, std::uint32_t& baud);

// The device of port number n (COM n): the entry "n=/dev/..." of the file "ports.map" in the data
// folder, else "/dev/ttyS<n-1>". Empty for n = 0.
std::string SerialPortPath(unsigned n, const std::string& dataFolder);
// The same from the text of a port map.
std::string SerialPortPathFromMap(unsigned n, std::string_view map);

}  // namespace orv
