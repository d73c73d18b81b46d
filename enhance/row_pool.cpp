#include "enhance/row_pool.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "formats/whole_number.h"

namespace quorlix::enhance {

namespace {

// Below this many rows, waking the workers costs more than it saves.
constexpr int kMinParallelRows = 32;
constexpr unsigned kMaxDefaultThreads = 8;

// True when n rows of row_work each come to less than kMinParallelWork;
// compared without forming the product, which may not fit.
bool too_little_work(int n, RowWork row_work) {
    return row_work >= 0 && row_work < (kMinParallelWork + n - 1) / n;
}

}  // namespace

std::pair<int, int> row_chunk(int n, int size, int k) {
    const int q = n / size;
    const int r = n % size;
    const int first = q * k + std::min(r, k);
    return {first, first + q + (k < r ? 1 : 0)};
}

int pool_size_for(const char* env_value, unsigned hardware_threads) {
    if (env_value != nullptr) {
        if (const std::optional<int> value = formats::parse_leading_whole_number(env_value);
            value && *value >= 1) {
            return *value;
        }
    }
    return static_cast<int>(std::clamp(hardware_threads, 1U, kMaxDefaultThreads));
}

RowPool::RowPool(int size) : size_(std::max(size, 1)) {
    try {
        workers_.reserve(static_cast<std::size_t>(size_ - 1));
        for (int k = 1; k < size_; ++k) {
            workers_.emplace_back([this, k] { worker_main(k); });
        }
    } catch (const std::exception&) {
        // Out of threads (the size is not capped): never keep a half-built
        // pool; stop what started and run every job inline.
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        work_cv_.notify_all();
        for (std::thread& t : workers_) {
            t.join();
        }
        workers_.clear();
        stop_ = false;
        size_ = 1;
    }
}

RowPool::~RowPool() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    work_cv_.notify_all();
    for (std::thread& t : workers_) {
        t.join();
    }
}

void RowPool::run(int n, const RowFn& fn, RowWork row_work) {
    if (n <= 0) {
        return;
    }
    if (size_ == 1 || n < kMinParallelRows || too_little_work(n, row_work)) {
        fn(0, n);
        return;
    }
    bool idle = false;
    if (!busy_.compare_exchange_strong(idle, true, std::memory_order_acquire)) {
        fn(0, n);
        return;
    }
    struct Release {
        std::atomic<bool>& busy;
        ~Release() { busy.store(false, std::memory_order_release); }
    } release{busy_};
    jobs_shared_.fetch_add(1, std::memory_order_relaxed);
    {
        std::lock_guard lock(mutex_);
        job_ = &fn;
        rows_ = n;
        pending_ = size_ - 1;
        error_ = nullptr;
        ++generation_;
    }
    work_cv_.notify_all();

    // The workers hold a reference to fn and the caller's buffers, so even a
    // failing chunk must wait for them before anything unwinds.
    std::exception_ptr error;
    try {
        const auto [first, last] = row_chunk(n, size_, 0);
        fn(first, last);
    } catch (...) {
        error = std::current_exception();
    }
    {
        std::unique_lock lock(mutex_);
        done_cv_.wait(lock, [this] { return pending_ == 0; });
        job_ = nullptr;
        if (!error) {
            error = error_;
        }
        error_ = nullptr;
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

void RowPool::worker_main(int k) {
    std::uint64_t served = 0;
    for (;;) {
        const RowFn* job = nullptr;
        int rows = 0;
        {
            std::unique_lock lock(mutex_);
            work_cv_.wait(lock, [&] { return stop_ || generation_ != served; });
            if (stop_) {
                return;
            }
            job = job_;
            rows = rows_;
            served = generation_;
        }
        if (job != nullptr) {
            const auto [first, last] = row_chunk(rows, size_, k);
            if (first < last) {
                try {
                    (*job)(first, last);
                } catch (...) {
                    std::lock_guard lock(mutex_);
                    if (!error_) {
                        error_ = std::current_exception();
                    }
                }
            }
        }
        std::lock_guard lock(mutex_);
        if (--pending_ == 0) {
            done_cv_.notify_one();
        }
    }
}

namespace {

// The pool and its switches, kept for the whole process: its threads never
// change a picture (every scaler's rows come out the same on any number of
// threads), and only its size is ever shown.
class RowWorkers {
public:
    void set_threads_switch(const char* value) {
        threads_ = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }

    // Built at the first call, with the switch as it is then.
    RowPool& pool() {
        std::call_once(built_, [this] {
            pool_ = std::make_unique<RowPool>(
                pool_size_for(threads_ ? threads_->c_str() : nullptr, std::thread::hardware_concurrency()));
        });
        return *pool_;
    }

    std::atomic<bool> enabled{true};
    std::atomic<RowPool*> scoped{nullptr};  // a ScopedRowPool's, while one lives

private:
    std::optional<std::string> threads_;
    std::once_flag built_;
    std::unique_ptr<RowPool> pool_;
};

RowWorkers& row_workers() {
    static RowWorkers workers;  // cache: threads only split the rows; every row comes out the same
    return workers;
}

}  // namespace

void set_upscale_threads_switch(const char* value) {
    row_workers().set_threads_switch(value);
}

RowPool& pool() {
    return row_workers().pool();
}

void parallel_rows(int n, const RowFn& fn, RowWork row_work) {
    if (n <= 0) {
        return;
    }
    RowWorkers& workers = row_workers();
    if (!workers.enabled.load(std::memory_order_relaxed)) {
        fn(0, n);
        return;
    }
    RowPool* scoped = workers.scoped.load(std::memory_order_acquire);
    (scoped != nullptr ? *scoped : workers.pool()).run(n, fn, row_work);
}

int upscale_thread_count() {
    return pool().size();
}

void set_parallel_rows_enabled(bool on) {
    row_workers().enabled.store(on, std::memory_order_relaxed);
}

bool parallel_rows_enabled() {
    return row_workers().enabled.load(std::memory_order_relaxed);
}

ScopedRowPool::ScopedRowPool(int size)
    : pool_(size), previous_(row_workers().scoped.exchange(&pool_, std::memory_order_acq_rel)) {}

ScopedRowPool::~ScopedRowPool() {
    row_workers().scoped.store(previous_, std::memory_order_release);
}

}  // namespace quorlix::enhance
