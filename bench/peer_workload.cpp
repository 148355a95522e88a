// The peers' workload (shared/peers/README.md) run through our runtime, for a side-by-side
// figure against the Godot project and bare Box2D (bench/compare-peers runs all three).
//
// 200 scripted objects, each moved every frame by (10 + i) × frame time along x and toggling a
// flag on its own repeating deferred call every 0.5 s; 300 dynamic circles (radius 8 px at
// 32 px per metre, density 1, linear damping 0.5) in a 30-wide grid from (40, 100) px, 24 px
// apart with odd rows shifted by 5 px, falling at 98 px/s² onto a static box floor (half extents
// 1000 × 10 px at (400, 600) px); a component on each circle counts the contacts that begin.
// 1,200 frames of 1/60 s with physics steps of 1/60 s. The peers measure y downwards; here y
// points up, so their pixel positions are mirrored.
//
//   peer_workload [frames]
//   frames=1200 cpu_us_per_frame=… wall_us_per_frame=… begin_contacts=… toggles=…
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/fields.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/runtime.h"

namespace {

constexpr float kPixelsPerMetre = 32;
constexpr int kMovers = 200;
constexpr int kBodies = 300;
constexpr double kFrameSeconds = 1.0 / 60.0;

engine::Vec3 fromPixels(float x, float y) {
  return {x / kPixelsPerMetre, -y / kPixelsPerMetre, 0};
}

class PeerMover : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<PeerMover>& c) {
    c.method("toggle", &PeerMover::toggle);
  }
  // From creation, as the peers' timers start with their nodes.
  void awake() override { invokeRepeating("toggle", 0.5f, 0.5f); }
  void update() override {
    engine::Vec3 p = object().localPosition();
    p.x += speed * clock().deltaTime();
    object().setLocalPosition(p);
  }
  void toggle() {
    flag = !flag;
    ++toggles;
  }
  float speed = 10;
  bool flag = false;
  long toggles = 0;
};
IRONWAKE_COMPONENT(PeerMover)

class ContactCounter : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<ContactCounter>&) {}
  void onCollisionEnter(const engine::Collision2D&) override { ++begun; }
  long begun = 0;
};
IRONWAKE_COMPONENT(ContactCounter)

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 1200;
  engine::HeadlessPlatform platform;
  engine::Preferences prefs;
  engine::RuntimeOptions options;
  options.fixedStepSeconds = kFrameSeconds;
  engine::Runtime runtime(options, platform, prefs);
  runtime.physics().setGravity({0, -98.0f / kPixelsPerMetre});
  engine::Scene& scene = runtime.scene();

  std::vector<PeerMover*> movers;
  for (int i = 0; i < kMovers; ++i) {
    engine::GameObject& o = scene.createObject("mover");
    o.setLocalPosition(fromPixels(0, static_cast<float>(i)));
    auto& mover = o.addComponent<PeerMover>();
    mover.speed = 10.0f + static_cast<float>(i);
    movers.push_back(&mover);
  }

  engine::GameObject& floor = scene.createObject("floor");
  floor.setLocalPosition(fromPixels(400, 600));
  floor.addComponent<engine::BoxCollider2D>().size = {2000 / kPixelsPerMetre, 20 / kPixelsPerMetre};

  const float radius = 8 / kPixelsPerMetre;
  std::vector<ContactCounter*> counters;
  for (int i = 0; i < kBodies; ++i) {
    engine::GameObject& o = scene.createObject("ball");
    o.setLocalPosition(fromPixels(static_cast<float>(40 + (i % 30) * 24 + ((i / 30) % 2) * 5),
                                  static_cast<float>(100 + (i / 30) * 24)));
    auto& body = o.addComponent<engine::Rigidbody2D>();
    body.mass = 3.14159265f * radius * radius;  // density 1
    body.drag = 0.5f;
    o.addComponent<engine::CircleCollider2D>().radius = radius;
    counters.push_back(&o.addComponent<ContactCounter>());
  }

  const double cpuStart = threadCpuSeconds();
  const auto wallStart = std::chrono::steady_clock::now();
  for (int f = 0; f < frames; ++f) runtime.frame(kFrameSeconds);
  const double cpu = threadCpuSeconds() - cpuStart;
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

  long begun = 0, toggles = 0;
  for (const ContactCounter* c : counters) begun += c->begun;
  for (const PeerMover* m : movers) toggles += m->toggles;
  std::printf(
      "frames=%d cpu_us_per_frame=%.1f wall_us_per_frame=%.1f begin_contacts=%ld toggles=%ld\n",
      frames, cpu * 1e6 / frames, wall * 1e6 / frames, begun, toggles);
  return 0;
}
