/*
 * Steps a small world frame by frame and checks what happens in which order: input, start, update,
 * deferred calls, routines, and removal last. A component writes each of its calls to a log that
 * the test then compares with the expected list. The log is reached through a global pointer, so a
 * test that uses the component must set it before running a frame. Two further tests count frames
 * against the clock, with game time slowed or stopped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/fields.h"
#include "test_world.h"

namespace {
using testing_support::TestWorld;

// Null outside those tests. The component writes through it without a check, so it may be cleared
// only once no more frames will run.
std::vector<std::string>* gLog = nullptr;  // the test's own log, set for its duration

class Recorder : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<Recorder>& c) {
    c.method("deferred", &Recorder::deferred);
  }
  void start() override { gLog->push_back("start"); }
  void update() override { gLog->push_back("update t=" + std::to_string(clock().frame())); }
  void deferred() { gLog->push_back("deferred"); }
  engine::Routine routine() {
    for (;;) {
      // The wait comes before the entry, so starting the routine logs nothing by itself; the entry
      // appears when a frame resumes it.
      co_await engine::nextFrame();
      gLog->push_back("routine");
    }
  }
};
IRONWAKE_COMPONENT(Recorder)

TEST(FrameOrder, InputThenClockThenUpdateDeferredRoutinesAndRemovalLast) {
  std::vector<std::string> log;
  gLog = &log;
  TestWorld world;
  auto& r = world.scene().createObject("r").addComponent<Recorder>();
  r.startRoutine(r.routine());
  r.invoke("deferred", 0);
  engine::ObjectRef ref = r.object().ref();
  // The clock can't give -1, so the value also shows that the handler ran.
  double timeSeenByInput = -1;
  world.runtime.addInputHandler([&](engine::Runtime& rt) {
    timeSeenByInput = rt.clock().timeExact();
    log.push_back("input");
    // Asks for the removal at the earliest point of the frame, yet the log must still hold all the
    // later steps.
    if (ref) r.destroy(ref);
  });
  world.frames(1);
  gLog = nullptr;
  // Input sees the previous frame's clock; the rest sees this frame's.
  EXPECT_EQ(timeSeenByInput, 0.0);
  const std::vector<std::string> expected = {"input", "start", "update t=1", "deferred", "routine"};
  EXPECT_EQ(log, expected);
  EXPECT_FALSE(ref) << "removal takes effect at the end of the frame";
}

TEST(FrameOrder, RemovalWaitsForTheEndOfTheFrame) {
  std::vector<std::string> log;
  gLog = &log;
  TestWorld world;
  auto& r = world.scene().createObject("r").addComponent<Recorder>();
  engine::ObjectRef ref = r.object().ref();
  engine::Ref<Recorder> component(&r);
  r.destroy(ref);
  EXPECT_TRUE(ref) << "still there within the frame";
  EXPECT_TRUE(component);
  world.frames(1);
  gLog = nullptr;
  EXPECT_FALSE(ref);
  EXPECT_FALSE(component) << "a handle to a component of a removed object reads as empty";
  EXPECT_EQ(log, (std::vector<std::string>{"start", "update t=1"}));
}

TEST(FrameOrder, DelayedRemovalCountsGameTime) {
  TestWorld world;
  auto& object = world.scene().createObject("o");
  world.scene().destroy(object.ref(), 0.5f);
  engine::ObjectRef ref = object.ref();
  // A frame is 1/60 s, so 29 frames make 0.483 s, just short of the 0.5 s delay. The 100 frames at
  // scale 0 add no game time, and one more at full speed reaches 30/60 = 0.5.
  world.frames(29);
  EXPECT_TRUE(ref);
  world.runtime.clock().setTimeScale(0);
  world.frames(100);
  EXPECT_TRUE(ref);
  world.runtime.clock().setTimeScale(1);
  world.frames(1);
  EXPECT_FALSE(ref);
}

TEST(FrameOrder, TheClockCountsScaledGameTimeAndRealTime) {
  TestWorld world;
  auto& clock = world.runtime.clock();
  world.frames(6);
  EXPECT_NEAR(clock.timeExact(), 0.1, 1e-12);
  clock.setTimeScale(0.5f);
  world.frames(6);
  // Six frames at full speed give 0.1 s and six at half speed 0.05 s. Real time ignores the scale:
  // 12/60 = 0.2.
  EXPECT_NEAR(clock.timeExact(), 0.15, 1e-9);
  EXPECT_NEAR(clock.unscaledTime(), 0.2, 1e-9);
}

}  // namespace
