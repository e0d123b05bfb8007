#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <map>
#include <memory>
#include <utility>

namespace oskro {

// Plans read once per process from descriptions that never change while they are
// shared (a shipped description is parsed once per process). The description is kept
// with its plan, so its address names no other description while the plan is held.
// A read that throws keeps nothing: every later use reads, and fails, again.
template <typename Source, typename Plan, typename Key = const Source*>
class SharedPlanCache {
 public:
  template <typename Read>
  std::shared_ptr<const Plan> planFor(const Key& key, const std::shared_ptr<const Source>& source, Read&& read) {
    {
      QMutexLocker lock(&mutex_);
      if (const auto it = plans_.find(key); it != plans_.end()) return it->second.plan;
    }
    // Read outside the lock; when two threads read the same description, the first
    // plan kept serves both.
    auto plan = std::make_shared<const Plan>(std::forward<Read>(read)());
    QMutexLocker lock(&mutex_);
    return plans_.try_emplace(key, Entry{source, std::move(plan)}).first->second.plan;
  }

 private:
  struct Entry {
    std::shared_ptr<const Source> source;
    std::shared_ptr<const Plan> plan;
  };
  QMutex mutex_;
  std::map<Key, Entry> plans_;
};

}  // namespace oskro
