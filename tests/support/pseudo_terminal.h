#pragma once

#include <QByteArray>
#include <QString>

namespace oskro::test {

// The two ends of a fresh pseudo-terminal, both non-blocking. The simulated peer speaks on the
// master; the application opens `name`. `held` is a descriptor of the application's end kept open
// for the line's whole life: without it the master reads EIO whenever the application has closed
// its port. The line starts raw, so nothing the peer sends is echoed or translated before the
// application configures it. Throws std::runtime_error when no pseudo-terminal can be had.
struct PseudoTerminal {
  int master = -1;
  int held = -1;
  QString name;
};
PseudoTerminal openPseudoTerminal();

// Writes as much of `outgoing` to `fd` as the line takes now and removes it from the front.
// True while bytes are left for a later write.
bool writePending(int fd, QByteArray& outgoing);

}  // namespace oskro::test
