#pragma once
// A thread that rasterises SVG pictures aside from the frame, so that a large picture (a
// full-screen panel takes tens of milliseconds) never holds a frame up.
#include <SDL.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/sdl/svg_raster.h"

namespace engine::sdl {

/// Takes rasterisations in order on its own thread and holds their results until collected.
/// Submitting and collecting are for one thread (the renderer's); the work runs on the other.
/// Where no thread can be had (a browser page without shared memory), the jobs wait for
/// collect(), which rasterises one of them on the caller's thread each time.
class RasterWorker {
 public:
  struct Job {
    std::uint64_t id = 0;  ///< the caller's, handed back with the result
    std::string svg;       ///< the document's bytes
    Vec2 pixelSize;
    float stretch = 1;
    bool mirrored = false;
    PictureSpan span = {};
  };
  struct Done {
    std::uint64_t id = 0;
    SvgRaster raster;
  };

  /// Starts the thread; with `ownThread` false (or when no thread can be made) runs without one.
  explicit RasterWorker(bool ownThread = true);
  /// Returns at once: jobs not begun are dropped, and the thread, left to finish the job in hand
  /// on its own, ends after it (a full-screen picture takes tens of milliseconds, which a quit
  /// must not wait for).
  ~RasterWorker();
  RasterWorker(const RasterWorker&) = delete;
  RasterWorker& operator=(const RasterWorker&) = delete;

  void submit(Job job);
  /// Moves the results finished since the last call onto the end of `out`. Without a thread,
  /// rasterises up to kJobsPerCollect waiting jobs first.
  void collect(std::vector<Done>& out);
  /// Whether the jobs run on a thread of their own.
  bool threaded() const { return thread_ != nullptr; }

  /// Jobs done per collect() without a thread: a full-screen picture takes tens of milliseconds
  /// at a phone's size, so more would hold the frame up.
  static constexpr int kJobsPerCollect = 1;

 private:
  // What the two threads share; the thread holds it too, so it outlives the worker.
  struct Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::vector<Done> done;
    bool stopping = false;
  };
  static void run(const std::shared_ptr<Queue>& queue);

  std::shared_ptr<Queue> queue_;
  SDL_Thread* thread_ = nullptr;
};

}  // namespace engine::sdl
