#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace oskro {

// A broadcast stream of "this node changed" events, owned by the node it reports on.
//
// publish() returns at once. Every listener subscribed at that moment receives the
// event later, in publication order, from the event loop; a listener that subscribes
// afterwards does not get it. The event is the node itself, so a listener reads the
// value that is current when the event is delivered. Nothing is delivered once the
// node is gone, to a cancelled listener, or to a listener whose context object was
// destroyed.
template <class Node>
class ChangeStream {
 public:
  using Listener = std::function<void(Node&)>;
  using Subscription = quint64;

  // Nothing is allocated until someone listens or asks for the lifetime: most nodes of
  // a configuration are never watched.
  explicit ChangeStream(Node& owner) : owner_(&owner) {}
  ChangeStream(const ChangeStream&) = delete;
  ChangeStream& operator=(const ChangeStream&) = delete;

  // Subscribes fn. When context is given, the listener lives no longer than it and
  // events are delivered in its thread; otherwise events go through the application.
  Subscription listen(QObject* context, Listener fn) {
    if (!state_) state_ = std::make_shared<State>(owner_);
    const Subscription id = state_->next++;
    state_->entries.push_back(Entry{id, QPointer<QObject>(context), context != nullptr, std::move(fn)});
    return id;
  }

  void cancel(Subscription id) {
    if (!state_) return;
    auto& entries = state_->entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; }),
                  entries.end());
  }

  int listenerCount() const { return state_ ? static_cast<int>(state_->entries.size()) : 0; }

  // Expires when the stream, and so the node that owns it, is destroyed: lets a
  // registry that refers to nodes it does not own tell whether they still exist.
  std::weak_ptr<const void> lifetime() const {
    if (!alive_) alive_ = std::make_shared<const char>('\0');
    return alive_;
  }

  void publish() {
    if (!state_) return;  // nobody ever listened
    auto& entries = state_->entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const Entry& e) { return e.hasContext && e.context.isNull(); }),
                  entries.end());
    std::weak_ptr<State> weak = state_;
    for (const Entry& e : entries) {
      QObject* target = e.hasContext ? e.context.data() : QCoreApplication::instance();
      if (!target) continue;
      QMetaObject::invokeMethod(
          target,
          [weak, id = e.id] {
            const auto state = weak.lock();
            if (!state) return;
            const auto it = std::find_if(state->entries.begin(), state->entries.end(),
                                         [id](const Entry& x) { return x.id == id; });
            if (it == state->entries.end() || (it->hasContext && it->context.isNull())) return;
            const Listener fn = it->fn;  // the listener may cancel itself while it runs
            fn(*state->owner);
          },
          Qt::QueuedConnection);
    }
  }

 private:
  struct Entry {
    Subscription id;
    QPointer<QObject> context;
    bool hasContext;
    Listener fn;
  };
  struct State {
    explicit State(Node* o) : owner(o) {}
    Node* owner;
    std::vector<Entry> entries;
    Subscription next = 1;
  };
  Node* owner_;
  std::shared_ptr<State> state_;                 // made by the first listen
  mutable std::shared_ptr<const char> alive_;  // made by the first lifetime(); held by nothing else
};

}  // namespace oskro
