#include "engine/sdl/raster_worker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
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

}  // namespace
