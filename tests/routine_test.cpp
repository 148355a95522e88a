/*
 * Checks when routines and deferred calls run, by stepping a test world frame by frame and reading
 * the frame numbers that small components record. Routines are started on a component and resume
 * from their waits as the world's clock advances; deferred calls reach a method through its
 * declared name. Both follow scaled time, so a time scale of zero holds them, and both end with
 * their object. The tests read the runtime's counts to confirm that nothing is left pending.
 */
#include <gtest/gtest.h>

#include "engine/fields.h"
#include "test_world.h"

namespace {
using testing_support::TestWorld;

// Counts the frames on which a routine that waits `step` seconds resumes.
class Stepper : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<Stepper>& c) { c.field("step", &Stepper::step); }
  void begin() { startRoutine(run()); }
  engine::Routine run() {
    // The frame is recorded before the wait, so the first entry comes from the start itself and
    // each later one from a resume. The loop has no end of its own; it stops only when the routine
    // is ended from outside.
    for (;;) {
      resumedFrames.push_back(clock().frame());
      co_await engine::wait(step);
    }
  }
  float step = 0.025f;
  std::vector<std::uint64_t> resumedFrames;
};
IRONWAKE_COMPONENT(Stepper)

Stepper& makeStepper(TestWorld& world, float step) {
  auto& stepper = world.scene().createObject("stepper").addComponent<Stepper>();
  stepper.step = step;
  stepper.begin();
  return stepper;
}

struct CadenceCase {
  double fps;
  float step;
  int framesBetweenResumes;
};

class RoutineCadence : public ::testing::TestWithParam<CadenceCase> {};

TEST_P(RoutineCadence, ResumesOnTheFirstFrameWhoseClockReachedTheDueTime) {
  const CadenceCase c = GetParam();
  TestWorld world;
  Stepper& s = makeStepper(world, c.step);
  world.frames(12, c.fps);
  // Twelve frames at the slowest cadence of 3 give the starting entry plus 4 resumes. The minimum
  // also keeps the loop below from passing with nothing to compare.
  ASSERT_GE(s.resumedFrames.size(), 4u);
  // Starts at 2 to leave out the gap after entry 0, which was recorded by the start and not by a
  // frame.
  for (std::size_t i = 2; i < s.resumedFrames.size(); ++i)
    EXPECT_EQ(s.resumedFrames[i] - s.resumedFrames[i - 1],
              static_cast<std::uint64_t>(c.framesBetweenResumes))
        << "resume " << i;
}

// The expected gap is step times fps rounded up, and at least 1. At 60 fps, 0.025 s is 1.5 frames,
// so 2; 0.04 s is 2.4, so 3. At 120 fps, 0.025 s is 3 frames, and the resume must fall on the
// third, not one later. A zero wait still gives up the rest of the frame.
INSTANTIATE_TEST_SUITE_P(FrameRates, RoutineCadence,
                         ::testing::Values(CadenceCase{60, 0.025f, 2}, CadenceCase{30, 0.025f, 1},
                                           CadenceCase{60, 0.04f, 3}, CadenceCase{60, 0.0f, 1},
                                           CadenceCase{120, 0.025f, 3}));

TEST(Routine, StartingRunsTheFirstStepAtOnce) {
  TestWorld world;
  Stepper& s = makeStepper(world, 1.0f);
  EXPECT_EQ(s.resumedFrames.size(), 1u);
}

TEST(Routine, NothingAdvancesAtTimeScaleZero) {
  TestWorld world;
  Stepper& s = makeStepper(world, 0.025f);
  world.runtime.clock().setTimeScale(0);
  world.frames(30);
  EXPECT_EQ(s.resumedFrames.size(), 1u);
  EXPECT_FLOAT_EQ(world.runtime.clock().deltaTime(), 0.0f);
  world.runtime.clock().setTimeScale(1);
  // Two frames at 60 fps are about 0.033 s, enough for one wait of 0.025 s but not two. The 30
  // held frames must have added nothing towards it.
  world.frames(2);
  EXPECT_EQ(s.resumedFrames.size(), 2u);
}

