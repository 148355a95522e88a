// Counts heap allocations in steady frames: a phone game should not touch the allocator once a
// level is running. The scene has what a level has every frame: objects with updates, repeating
// deferred calls, routines waiting 0.025 s, dynamic bodies resting on a floor, kinematic sensors
// sweeping through them, over the floor and across each other, bodies hopping off the floor and
// landing on it again, and sprites going in and out of the camera's view. Every motion repeats
// each second, so the warm-up has met the busiest moment before the count starts.
//
//   allocation_check                 prints allocations_per_frame=… and what the frames did
//   allocation_check --expect-zero   the same, and fails when a steady frame allocated
//
// This executable's own operator new and delete count every allocation of the process.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/fields.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/runtime.h"
#include "engine/sprite.h"

namespace {

// The count of allocations made so far; single-threaded like the frame loop.
std::size_t allocations = 0;

void* allocate(std::size_t size, std::size_t alignment) {
  ++allocations;
  if (size == 0) size = 1;
  void* p = alignment > alignof(std::max_align_t)
                ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                : std::malloc(size);
  if (!p) throw std::bad_alloc();
  return p;
}

constexpr int kWarmUpFrames = 120;
constexpr int kCountedFrames = 600;
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr float kTwoPi = 6.2831853f;

// What the counted frames did, so that a zero means something.
struct Activity {
  long updates = 0, deferredCalls = 0, routineSteps = 0, triggerEnters = 0, triggerExits = 0,
       landings = 0, becameVisible = 0, becameInvisible = 0;
};

// Swings across the camera's edge once a second, with a repeating deferred call and a routine.
class Drifter : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<Drifter>& c) { c.method("pulse", &Drifter::pulse); }
  void start() override {
    invokeRepeating("pulse", 0.05f, 0.05f);
    startRoutine(blink());
  }
  void update() override {
    ++activity->updates;
    const float phase = kTwoPi * clock().time() + offset;
    object().setLocalPosition({centreX + 4 * std::sin(phase), y, 0});
  }
  void pulse() { ++activity->deferredCalls; }
  engine::Routine blink() {
    for (;;) {
      ++activity->routineSteps;
      co_await engine::wait(0.025);
    }
  }
  void onBecameVisible() override { ++activity->becameVisible; }
  void onBecameInvisible() override { ++activity->becameInvisible; }

  Activity* activity = nullptr;
  float centreX = 0, y = 0, offset = 0;
};
IRONWAKE_COMPONENT(Drifter)

// A kinematic sensor swept once a second by its node, through the resting bodies.
class Sweeper : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<Sweeper>&) {}
  void update() override {
    const float phase = kTwoPi * clock().time() + offset;
    object().setLocalPosition({centreX + 3 * std::sin(phase), y, 0});
  }
  void onTriggerEnter(engine::Collider2D&) override { ++activity->triggerEnters; }
  void onTriggerExit(engine::Collider2D&) override { ++activity->triggerExits; }

  Activity* activity = nullptr;
  float centreX = 0, y = 0, offset = 0;
};
IRONWAKE_COMPONENT(Sweeper)

// A dynamic body kicked up off the floor once a second by a deferred call.
class Hopper : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<Hopper>& c) { c.method("hop", &Hopper::hop); }
  void start() override { invokeRepeating("hop", 0.5f, 1.0f); }
  void hop() {
    if (auto* body = object().getComponent<engine::Rigidbody2D>()) body->setVelocity({0, 3});
  }
  void onCollisionEnter(const engine::Collision2D&) override { ++activity->landings; }

  Activity* activity = nullptr;
};
IRONWAKE_COMPONENT(Hopper)

