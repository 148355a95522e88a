#pragma once
// Deferred calls: a component's operation called by name after a delay of game time, once or
// repeating. Stored by component handle and name: a call whose target is gone does nothing.
#include <string_view>
#include <vector>

#include "engine/ref.h"

namespace engine {

class GameClock;
struct MethodInfo;

/// The pending deferred calls of a runtime. Main thread only.
class DeferredCalls {
 public:
  explicit DeferredCalls(const GameClock& clock) : clock_(clock) {}

  /// Calls operation `name` (no argument) of `target` after `delaySeconds`; with a period > 0
  /// it repeats every `periodSeconds` after that. Asserts that the operation exists.
  void schedule(Component& target, std::string_view name, double delaySeconds,
                double periodSeconds = 0);
  /// Cancels every pending call of `name` on `target`.
  void cancel(const Component& target, std::string_view name);
  /// True while a call of `name` on `target` is pending.
  bool pending(const Component& target, std::string_view name) const;
  /// Frame loop: makes every call that is due, each at most once per frame.
  void runDue();
  /// Forgets every pending call (scene change).
  void clear() { calls_.clear(); }
  std::size_t count() const { return calls_.size(); }

 private:
  struct Call {
    ComponentRef target;
    const MethodInfo* method;
    double dueTime;
    double period;
    bool cancelled;
  };
  const GameClock& clock_;
  std::vector<Call> calls_;
};

}  // namespace engine