TEST(Routine, EndsWhenItsObjectIsDeactivatedAndDoesNotComeBack) {
  TestWorld world;
  Stepper& s = makeStepper(world, 0.0f);
  world.frames(3);
  // A zero step resumes on each frame, so a routine that survived the switch would raise this
  // count at once.
  const std::size_t before = s.resumedFrames.size();
  s.object().setActive(false);
  world.frames(3);
  s.object().setActive(true);
  world.frames(3);
  EXPECT_EQ(s.resumedFrames.size(), before);
  EXPECT_EQ(world.runtime.routines().count(), 0u);
}

TEST(Routine, EndsWhenItsObjectIsRemoved) {
  TestWorld world;
  Stepper& s = makeStepper(world, 0.0f);
  // The removal takes effect during the frames that follow, so afterwards only the world is read
  // and not s.
  s.destroy(s.object().ref());
  world.frames(2);
  EXPECT_EQ(world.runtime.routines().count(), 0u);
}

// A routine that switches its own object off (as a victory wait does) ends cleanly.
class SelfStopper : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<SelfStopper>&) {}
  engine::Routine run() {
    co_await engine::nextFrame();
    // The routine is running when its object goes inactive, so ending it must wait until it next
    // suspends. The first increment therefore happens and the second does not.
    object().setActive(false);
    ++stepsAfterSwitchOff;  // the current step finishes
    co_await engine::nextFrame();
    ++stepsAfterSwitchOff;
  }
  int stepsAfterSwitchOff = 0;
};
IRONWAKE_COMPONENT(SelfStopper)

TEST(Routine, ThatDeactivatesItsOwnObjectFinishesTheStepAndEnds) {
  TestWorld world;
  auto& c = world.scene().createObject("self").addComponent<SelfStopper>();
  c.startRoutine(c.run());
  world.frames(4);
  EXPECT_EQ(c.stepsAfterSwitchOff, 1);
  EXPECT_EQ(world.runtime.routines().count(), 0u);
}

// Deferred calls by name.
class Caller : public engine::Component {
 public:
  // Registering the name is what lets invoke, isInvoking and cancelInvoke refer to the method by
  // text.
  static void declare(engine::ClassBuilder<Caller>& c) { c.method("ping", &Caller::ping); }
  void ping() { pings.push_back(clock().frame()); }
  std::vector<std::uint64_t> pings;
};
IRONWAKE_COMPONENT(Caller)

TEST(DeferredCall, RunsOnceAfterItsDelay) {
  TestWorld world;
  auto& c = world.scene().createObject("c").addComponent<Caller>();
  c.invoke("ping", 0.1f);
  EXPECT_TRUE(c.isInvoking("ping"));
  // Five frames are about 0.083 s, just short of the delay.
  world.frames(5);
  EXPECT_TRUE(c.pings.empty());
  world.frames(1);  // 6/60 s = 0.1 s
  ASSERT_EQ(c.pings.size(), 1u);
  EXPECT_FALSE(c.isInvoking("ping"));
  world.frames(20);
  EXPECT_EQ(c.pings.size(), 1u);
}

TEST(DeferredCall, RepeatsAndCancelsByName) {
  TestWorld world;
  auto& c = world.scene().createObject("c").addComponent<Caller>();
  c.invokeRepeating("ping", 0.5f, 0.25f);
  // The first call falls on frame 30 and the next two on frames 45 and 60, 15 frames apart.
  world.frames(60);  // 1 s: at 0.5, 0.75, 1.0
  EXPECT_EQ(c.pings.size(), 3u);
  c.cancelInvoke("ping");
  EXPECT_FALSE(c.isInvoking("ping"));
  world.frames(60);
  EXPECT_EQ(c.pings.size(), 3u);
}

TEST(DeferredCall, WhoseTargetIsGoneDoesNothing) {
  TestWorld world;
  auto& c = world.scene().createObject("c").addComponent<Caller>();
  c.invoke("ping", 0.05f);
  c.destroy(c.object().ref());
  // The delay is up after 3 frames, so ten are enough to show that the pending entry is dropped
  // along with its target.
  world.frames(10);
  EXPECT_EQ(world.runtime.deferred().count(), 0u);
}

TEST(DeferredCall, WaitsAtTimeScaleZero) {
  TestWorld world;
  auto& c = world.scene().createObject("c").addComponent<Caller>();
  c.invoke("ping", 0.05f);
  world.runtime.clock().setTimeScale(0);
  // At normal speed these frames would be 0.5 s, ten times the delay.
  world.frames(30);
  EXPECT_TRUE(c.pings.empty());
}

}  // namespace
