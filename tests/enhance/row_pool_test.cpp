/*
 * Checks how RowPool divides rows among threads and when it keeps a job on the calling thread. A
 * job is shared if it has at least 32 rows, enough work, and a pool with more than one thread; the
 * caller then takes the first chunk itself. Most tests use record, which notes the ranges handed
 * out and the caller's own. The rest cover exceptions, concurrent and nested calls, the
 * process-wide switch and the choice of pool size.
 */
#include "enhance/row_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace quorlix::enhance {
namespace {

using Range = std::pair<int, int>;

struct Recorded {
    std::vector<Range> ranges;  // sorted
    // Stays at -1, -1 if the calling thread ran no chunk, which no real range can equal.
    Range caller_range{-1, -1};
};

// Relies on run returning after the last chunk is done, since the ranges are sorted and returned
// without the lock.
Recorded record(RowPool& p, int n, RowWork row_work = kUnknownRowWork) {
    std::mutex m;
    Recorded r;
    const std::thread::id caller = std::this_thread::get_id();
    p.run(
        n,
        [&](int first, int last) {
            // Chunks may run at the same time on several threads, and they append to one vector.
            std::lock_guard lock(m);
            r.ranges.emplace_back(first, last);
            if (std::this_thread::get_id() == caller) {
                r.caller_range = {first, last};
            }
        },
        row_work);
    // Chunks finish in varying order, so sorting is needed before comparing.
    std::sort(r.ranges.begin(), r.ranges.end());
    return r;
}

// The rows left over by the division go to the first chunks, one each. 35 rows over 8 threads give
// 4 each with 3 left, so three chunks of 5 come before five of 4.
TEST(RowPool, ChunksSplitRowsInIndexOrder) {
    struct Case {
        int n;
        int size;
        std::vector<Range> chunks;
    };
    const Case cases[] = {
        {32, 8, {{0, 4}, {4, 8}, {8, 12}, {12, 16}, {16, 20}, {20, 24}, {24, 28}, {28, 32}}},
        {35, 8, {{0, 5}, {5, 10}, {10, 15}, {15, 19}, {19, 23}, {23, 27}, {27, 31}, {31, 35}}},
        {33, 6, {{0, 6}, {6, 12}, {12, 18}, {18, 23}, {23, 28}, {28, 33}}},
    };
    for (const Case& c : cases) {
        for (int k = 0; k < c.size; ++k) {
            EXPECT_EQ(row_chunk(c.n, c.size, k), c.chunks[static_cast<std::size_t>(k)])
                << c.n << "/" << c.size;
        }
        RowPool p(c.size);
        const Recorded r = record(p, c.n);
        EXPECT_EQ(r.ranges, c.chunks);
        EXPECT_EQ(r.caller_range, c.chunks.front());
    }
}

TEST(RowPool, FewerThan32RowsRunInlineInOneCall) {
    RowPool p(8);
    const Recorded r = record(p, 31);
    EXPECT_EQ(r.ranges, (std::vector<Range>{{0, 31}}));
    EXPECT_EQ(r.caller_range, (Range{0, 31}));
    // With no rows the function isn't called at all, rather than once with an empty range.
    EXPECT_TRUE(record(p, 0).ranges.empty());
    EXPECT_TRUE(record(p, -5).ranges.empty());
    // A one-thread pool has no workers: any row count runs inline.
    RowPool one(1);
    EXPECT_EQ(record(one, 100).ranges, (std::vector<Range>{{0, 100}}));
    EXPECT_EQ(record(one, 100).caller_range, (Range{0, 100}));
}

// Work is rows times row_work, and reaching kMinParallelWork exactly is enough to share. 128 * 132
// = 16896 stays inline and 400 * 640 = 256000 is shared. The largest row_work would overflow a
// plain product, yet must count as plenty with 32 rows; with 31 the row limit still wins. Unknown
// work is judged by rows alone.
TEST(RowPool, JobsOfLittleWorkRunInlineWhateverTheirRows) {
    struct Case {
        int n;
        RowWork row_work;
        bool shared;
    };
    const Case cases[] = {
        {32, kMinParallelWork / 32 - 1, false},
        {32, kMinParallelWork / 32, true},
        {33, kMinParallelWork / 33, false},  // 33 rows of that fall just short
        {33, kMinParallelWork / 33 + 1, true},
        {1000, 10, false},
        {128, 132, false},  // a moved sprite's area, 33x32 pixels, at factor 4 by nearest
        {400, 640, true},   // a whole frame at factor 2 by nearest
        {32, std::numeric_limits<RowWork>::max(), true},
        {31, std::numeric_limits<RowWork>::max(), false},
        {40, kUnknownRowWork, true},
        {100, 0, false},
    };
    RowPool p(4);
    for (const Case& c : cases) {
        const std::uint64_t before = p.jobs_shared();
        const Recorded r = record(p, c.n, c.row_work);
        EXPECT_EQ(p.jobs_shared() - before, c.shared ? 1U : 0U) << c.n << " rows of " << c.row_work;
        if (c.shared) {
            EXPECT_EQ(r.ranges.size(), 4U) << c.n << " rows of " << c.row_work;
        } else {
            EXPECT_EQ(r.ranges, (std::vector<Range>{{0, c.n}})) << c.n << " rows of " << c.row_work;
            EXPECT_EQ(r.caller_range, (Range{0, c.n}));
        }
    }
}

// 32 rows over 40 threads leave eight chunks empty, and those must not reach the function. Idle
// workers still have to report in, or a later round could not finish; hence three rounds on one
// pool.
TEST(RowPool, MoreThreadsThanRowsLeavesIdleWorkersCountingDown) {
    RowPool p(40);
    for (int round = 0; round < 3; ++round) {
        const Recorded r = record(p, 32);
        ASSERT_EQ(r.ranges.size(), 32U);
        for (int i = 0; i < 32; ++i) {
            EXPECT_EQ(r.ranges[static_cast<std::size_t>(i)], (Range{i, i + 1}));
        }
    }
}

// Without a usable variable the hardware count applies, held between 1 and 8: 0 gives 1 and 16
// gives 8. A leading positive number in the variable wins and isn't held to 8, so "40" gives 40
// and "3xyz" gives 3. Empty, zero, negative, non-numeric or too large values fall back to the
// hardware count.
TEST(RowPool, SizeFromVariableOrHardware) {
    struct Case {
        const char* env;
        unsigned hw;
        int size;
    };
    const Case cases[] = {
        {nullptr, 4, 4},  {nullptr, 0, 1},
        {nullptr, 1, 1},  {nullptr, 7, 7},
        {nullptr, 16, 8}, {"", 4, 4},
        {"0", 4, 4},      {"-3", 4, 4},
        {"many", 4, 4},   {"-3abc", 4, 4},
        {"3xyz", 8, 3},   {"  +5", 2, 5},
        {"40", 8, 40},    {"1", 8, 1},
        {"99999999999999999999", 2, 2},
        {" 6\t", 8, 6},  {"2147483647", 2, 2147483647},
    };
    for (const Case& c : cases) {
        // Streaming a null char pointer is undefined, so an unset variable is printed as text.
        EXPECT_EQ(pool_size_for(c.env, c.hw), c.size) << (c.env ? c.env : "(unset)") << " hw " << c.hw;
    }
}

TEST(RowPool, WorkerExceptionReachesTheCallerAndPoolKeepsWorking) {
    RowPool p(4);
    const auto throwing = [](int first, int) {
        // 64 rows over four threads start at 0, 16, 32 and 48, so the caller's chunk succeeds and
        // the three others throw; run still reports one exception.
        if (first >= 16) {
            throw std::runtime_error("out of memory in a worker");
        }
    };
    EXPECT_THROW(p.run(64, throwing), std::runtime_error);
    const auto caller_throws = [](int first, int) {
        if (first == 0) {
            throw std::length_error("caller chunk");
        }
    };
    EXPECT_THROW(p.run(64, caller_throws), std::length_error);
    // Four ranges again show that no worker was lost to the exceptions.
    EXPECT_EQ(record(p, 64).ranges.size(), 4U);
}

// 100 rows on eight threads would normally be shared, so a single range on the calling thread must
// come from the switch. The vector needs no lock for that same reason.
TEST(RowPool, SwitchedOffRunsEverythingInline) {
    ScopedRowPool scoped(8);
    set_parallel_rows_enabled(false);
    std::vector<Range> calls;
    const std::thread::id caller = std::this_thread::get_id();
    bool elsewhere = false;
    parallel_rows(100, [&](int first, int last) {
        calls.emplace_back(first, last);
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
    });
    // The switch outlives this test, so it is turned back on before the results are checked.
    set_parallel_rows_enabled(true);
    EXPECT_TRUE(parallel_rows_enabled());
    EXPECT_EQ(calls, (std::vector<Range>{{0, 100}}));
    EXPECT_FALSE(elsewhere);
}

// Two threads submit jobs to one pool at once. Exactly 50 hits per row for both shows that no
// chunk was lost, run twice or handed the other caller's function.
TEST(RowPool, ConcurrentCallersEachCoverTheirRows) {
    ScopedRowPool scoped(4);
    std::vector<std::atomic<int>> a(500), b(500);
    const auto fill = [](std::vector<std::atomic<int>>& hits) {
        for (int i = 0; i < 50; ++i) {
            parallel_rows(500, [&](int first, int last) {
                for (int y = first; y < last; ++y) {
                    hits[static_cast<std::size_t>(y)].fetch_add(1);
                }
            });
        }
    };
    std::thread other([&] { fill(b); });
    fill(a);
    other.join();
    for (std::size_t y = 0; y < 500; ++y) {
        EXPECT_EQ(a[y].load(), 50);
        EXPECT_EQ(b[y].load(), 50);
    }
}

TEST(RowPool, ThreadCountIsTheProcessPoolSize) {
    EXPECT_GE(upscale_thread_count(), 1);
    EXPECT_EQ(upscale_thread_count(), pool().size());
}

}  // namespace
}  // namespace quorlix::enhance

namespace quorlix::enhance {
namespace {

// The inner jobs have 40 rows, enough to be shared by themselves, and start while the outer job
// holds the pool. They must finish without waiting for threads that are busy in the outer job, and
// still visit each cell once.
TEST(RowPool, RowFunctionsMayCallParallelRowsThemselves) {
    ScopedRowPool scoped(4);
    std::vector<std::atomic<int>> hits(64 * 40);
    parallel_rows(64, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            parallel_rows(40, [&](int a, int b) {
                for (int x = a; x < b; ++x) {
                    hits[static_cast<std::size_t>(y * 40 + x)].fetch_add(1);
                }
            });
        }
    });
    for (const auto& h : hits) {
        EXPECT_EQ(h.load(), 1);
    }
}

}  // namespace
}  // namespace quorlix::enhance
