/*
 * Opens a raw pseudo-terminal pair for serial-line tests and drains a byte queue into a
 * non-blocking descriptor.
 */
#include "support/pseudo_terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace oskro::test {

PseudoTerminal openPseudoTerminal() {
  PseudoTerminal line;
  line.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  // A failure at any of the three steps closes the master, if it was opened, before throwing, so
  // no descriptor is left open.
  if (line.master < 0 || ::grantpt(line.master) != 0 || ::unlockpt(line.master) != 0) {
    if (line.master >= 0) ::close(line.master);
    throw std::runtime_error("no pseudo-terminal");
  }
  char name[128] = {};
  ::ptsname_r(line.master, name, sizeof name);
  line.name = QString::fromLocal8Bit(name);
  line.held = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
  // Raw mode is set through the application's end, whose line settings decide echo and
  // translation.
  termios t{};
  ::tcgetattr(line.held, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(line.held, TCSANOW, &t);
  return line;
}

bool writePending(int fd, QByteArray& outgoing) {
  while (fd >= 0 && !outgoing.isEmpty()) {
    const ssize_t n = ::write(fd, outgoing.constData(), size_t(outgoing.size()));
    // A write that takes nothing or fails, such as EAGAIN on a full line, stops the loop; after a
    // partial write the loop goes on.
    if (n <= 0) break;
    outgoing.remove(0, qsizetype(n));
  }
  return !outgoing.isEmpty();
}

}  // namespace oskro::test
