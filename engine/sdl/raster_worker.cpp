#include "engine/sdl/raster_worker.h"

#include <utility>

namespace engine::sdl {

// An SDL thread rather than a std::thread: SDL frees what it keeps for a thread of its own (the
// error text a failed rasterisation leaves) when the thread ends.
RasterWorker::RasterWorker(bool ownThread)
    : thread_(ownThread ? SDL_CreateThread(
                              [](void* self) {
                                static_cast<RasterWorker*>(self)->run();
                                return 0;
                              },
                              "rasterise", this)
                        : nullptr) {}

RasterWorker::~RasterWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_) SDL_WaitThread(thread_, nullptr);
}

void RasterWorker::submit(Job job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  if (thread_) wake_.notify_one();
}

void RasterWorker::collect(std::vector<Done>& out) {
  std::lock_guard lock(mutex_);
  // No thread to be had: a few jobs here and now, collected as if from the thread.
  for (int n = 0; !thread_ && n < kJobsPerCollect && !jobs_.empty(); ++n) {
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    done_.push_back({job.id, rasteriseSvg(job.svg, job.pixelSize, job.stretch, job.mirrored)});
  }
  for (Done& d : done_) out.push_back(std::move(d));
  done_.clear();
}

void RasterWorker::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    Done done{job.id, rasteriseSvg(job.svg, job.pixelSize, job.stretch, job.mirrored)};
    lock.lock();
    done_.push_back(std::move(done));
  }
}

}  // namespace engine::sdl
