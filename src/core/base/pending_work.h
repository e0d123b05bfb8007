#pragma once

#include <QCoro/QCoroTask>
#include <memory>
#include <vector>

#include "core/base/completion.h"

namespace oskro {

// Work that a later step must let finish first. Whoever starts such work holds a Token for
// as long as it runs; the later step awaits settled(), which completes once no token is held
// (at once when none is). Tokens may outlive the PendingWork they came from.
class PendingWork {
  struct State {
    int running = 0;
    std::vector<Completion<>> waiters;
  };

 public:
  class Token {
   public:
    Token() = default;
    explicit Token(std::shared_ptr<State> state) : state_(std::move(state)) { ++state_->running; }
    Token(Token&& other) noexcept = default;
    Token& operator=(Token&& other) noexcept {
      if (this != &other) {
        release();
        state_ = std::move(other.state_);
      }
      return *this;
    }
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
    ~Token() { release(); }

    // Ends this piece of work; a second call does nothing.
    void release() {
      auto state = std::move(state_);
      if (!state || --state->running > 0) return;
      auto waiters = std::move(state->waiters);
      for (const auto& waiter : waiters) waiter.resolve();
    }

   private:
    std::shared_ptr<State> state_;
  };

  Token begin() { return Token(state_); }
  bool isRunning() const { return state_->running > 0; }

  QCoro::Task<> settled() {
    if (state_->running == 0) co_return;
    Completion<> done;
    state_->waiters.push_back(done);
    co_await done;
  }

 private:
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace oskro
