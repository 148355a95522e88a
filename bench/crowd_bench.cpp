// A salvo's crowd through the runtime against bare Box2D moving the same bodies.
//
// The scene: 1,000 kinematic torpedoes (solid 0.5 × 0.1 boxes on a layer that ignores itself)
// spread over the sea and moved right by their nodes at 1.2 units per second, as the game moves
// its weapons, inside the water's trigger (a static 40 × 7 box) and under a static ceiling. One
// frame of 1/60 s is one physics step of 1/60 s; each benchmark iteration makes the crowd and
// plays 300 frames, the first one with the crowd's arrival and the last one with all of it
// taken away at once (as a war end clears the sea). Ours runs whole frames of the
// runtime and tells the torpedoes of the water. Bare Box2D only steps, with the torpedoes placed
// by SetTransform: it makes no contacts for them at all (kinematic with static), but its broad
// phase looks for their pairs all the same, which is the spike this compares against.
//
//   crowd_bench                               mean and worst frame of both, the frame the crowd
//                                             leaves in, and the ratios
//   crowd_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
//                                             the same from medians of interleaved runs
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/fields.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/runtime.h"

namespace {

constexpr int kTorpedoes = 1000;
constexpr int kFrames = 300;
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr float kSpeed = 1.2f;
constexpr int kTorpedoLayer = 12, kWaterLayer = 15, kCeilingLayer = 16;

double threadMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The same spread for both sides: x in [-8, 8], y in [-6.5, -0.5].
std::vector<engine::Vec2> spread() {
  engine::Random random(7);
  std::vector<engine::Vec2> out(kTorpedoes);
  for (engine::Vec2& at : out) at = {random.range(-8.0f, 8.0f), random.range(-6.5f, -0.5f)};
  return out;
}

// --- Ours --------------------------------------------------------------------------------------

class Cruise : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<Cruise>&) {}
  void update() override { object().translate({kSpeed * clock().deltaTime(), 0, 0}); }
  void onTriggerEnter(engine::Collider2D&) override { ++entered; }
  long entered = 0;
};
IRONWAKE_COMPONENT(Cruise)

struct OurScene {
  OurScene() : runtime(options(), platform, prefs) {
    engine::Physics& physics = runtime.physics();
    for (int layer = 0; layer < engine::CollisionMatrix::kLayers; ++layer) {
      physics.setLayersCollide(kTorpedoLayer, layer, false);
      physics.setLayersCollide(kWaterLayer, layer, false);
      physics.setLayersCollide(kCeilingLayer, layer, false);
    }
    physics.setLayersCollide(kTorpedoLayer, kWaterLayer, true);
    physics.setLayersCollide(kTorpedoLayer, kCeilingLayer, true);
    engine::Scene& scene = runtime.scene();
    placeBox(scene, "water", kWaterLayer, {0, -3.5f}, {40, 7}, true);
    placeBox(scene, "ceiling", kCeilingLayer, {0, 7.5f}, {40, 1}, false);
    runtime.frame(kFrameSeconds);  // the scenery is in place before the crowd comes
  }
  void arrive() {
    for (engine::Vec2 at : spread()) {
      engine::GameObject& torpedo =
          placeBox(runtime.scene(), "torpedo", kTorpedoLayer, at, {0.5f, 0.1f}, false);
      torpedo.addComponent<engine::Rigidbody2D>().bodyType = engine::BodyType::Kinematic;
      torpedo.addComponent<Cruise>();
      torpedoes.push_back(torpedo.ref());
    }
  }
  void leave() {
    for (const engine::ObjectRef& torpedo : torpedoes) runtime.scene().destroy(torpedo);
  }
  static engine::GameObject& placeBox(engine::Scene& scene, const char* name, int layer,
                                      engine::Vec2 at, engine::Vec2 size, bool trigger) {
    engine::GameObject& o = scene.createObject(name);
    o.setLocalPosition({at.x, at.y, 0});
    o.setLayer(layer);
    auto& box = o.addComponent<engine::BoxCollider2D>();
    box.size = size;
    box.isTrigger = trigger;
    return o;
  }
  void frame(int) { runtime.frame(kFrameSeconds); }
  static engine::RuntimeOptions options() {
    engine::RuntimeOptions o;
    o.fixedStepSeconds = kFrameSeconds;
    return o;
  }

