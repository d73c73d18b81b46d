// OmniScale and the xbrz scaler on a game-sized frame at every HD factor, on
// one thread and on two. Goals on a two-core machine: factor 6 within one
// 60 Hz frame (16 ms) on two threads, factor 4 within 10 ms.
#include <benchmark/benchmark.h>

#include "enhance/omniscale.h"
#include "enhance/row_pool.h"
#include "enhance/xbrz_adapter.h"
#include "tests/support/test_pictures.h"

namespace {

using namespace quorlix;

const enhance::Rgba& frame() {
    static const enhance::Rgba pic = test::game_like_frame(320, 200);
    return pic;
}

template <enhance::Rgba (*Scale)(enhance::RgbaView, int, int, int)>
void run_scaler(benchmark::State& state) {
    const int factor = static_cast<int>(state.range(0));
    enhance::ScopedRowPool pool(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        enhance::Rgba out = Scale(frame(), 320, 200, factor);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 320 * 200 * factor * factor);
}

void BM_Omniscale(benchmark::State& state) {
    run_scaler<enhance::omniscale>(state);
}
void BM_Xbrz(benchmark::State& state) {
    run_scaler<enhance::xbrz_scale>(state);
}

BENCHMARK(BM_Omniscale)
    ->ArgNames({"factor", "threads"})
    ->ArgsProduct({{2, 3, 4, 5, 6}, {1, 2}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Xbrz)
    ->ArgNames({"factor", "threads"})
    ->ArgsProduct({{2, 3, 4, 5, 6}, {1, 2}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
