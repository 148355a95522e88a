// The runtime's own cost: a frame of live objects that each run an update and a timed routine,
// and copying a template.
#include <benchmark/benchmark.h>

#include "engine/fields.h"
#include "engine/object.h"
#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/runtime.h"

namespace {

// Moves every frame and toggles a flag every 0.025 s, like a cruising submarine.
class Cruiser : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<Cruiser>& c) { c.field("speed", &Cruiser::speed); }
  void start() override { startRoutine(cruise()); }
  void update() override { object().translate({speed * clock().deltaTime(), 0, 0}); }
  engine::Routine cruise() {
    // Never returns: each pass flips the flag and suspends. The 0.025 s wait spans one and a half
    // frames of 1/60 s, so the routine is not due in every frame, unlike update().
    for (;;) {
      flag = !flag;
      co_await engine::wait(0.025);
    }
  }
  float speed = 1;
  bool flag = false;
};
IRONWAKE_COMPONENT(Cruiser)

struct Bench {
  engine::HeadlessPlatform platform;
  engine::Preferences prefs;
  // Declared last because it is built from the two members above; it is also destroyed first,
  // while they still exist.
  engine::Runtime runtime{engine::RuntimeOptions{}, platform, prefs};
};

void BM_FrameOfLiveObjects(benchmark::State& state) {
  Bench b;
  // Speeds cycle from 1 to 7: object 6 gets 7, object 7 gets 1 again.
  for (int i = 0; i < state.range(0); ++i)
    b.runtime.scene().createObject("cruiser").addComponent<Cruiser>().speed =
        1.0f + static_cast<float>(i % 7);
  for (int i = 0; i < 10; ++i) b.runtime.frame(1.0 / 60);  // everything started, routines running
  for (auto _ : state) b.runtime.frame(1.0 / 60);
  // Counts one item per object per frame, so the rates for 500, 2000 and 8000 objects compare
  // directly.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameOfLiveObjects)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);

void BM_CopyTenObjectTemplate(benchmark::State& state) {
  Bench b;
  engine::Scene& scene = b.runtime.scene();
  engine::GameObject& root = scene.createObject("sub", true);
  root.addComponent<Cruiser>();
  // Nine children and the root make the ten objects, each with its own Cruiser.
  for (int i = 0; i < 9; ++i) {
    engine::GameObject& part = scene.createObject("part", true);
    part.setParent(&root, false);
    part.addComponent<Cruiser>();
  }
  scene.addTemplate("sub", root);
  for (auto _ : state) {
    engine::GameObject& copy = scene.instantiate(root, {1, 2, 0}, {});
    benchmark::DoNotOptimize(&copy);
    // Removal stays outside the timing. No frame runs in this loop, so removals are flushed by
    // hand, before copies pile up across iterations.
    state.PauseTiming();
    scene.destroy(copy.ref());
    scene.flushRemovals();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CopyTenObjectTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
