#include "engine/sdl/raster_worker.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {
using engine::sdl::RasterWorker;

RasterWorker::Job square(std::uint64_t id) {
  return {id,
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">"
          "<rect width=\"8\" height=\"8\" fill=\"#0f0\"/></svg>",
          {8, 8}};
}

// Without a thread (a browser page) the frame that collects does the work: one job each
// time, in the order they came, never a crowd in one frame.
TEST(RasterWorkerTest, WithoutAThreadEachCollectRasterisesOneJobInOrder) {
  RasterWorker worker(false);
  ASSERT_FALSE(worker.threaded());
  for (std::uint64_t id = 1; id <= 5; ++id) worker.submit(square(id));

  std::vector<std::vector<std::uint64_t>> perCollect;
  for (int frame = 0; frame < 4; ++frame) {
    std::vector<RasterWorker::Done> done;
    worker.collect(done);
    std::vector<std::uint64_t> ids;
    for (const auto& d : done) {
      EXPECT_TRUE(d.raster.argb) << d.raster.error;
      ids.push_back(d.id);
    }
    perCollect.push_back(ids);
  }
  static_assert(RasterWorker::kJobsPerCollect == 1);
  EXPECT_EQ(perCollect, (std::vector<std::vector<std::uint64_t>>{{1}, {2}, {3}, {4}}));
}

#if defined(__linux__) && !defined(__ANDROID__)
// The nice value of this process's thread named `name`, or nothing when there is none.
std::optional<int> niceOfThread(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string threadName;
    std::getline(comm, threadName);
    if (threadName != name) continue;
    std::ifstream statFile(task.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), {});
    // After the name in parentheses: state, then fields 4 to 19, of which 19 is the nice value.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 19 && fields >> field; ++i) {
    }
    return std::stoi(field);
  }
  return std::nullopt;
}

// The frame comes first: on a core both share, the rasterising thread runs when the main thread
// waits, not in the middle of its frame.
TEST(RasterWorkerTest, TheThreadRasterisesAtALowerPriorityThanTheFrame) {
  RasterWorker worker(true);
  ASSERT_TRUE(worker.threaded());
  worker.submit(square(1));
  std::vector<RasterWorker::Done> done;
  for (int tries = 0; done.empty() && tries < 5000; ++tries) {
    worker.collect(done);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(done.size(), 1u);
  const std::optional<int> nice = niceOfThread("rasterise");
  if (!nice) GTEST_SKIP() << "threads carry no names here (an emulator's /proc)";
  EXPECT_GT(*nice, getpriority(PRIO_PROCESS, 0));  // the calling thread's
}
#endif

}  // namespace
