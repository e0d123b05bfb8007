#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <functional>

namespace oskro {

// A periodic loop on the event loop. Each cycle calls onTick (unless paused) with the
// time elapsed since the loop was started, then waits intervalMs, read afresh before
// every wait. The call is not awaited: a callback that must not overlap itself pauses
// the ticker while it works. Waits go through the scalable timing source.
class Ticker {
 public:
  using Callback = std::function<void(std::chrono::microseconds elapsed)>;

  Ticker(Callback onTick, int intervalMs);
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;
  ~Ticker() = default;  // the timer dies with the object: no call after destruction

  // Begins a loop with a fresh stopwatch and calls onTick at once; nothing when running.
  void start();
  // Ends the loop: no further call, also not for a wait that was already under way.
  void stop();
  // Skip the calls while keeping the rhythm; neither starts or ends a loop.
  void pause() { paused_ = true; }
  void resume() { paused_ = false; }

  bool running() const { return running_; }
  bool paused() const { return paused_; }
  int intervalMs() const { return intervalMs_; }
  // Applies from the next wait; a wait already under way keeps its length.
  void setIntervalMs(int ms) { intervalMs_ = ms; }

 private:
  void cycle(quint64 loop);

  Callback onTick_;
  int intervalMs_;
  bool running_ = false;
  bool paused_ = true;
  quint64 loop_ = 0;  // numbers the loops, so a stopped one can never run on beside a new one
  QElapsedTimer stopwatch_;
  QTimer timer_;
};

}  // namespace oskro