struct Level {
  explicit Level(Activity& activity) : runtime(options(), platform, prefs) {
    engine::Scene& scene = runtime.scene();
    scene.createObject("camera").addComponent<engine::Camera>().orthographicSize = 5;

    engine::GameObject& floor = scene.createObject("floor");
    floor.setLocalPosition({0, -4.5f, 0});
    floor.addComponent<engine::BoxCollider2D>().size = {40, 1};

    // Drifters on the left and right edges of the 16:9 view (half width 8.9).
    for (int i = 0; i < 100; ++i) {
      engine::GameObject& o = scene.createObject("drifter");
      o.addComponent<engine::SpriteRenderer>().size = {0.5f, 0.5f};
      auto& drifter = o.addComponent<Drifter>();
      drifter.activity = &activity;
      drifter.centreX = i % 2 ? 9.0f : -9.0f;
      drifter.y = -3.5f + 0.07f * static_cast<float>(i);
      drifter.offset = 0.06f * static_cast<float>(i);
    }
    // Charges resting on the floor, apart from each other.
    for (int i = 0; i < 60; ++i) {
      engine::GameObject& o = scene.createObject("charge");
      o.setLocalPosition({-15 + 0.5f * static_cast<float>(i), -3.8f, 0});
      o.addComponent<engine::Rigidbody2D>();
      o.addComponent<engine::CircleCollider2D>().radius = 0.2f;
    }
    for (int i = 0; i < 10; ++i) {
      engine::GameObject& o = scene.createObject("hopper");
      o.setLocalPosition({-14 + 3.0f * static_cast<float>(i), -3.7f, 0});
      o.addComponent<engine::Rigidbody2D>().constraints = engine::constraints::FreezeRotation;
      o.addComponent<engine::BoxCollider2D>().size = {0.6f, 0.6f};
      o.addComponent<Hopper>().activity = &activity;
    }
    // Sensors low enough to sweep through the charges and over the floor, in pairs that cross.
    for (int i = 0; i < 20; ++i) {
      engine::GameObject& o = scene.createObject("sight");
      o.addComponent<engine::Rigidbody2D>().bodyType = engine::BodyType::Kinematic;
      auto& sensor = o.addComponent<engine::CircleCollider2D>();
      sensor.radius = 0.5f;
      sensor.isTrigger = true;
      auto& sweeper = o.addComponent<Sweeper>();
      sweeper.activity = &activity;
      sweeper.centreX = -14 + 1.5f * static_cast<float>(i / 2 * 2);
      sweeper.y = -3.6f;
      sweeper.offset = i % 2 ? 3.1416f : 0.0f;
    }
  }
  static engine::RuntimeOptions options() {
    engine::RuntimeOptions o;
    o.fixedStepSeconds = kFrameSeconds;
    return o;
  }

  engine::HeadlessPlatform platform;
  engine::Preferences prefs;
  engine::Runtime runtime;
};

}  // namespace

void* operator new(std::size_t size) {
  return allocate(size, 0);
}
void* operator new[](std::size_t size) {
  return allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t a) {
  return allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return allocate(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

int main(int argc, char** argv) {
  const bool expectZero = argc > 1 && std::strcmp(argv[1], "--expect-zero") == 0;
  Activity warmUp, counted;
  Level level(warmUp);
  for (int f = 0; f < kWarmUpFrames; ++f) level.runtime.frame(kFrameSeconds);

  // The components report to the counted activity from here on.
  for (engine::GameObject* o : level.runtime.scene().roots()) {
    if (auto* d = o->getComponent<Drifter>()) d->activity = &counted;
    if (auto* s = o->getComponent<Sweeper>()) s->activity = &counted;
    if (auto* h = o->getComponent<Hopper>()) h->activity = &counted;
  }
  const std::size_t before = allocations;
  for (int f = 0; f < kCountedFrames; ++f) level.runtime.frame(kFrameSeconds);
  const std::size_t made = allocations - before;

  std::printf("allocations_per_frame=%g allocations=%zu frames=%d\n",
              static_cast<double>(made) / kCountedFrames, made, kCountedFrames);
  std::printf(
      "updates=%ld deferred_calls=%ld routine_steps=%ld trigger_enters=%ld trigger_exits=%ld "
      "landings=%ld became_visible=%ld became_invisible=%ld bodies=%zu\n",
      counted.updates, counted.deferredCalls, counted.routineSteps, counted.triggerEnters,
      counted.triggerExits, counted.landings, counted.becameVisible, counted.becameInvisible,
      level.runtime.physics().bodyCount());
  if (expectZero && made != 0) {
    std::fprintf(stderr, "allocation_check: %zu allocations in %d steady frames, expected none\n",
                 made, kCountedFrames);
    return 1;
  }
  return 0;
}
