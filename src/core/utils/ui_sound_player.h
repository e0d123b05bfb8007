#pragma once

#include <QCoro/QCoroTask>

namespace oskro {

// Sound cue after a configuration has been written. There is no sound: it completes at once.
struct UiSoundPlayer {
  static QCoro::Task<> saveConfig() { co_return; }
};

}  // namespace oskro
