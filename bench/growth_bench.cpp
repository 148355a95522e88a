// How a frame's cost grows with the number of live objects: 100, 1,000 and 10,000 objects that
// mix what a level's objects do, at the same density on a grid whatever their number, so that
// each object meets as many others at every size. The figure to watch is `per_object`: it should
// stay flat from one size to the next.
//
// Every object runs an update and a routine that waits 0.025 s. One in four carries a kinematic
// body with a trigger circle that its update swings across the neighbouring cells; one in eight
// is scenery, a static box collider those sensors pass over (the kinematic pass); one in eight
// carries a dynamic body without gravity, asleep, that the sensors pass through (Box2D's own
// sensor contacts). The others stand still, as most of a level does.
//
// Also how ending a scene, and a frame that removes many root objects, grow with their number of
// root objects, and a frame that removes many children of one parent (a salvo parented to its
// launcher, a war end clearing a layer) with the number of children, beside the same removals
// from a bare list one erase at a time.
//
//   growth_bench
//   growth_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/fields.h"
#include "engine/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/runtime.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60;
constexpr float kCell = 2;  // world units between grid points

// Swings about its grid point when it has a reach, and toggles a flag from its routine.
class Swinger : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<Swinger>&) {}
  void start() override { startRoutine(blink()); }
  void update() override {
    ++updates;
    if (reach == 0) return;
    const float x = centreX + reach * std::sin(3 * clock().time() + phase);
    object().setLocalPosition({x, centreY, 0});
  }
  void onTriggerEnter(engine::Collider2D&) override { ++contacts; }
  engine::Routine blink() {
    for (;;) {
      flag = !flag;
      co_await engine::wait(0.025);
    }
  }
  float centreX = 0, centreY = 0, reach = 0, phase = 0;
  bool flag = false;
  long updates = 0, contacts = 0;
};
IRONWAKE_COMPONENT(Swinger)

// The cost per item of a run of n, in the counter `name`.
void countPer(benchmark::State& state, const char* name, std::int64_t items) {
  state.counters[name] =
      benchmark::Counter(static_cast<double>(state.iterations() * items),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

struct Level {
  explicit Level(int count) : runtime(engine::RuntimeOptions{}, platform, prefs) {
    engine::Scene& scene = runtime.scene();
    const int columns = static_cast<int>(std::ceil(std::sqrt(count)));
    for (int i = 0; i < count; ++i) {
      engine::GameObject& o = scene.createObject("thing");
      auto& swinger = o.addComponent<Swinger>();
      swinger.centreX = kCell * static_cast<float>(i % columns);
      swinger.centreY = kCell * static_cast<float>(i / columns);
      swinger.phase = 0.37f * static_cast<float>(i);
      o.setLocalPosition({swinger.centreX, swinger.centreY, 0});
      if (i % 4 == 0) {
        swinger.reach = 1.5f;
        o.addComponent<engine::Rigidbody2D>().bodyType = engine::BodyType::Kinematic;
        auto& sensor = o.addComponent<engine::CircleCollider2D>();
        sensor.radius = 0.4f;
        sensor.isTrigger = true;
      } else if (i % 8 == 1) {
        o.addComponent<engine::BoxCollider2D>().size = {0.8f, 0.8f};
      } else if (i % 8 == 3) {
        auto& body = o.addComponent<engine::Rigidbody2D>();
        body.gravityScale = 0;
        o.addComponent<engine::CircleCollider2D>().radius = 0.3f;
      }
    }
    // Everything started, the sleepers asleep, the sensors' contacts made.
    for (int f = 0; f < 60; ++f) runtime.frame(kFrameSeconds);
  }

  engine::HeadlessPlatform platform;
  engine::Preferences prefs;
  engine::Runtime runtime;
};

void BM_FrameOfMixedObjects(benchmark::State& state) {
  Level level(static_cast<int>(state.range(0)));
  for (auto _ : state) level.runtime.frame(kFrameSeconds);
  countPer(state, "per_object", state.range(0));
}
BENCHMARK(BM_FrameOfMixedObjects)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Ending a scene of n root objects (a scene change after a long level): `per_root` should stay
// flat from 10,000 roots to 300,000.
void BM_ClearSceneOfRoots(benchmark::State& state) {
  engine::HeadlessPlatform platform;
  engine::Preferences prefs;
  engine::Runtime runtime(engine::RuntimeOptions{}, platform, prefs);
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < state.range(0); ++i) runtime.scene().createObject("debris");
    state.ResumeTiming();
    runtime.scene().clear();
  }
  countPer(state, "per_root", state.range(0));
}
BENCHMARK(BM_ClearSceneOfRoots)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(300000)
    ->Unit(benchmark::kMillisecond);

// One frame in which every fourth of n objects leaves, from among the others: n root objects
// (a crowd leaving the top level), or n children of one parent (a salvo parented to its launcher,
// a war end clearing a layer). `per_removed` should stay flat from 1,000 to 100,000.
void BM_FrameRemovingAQuarter(benchmark::State& state, bool underOneParent) {
  engine::HeadlessPlatform platform;
  engine::Preferences prefs;
  engine::Runtime runtime(engine::RuntimeOptions{}, platform, prefs);
  std::vector<engine::ObjectRef> leaving;
  for (auto _ : state) {
    state.PauseTiming();
    runtime.scene().clear();
    leaving.clear();
    engine::GameObject* parent =
        underOneParent ? &runtime.scene().createObject("launcher") : nullptr;
    for (int i = 0; i < state.range(0); ++i) {
      engine::GameObject& object = runtime.scene().createObject("debris");
      if (parent) object.setParent(parent, false);
      if (i % 4 == 0) leaving.push_back(object.ref());
    }
    runtime.frame(1.0 / 60);
    state.ResumeTiming();
    for (const engine::ObjectRef& object : leaving) runtime.scene().destroy(object);
    runtime.frame(1.0 / 60);
    benchmark::DoNotOptimize(runtime.scene().roots().size());
  }
  countPer(state, "per_removed", state.range(0) / 4);
}
BENCHMARK_CAPTURE(BM_FrameRemovingAQuarter, roots, false)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FrameRemovingAQuarter, children, true)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// The baseline: the same removals from a bare list of n, each erased on its own (the order kept),
// as children once left their parent's list.
void BM_EraseAQuarterOneAtATime(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<std::size_t> list, leaving;
  for (auto _ : state) {
    state.PauseTiming();
    list.resize(n);
    for (std::size_t i = 0; i < n; ++i) list[i] = i;
    leaving.clear();
    for (std::size_t i = 0; i < n; i += 4) leaving.push_back(i);
    state.ResumeTiming();
    for (const std::size_t item : leaving) std::erase(list, item);
    benchmark::DoNotOptimize(list.data());
  }
  countPer(state, "per_removed", state.range(0) / 4);
}
BENCHMARK(BM_EraseAQuarterOneAtATime)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
