#include "engine/sdl/raster_worker.h"

#include <utility>

namespace engine::sdl {

// An SDL thread rather than a std::thread: SDL frees what it keeps for a thread of its own (the
// error text a failed rasterisation leaves) when the thread ends.
RasterWorker::RasterWorker(bool ownThread) : queue_(std::make_shared<Queue>()) {
  if (!ownThread) return;
  auto* shared = new std::shared_ptr<Queue>(queue_);  // the thread's own hold on the queue
  thread_ = SDL_CreateThread(
      [](void* held) {
        const std::unique_ptr<std::shared_ptr<Queue>> queue(
            static_cast<std::shared_ptr<Queue>*>(held));
        // A frame is due every few milliseconds, a picture only soon: on a core that the main
        // thread also runs on, the rasterising gives way to the frame (and a quit does not wait
        // for the picture in hand to leave the core).
        SDL_SetThreadPriority(SDL_THREAD_PRIORITY_LOW);
        run(*queue);
        return 0;
      },
      "rasterise", shared);
  if (!thread_) delete shared;
}

RasterWorker::~RasterWorker() {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->stopping = true;
    queue_->jobs.clear();
  }
  queue_->wake.notify_one();
  if (thread_) SDL_DetachThread(thread_);
}

void RasterWorker::submit(Job job) {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->jobs.push_back(std::move(job));
  }
  if (thread_) queue_->wake.notify_one();
}

void RasterWorker::collect(std::vector<Done>& out) {
  std::lock_guard lock(queue_->mutex);
  // No thread to be had: a few jobs here and now, collected as if from the thread.
  for (int n = 0; !thread_ && n < kJobsPerCollect && !queue_->jobs.empty(); ++n) {
    Job job = std::move(queue_->jobs.front());
    queue_->jobs.pop_front();
    queue_->done.push_back(
        {job.id, rasteriseSvg(job.svg, job.pixelSize, job.stretch, job.mirrored, job.span)});
  }
  for (Done& d : queue_->done) out.push_back(std::move(d));
  queue_->done.clear();
}

void RasterWorker::run(const std::shared_ptr<Queue>& queue) {
  std::unique_lock lock(queue->mutex);
  for (;;) {
    queue->wake.wait(lock, [&] { return queue->stopping || !queue->jobs.empty(); });
    if (queue->stopping) return;
    Job job = std::move(queue->jobs.front());
    queue->jobs.pop_front();
    lock.unlock();
    Done done{job.id, rasteriseSvg(job.svg, job.pixelSize, job.stretch, job.mirrored, job.span)};
    lock.lock();
    if (queue->stopping) return;  // nobody left to collect it
    queue->done.push_back(std::move(done));
  }
}

}  // namespace engine::sdl
