#include "engine/sdl/raster_worker.h"

#include <utility>

namespace engine::sdl {

RasterWorker::RasterWorker() : thread_([this](std::stop_token stop) { run(stop); }) {}

RasterWorker::~RasterWorker() {
  thread_.request_stop();
  thread_.join();
}

void RasterWorker::submit(Job job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void RasterWorker::collect(std::vector<Done>& out) {
  std::lock_guard lock(mutex_);
  for (Done& d : done_) out.push_back(std::move(d));
  done_.clear();
}

void RasterWorker::run(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (wake_.wait(lock, stop, [this] { return !jobs_.empty(); })) {
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    Done done{job.id, rasteriseSvg(job.svg, job.pixelSize, job.stretch, false)};
    lock.lock();
    done_.push_back(std::move(done));
  }
}

}  // namespace engine::sdl
