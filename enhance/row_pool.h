// The row-worker pool: a small process-wide set of persistent threads that
// share the rows of one picture with the calling thread.
//
// Every scaler's rows are independent, so `parallel_rows` splits [0, n) into
// one contiguous chunk per thread (the caller takes the top chunk) and returns
// only when every chunk is done: an upscale stays synchronous for its caller.
// The pool holds one job at a time. A second caller arriving while a job runs
// (another thread, or a row function that itself calls `parallel_rows`) runs
// its rows inline instead of waiting, which gives the same result.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quorlix::enhance {

// Called with half-open row ranges [first, last); must write only those rows.
using RowFn = std::function<void(int first, int last)>;

// What one row of a job costs, in units of roughly a nanosecond of one core's
// time (about one output pixel written by a plain copy). Scalers give it as
// pixels times their own cost per pixel, so a small picture stays on the
// calling thread however many rows it has: waking a worker and waiting for it
// costs tens of microseconds, more than such a job saves by being shared.
using RowWork = std::int64_t;

// Jobs of less work than this run on the caller.
inline constexpr RowWork kMinParallelWork = RowWork{1} << 17;

// Work unknown: the job is split by its row count alone.
inline constexpr RowWork kUnknownRowWork = -1;

// Chunk k of n rows split over `size` threads: [q*k + min(r, k), +q (+1 if k < r)).
std::pair<int, int> row_chunk(int n, int size, int k);

// The pool size for a `QUORLIX_UPSCALE_THREADS` value (null when unset) and
// the platform's hardware-thread count. The value counts when it starts with
// a whole number of 1 or more, whatever follows its digits ("3abc" is 3);
// anything else is unset.
int pool_size_for(const char* env_value, unsigned hardware_threads);

class RowPool {
public:
    explicit RowPool(int size);
    ~RowPool();
    RowPool(const RowPool&) = delete;
    RowPool& operator=(const RowPool&) = delete;

    // Threads sharing a job, the caller included (at least 1).
    int size() const { return size_; }

    // Runs fn over [0, n) on the pool, or inline (one call fn(0, n)) for
    // fewer than 32 rows or, when the work of a row is known, less than
    // `kMinParallelWork` in all. An exception thrown by fn on any thread is
    // rethrown here once every chunk has finished.
    void run(int n, const RowFn& fn, RowWork row_work = kUnknownRowWork);

    // Jobs handed to the workers so far (jobs run inline are not counted).
    std::uint64_t jobs_shared() const { return jobs_shared_.load(std::memory_order_relaxed); }

private:
    void worker_main(int k);

    int size_ = 1;
    std::vector<std::thread> workers_;
    std::atomic<bool> busy_{false};  // set by the one caller whose job is published
    std::atomic<std::uint64_t> jobs_shared_{0};
    std::mutex mutex_;
    std::condition_variable work_cv_;
    std::condition_variable done_cv_;
    const RowFn* job_ = nullptr;
    int rows_ = 0;
    int pending_ = 0;
    std::uint64_t generation_ = 0;
    bool stop_ = false;
    std::exception_ptr error_;
};

// The `QUORLIX_UPSCALE_THREADS` value (null when unset) the process-wide
// pool is built with; start-up hands it over before the first upscale.
void set_upscale_threads_switch(const char* value);

// The process-wide pool, built on first use with the size from the switch
// above or the hardware-thread count (1 to 8).
RowPool& pool();

// Runs fn over rows [0, n): inline when n <= 0 (nothing), when the pool is
// switched off, for fewer than 32 rows, for a job whose rows of `row_work`
// each come to less than `kMinParallelWork`, or on a one-thread pool;
// otherwise spread over the pool.
void parallel_rows(int n, const RowFn& fn, RowWork row_work = kUnknownRowWork);

// The pool's size; builds the pool if it does not exist yet.
int upscale_thread_count();

// Switching the pool off makes every job run inline (and keeps the pool from
// being built). Change it only while no other thread uses the pool.
void set_parallel_rows_enabled(bool on);
bool parallel_rows_enabled();

// Makes `parallel_rows` use a pool of the given size for this object's life
// instead of the process-wide one; lets tests and benchmarks fix the thread
// count. Not nestable across threads: create it where no upscale runs.
class ScopedRowPool {
public:
    explicit ScopedRowPool(int size);
    ~ScopedRowPool();
    ScopedRowPool(const ScopedRowPool&) = delete;
    ScopedRowPool& operator=(const ScopedRowPool&) = delete;

    RowPool& get() { return pool_; }

private:
    RowPool pool_;
    RowPool* previous_;
};

}  // namespace quorlix::enhance
