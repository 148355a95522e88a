/*
 * Keeps named calls in one list and makes those that are due once a frame. schedule appends,
 * cancel only marks, and runDue drops the marked entries once its loop is over. The methods it
 * calls may schedule or cancel in turn, so entries must keep their index until then.
 */
#include "engine/deferred.h"

#include "engine/check.h"
#include "engine/clock.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/registry.h"

namespace engine {

void DeferredCalls::schedule(Component& target, std::string_view name, double delaySeconds,
                             double periodSeconds) {
  const MethodInfo* method = target.classInfo().method(name);
  // On failure this returns before anything is stored, so runDue can rely on a method that takes
  // no argument.
  IRONWAKE_CHECK_OR_RETURN(method && method->arg == ArgKind::None, target.object(),
                           "a deferred call needs an operation without argument, and " +
                               target.classInfo().name + " declares no such \"" +
                               std::string(name) + "\"");
  calls_.push_back(
      Call{ComponentRef(&target), method, clock_.timeExact() + delaySeconds, periodSeconds, false});
}

void DeferredCalls::cancel(const Component& target, std::string_view name) {
  const ComponentRef ref(&target);
  // Marks instead of erasing, because a method called by runDue may cancel while that loop is
  // still indexing the list.
  for (Call& call : calls_)
    if (call.target == ref && call.method->name == name) call.cancelled = true;
}

bool DeferredCalls::pending(const Component& target, std::string_view name) const {
  const ComponentRef ref(&target);
  for (const Call& call : calls_)
    if (!call.cancelled && call.target == ref && call.method->name == name) return true;
  return false;
}

void DeferredCalls::runDue() {
  const double now = clock_.timeExact();
  // Calls scheduled by the calls made here are not visited until the next frame.
  const std::size_t count = calls_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (calls_[i].cancelled || now + kTimeSlack < calls_[i].dueTime) continue;
    Component* target = calls_[i].target.get();
    if (!target) {
      calls_[i].cancelled = true;
      continue;
    }
    // Settled before the call, so a method that cancels its own repetition isn't overruled. The
    // period is added to the due time, not to now: due at 1.0 with period 0.5 and run at 1.2, the
    // next is due at 1.5, so late frames cause no drift.
    if (calls_[i].period > 0)
      calls_[i].dueTime += calls_[i].period;
    else
      calls_[i].cancelled = true;
    const MethodInfo* method = calls_[i].method;  // calls_ may grow during the call
    method->call(*target, MethodArg{});
  }
  std::erase_if(calls_, [](const Call& call) { return call.cancelled; });
}

}  // namespace engine