  engine::HeadlessPlatform platform;
  engine::Preferences prefs;
  engine::Runtime runtime;
  std::vector<engine::ObjectRef> torpedoes;
};

// --- Bare Box2D --------------------------------------------------------------------------------

struct BareScene {
  BareScene() : world(b2Vec2(0.0f, -9.81f)) {
    b2PolygonShape shape;
    b2BodyDef waterDef;
    waterDef.position.Set(0, -3.5f);
    shape.SetAsBox(20, 3.5f);
    b2FixtureDef water;
    water.shape = &shape;
    water.isSensor = true;
    world.CreateBody(&waterDef)->CreateFixture(&water);
    b2BodyDef ceilingDef;
    ceilingDef.position.Set(0, 7.5f);
    shape.SetAsBox(20, 0.5f);
    world.CreateBody(&ceilingDef)->CreateFixture(&shape, 0);
    world.Step(static_cast<float>(kFrameSeconds), 8, 3);
  }
  void arrive() {
    b2PolygonShape shape;
    shape.SetAsBox(0.25f, 0.05f);
    for (engine::Vec2 at : spread()) {
      b2BodyDef def;
      def.type = b2_kinematicBody;
      def.position.Set(at.x, at.y);
      b2Body* body = world.CreateBody(&def);
      body->CreateFixture(&shape, 1);
      torpedoes.push_back(body);
    }
  }
  void leave() {
    for (b2Body* body : torpedoes) world.DestroyBody(body);
    torpedoes.clear();
  }
  void frame(int index) {
    const float dx = kSpeed * static_cast<float>(kFrameSeconds);
    if (index > 0)
      for (b2Body* body : torpedoes) {
        body->SetTransform(body->GetPosition() + b2Vec2(dx, 0), 0);
        body->SetAwake(true);
      }
    world.Step(static_cast<float>(kFrameSeconds), 8, 3);
  }

  b2World world;
  std::vector<b2Body*> torpedoes;
};

// Plays the crowd's arrival, 300 frames and its leaving; the worst frame and the leaving frame
// of every iteration are kept.
template <class Scene>
void crowd(benchmark::State& state) {
  double worst = 0, leaving = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<Scene>();
    scene->arrive();
    state.ResumeTiming();
    for (int f = 0; f < kFrames; ++f) {
      const double start = threadMilliseconds();
      if (f + 1 == kFrames) scene->leave();
      scene->frame(f);
      const double ms = threadMilliseconds() - start;
      worst = std::max(worst, ms);
      if (f + 1 == kFrames) leaving = std::max(leaving, ms);
    }
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
  state.counters["frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["worst_ms"] = worst;
  state.counters["leave_ms"] = leaving;
}

BENCHMARK_TEMPLATE(crowd, OurScene)->Name("crowd/runtime")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(crowd, BareScene)->Name("crowd/bare_box2d")->Unit(benchmark::kMillisecond);

// Keeps each benchmark's CPU time per frame and worst frame, for the ratios printed at the end.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions, the median of them; else the one run.
    for (const Run& run : runs)
      if (run.aggregate_name == "median" ||
          (run.run_type == Run::RT_Iteration && run.repetitions <= 1)) {
        Figures& f = figures_[run.run_name.function_name];
        f.meanMs = run.GetAdjustedCPUTime() / kFrames;
        if (auto worst = run.counters.find("worst_ms"); worst != run.counters.end())
          f.worstMs = worst->second;
        if (auto leave = run.counters.find("leave_ms"); leave != run.counters.end())
          f.leaveMs = leave->second;
      }
  }
  void printRatios() const {
    const auto ours = figures_.find("crowd/runtime");
    const auto bare = figures_.find("crowd/bare_box2d");
    if (ours == figures_.end() || bare == figures_.end()) return;
    const Figures& o = ours->second;
    const Figures& b = bare->second;
    std::printf(
        "\nms per frame (CPU): runtime mean %.4f worst %.3f leave %.3f, bare Box2D mean %.4f "
        "worst %.3f leave %.3f; ratios mean %.3f worst %.3f leave %.3f\n",
        o.meanMs, o.worstMs, o.leaveMs, b.meanMs, b.worstMs, b.leaveMs, o.meanMs / b.meanMs,
        o.worstMs / b.worstMs, o.leaveMs / b.leaveMs);
  }

 private:
  struct Figures {
    double meanMs = 0, worstMs = 0, leaveMs = 0;
  };
  std::map<std::string, Figures> figures_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
