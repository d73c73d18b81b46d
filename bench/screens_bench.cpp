// What a fade frame costs at the level frame's sizes: the classic 320x200
// and the HD scales up to 6. A fade runs once per presented frame, 16 ms
// apart with smooth transitions: the time per iteration against those 16 ms
// is the part of a smooth frame the darkening takes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "presentation/screens/fade.h"

namespace {

void BM_FadeRgba(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    std::vector<std::uint8_t> src(static_cast<std::size_t>(320 * scale) *
                                  static_cast<std::size_t>(200 * scale) * 4);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 31 + i / 7);
    std::vector<std::uint8_t> dst;
    double t = 0.0;
    for (auto _ : state) {
        quorlix::presentation::fade_rgba(dst, src, t);
        benchmark::DoNotOptimize(dst.data());
        t = t >= 1.0 ? 0.0 : t + 1.0 / 18;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(src.size()));
}
BENCHMARK(BM_FadeRgba)->Arg(1)->Arg(2)->Arg(4)->Arg(6)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
