// Line speeds that termios has no code for, set and read by their number through the kernel's
// termios2 (BOTHER). Kept in a unit of its own: the kernel's termios header cannot share one with
// the C library's <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdint>

namespace orv {

int SetSerialSpeedByNumber(int fd, std::uint32_t baud) {
  struct termios2 t {};
  if (::ioctl(fd, TCGETS2, &t) < 0) return -errno;
  t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = baud;
  t.c_ospeed = baud;
  if (::ioctl(fd, TCSETS2, &t) < 0) return -errno;
  return 0;
}

int SerialSpeedOf(int fd, std::uint32_t& baud) {
  struct termios2 t {};
  if (::ioctl(fd, TCGETS2, &t) < 0) return -errno;
  baud = t.c_ospeed;
  return 0;
}

}  // namespace orv
