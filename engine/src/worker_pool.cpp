#include "engine/worker_pool.h"

namespace veltrin {

WorkerPool::WorkerPool(unsigned threads) {
    if (threads == 0) threads = 1;
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { workerMain(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void WorkerPool::submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkerPool::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && running_ == 0; });
}

void WorkerPool::workerMain() {
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            ++running_;
        }
        job();
        // The job's captures (a completion, its error) go before the pool counts it as ended.
        job = nullptr;
        std::lock_guard lock(mutex_);
        if (--running_ == 0 && jobs_.empty()) idle_.notify_all();
    }
}

void WorkerPool::abandonAfterLoopEnded(std::shared_ptr<void> completion) {
    static std::mutex mutex;
    static auto* kept = new std::vector<std::shared_ptr<void>>();
    std::lock_guard lock(mutex);
    kept->push_back(std::move(completion));
}

WorkerPool& WorkerPool::shared() {
#ifdef _WIN32
    // A DLL's static objects are destroyed after ExitProcess has ended every other thread, so
    // joining the workers then never returns: on Windows the pool ends with the process.
    static WorkerPool* pool = new WorkerPool(4);
    return *pool;
#else
    static WorkerPool pool(4);
    return pool;
#endif
}

}  // namespace veltrin
