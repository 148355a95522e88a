// Physics through the runtime against bare Box2D stepping the same bodies.
//
// The scene: 300 dynamic circles dropped in a grid onto a static floor, and 100 kinematic
// bodies with sensor circles swept to and fro through the pile by their nodes. One frame of
// 1/60 s is one physics step of 1/60 s. Each benchmark iteration plays 300 frames from the drop
// (falling, piling up, coming to rest), so both sides see the same mix of work. Ours runs whole
// frames of the runtime: the movers' updates, node and body sync, the kinematic contact pass,
// contacts told to components, visibility. Bare Box2D only steps, with a contact listener that
// counts and the movers placed by SetTransform.
//
//   physics_bench                             prints both figures and their ratio
//   physics_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
//                                             the same from medians of interleaved runs, steadier
//                                             on a busy machine
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "engine/fields.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/runtime.h"

namespace {

constexpr int kFalling = 300;
constexpr int kMovers = 100;
constexpr int kFrames = 300;
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr float kFallingRadius = 0.2f;
constexpr float kSensorRadius = 0.3f;

engine::Vec2 fallingStart(int i) {
  return {-7.25f + static_cast<float>(i % 30) * 0.5f, 2.0f + static_cast<float>(i / 30) * 0.5f};
}
engine::Vec2 moverStart(int i) {
  return {-7.5f + static_cast<float>(i % 25) * 0.6f, 0.3f + static_cast<float>(i / 25) * 1.0f};
}
// Where mover `i` is `seconds` into the run: swinging 2 units either way.
engine::Vec2 moverAt(int i, double seconds) {
  const engine::Vec2 start = moverStart(i);
  return {start.x + 2.0f * static_cast<float>(std::sin(seconds + i)), start.y};
}

// --- Ours --------------------------------------------------------------------------------------

class Sweeper : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<Sweeper>&) {}
  void update() override {
    const engine::Vec2 at = moverAt(index, clock().timeExact());
    object().setLocalPosition({at.x, at.y, 0});
  }
  void onTriggerEnter(engine::Collider2D&) override { ++entered; }
  int index = 0;
  long entered = 0;
};
IRONWAKE_COMPONENT(Sweeper)

struct OurScene {
  OurScene() : runtime(options(), platform, prefs) {
    engine::Scene& scene = runtime.scene();
    engine::GameObject& floor = scene.createObject("floor");
    floor.setLocalPosition({0, -0.5f, 0});
    floor.addComponent<engine::BoxCollider2D>().size = {20, 1};
    for (int i = 0; i < kFalling; ++i) {
      engine::GameObject& o = scene.createObject("charge");
      const engine::Vec2 at = fallingStart(i);
      o.setLocalPosition({at.x, at.y, 0});
      o.addComponent<engine::Rigidbody2D>();
      o.addComponent<engine::CircleCollider2D>().radius = kFallingRadius;
    }
    for (int i = 0; i < kMovers; ++i) {
      engine::GameObject& o = scene.createObject("sight");
      const engine::Vec2 at = moverAt(i, 0);
      o.setLocalPosition({at.x, at.y, 0});
      o.addComponent<engine::Rigidbody2D>().bodyType = engine::BodyType::Kinematic;
      auto& sensor = o.addComponent<engine::CircleCollider2D>();
      sensor.radius = kSensorRadius;
      sensor.isTrigger = true;
      o.addComponent<Sweeper>().index = i;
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

void runtimeFrames(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<OurScene>();
    state.ResumeTiming();
    for (int f = 0; f < kFrames; ++f) scene->runtime.frame(kFrameSeconds);
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
  state.counters["frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// --- Bare Box2D --------------------------------------------------------------------------------

struct Counter final : b2ContactListener {
  void BeginContact(b2Contact*) override { ++begun; }
  long begun = 0;
};

struct BareScene {
  BareScene() : world(b2Vec2(0.0f, -9.81f)) {
    world.SetContactListener(&counter);
    b2BodyDef floorDef;
    floorDef.position.Set(0, -0.5f);
    b2PolygonShape floorShape;
    floorShape.SetAsBox(10, 0.5f);
    world.CreateBody(&floorDef)->CreateFixture(&floorShape, 0);
    b2CircleShape circle;
    circle.m_radius = kFallingRadius;
    for (int i = 0; i < kFalling; ++i) {
      b2BodyDef def;
      def.type = b2_dynamicBody;
      const engine::Vec2 at = fallingStart(i);
      def.position.Set(at.x, at.y);
      world.CreateBody(&def)->CreateFixture(&circle, 1);
    }
    b2CircleShape sensorShape;
    sensorShape.m_radius = kSensorRadius;
    for (int i = 0; i < kMovers; ++i) {
      b2BodyDef def;
      def.type = b2_kinematicBody;
      const engine::Vec2 at = moverAt(i, 0);
      def.position.Set(at.x, at.y);
      b2Body* body = world.CreateBody(&def);
      b2FixtureDef fixture;
      fixture.shape = &sensorShape;
      fixture.isSensor = true;
      body->CreateFixture(&fixture);
      movers[i] = body;
    }
  }

  void frame(int index) {
    const double seconds = index * kFrameSeconds;
    for (int i = 0; i < kMovers; ++i) {
      const engine::Vec2 at = moverAt(i, seconds);
      movers[i]->SetTransform({at.x, at.y}, 0);
      movers[i]->SetAwake(true);
    }
    world.Step(static_cast<float>(kFrameSeconds), 8, 3);
  }

  b2World world;
  Counter counter;
  b2Body* movers[kMovers] = {};
};

void bareBox2d(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<BareScene>();
    state.ResumeTiming();
    for (int f = 0; f < kFrames; ++f) scene->frame(f);
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
  state.counters["frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(runtimeFrames)->Name("physics/runtime")->Unit(benchmark::kMillisecond);
BENCHMARK(bareBox2d)->Name("physics/bare_box2d")->Unit(benchmark::kMillisecond);

// Keeps each benchmark's CPU time per frame, for the ratio printed at the end.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions, the median of them; else the one run.
    for (const Run& run : runs)
      if (run.aggregate_name == "median" ||
          (run.run_type == Run::RT_Iteration && run.repetitions <= 1))
        msPerFrame_[run.run_name.function_name] = run.GetAdjustedCPUTime() / kFrames;
  }
  void printRatio() const {
    const auto ours = msPerFrame_.find("physics/runtime");
    const auto bare = msPerFrame_.find("physics/bare_box2d");
    if (ours == msPerFrame_.end() || bare == msPerFrame_.end()) return;
    std::printf("ms per frame (CPU): runtime %.4f, bare Box2D %.4f, ratio %.3f (target <= 1.3)\n",
                ours->second, bare->second, ours->second / bare->second);
  }

 private:
  std::map<std::string, double> msPerFrame_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatio();
  benchmark::Shutdown();
  return 0;
}
