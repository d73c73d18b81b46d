// Object lists and monster records from a damaged or foreign executable hold
// any 16-bit values. Spawning them and playing a few hundred ticks must stay
// inside every table (the sanitizers watch each index and each addition).
#include <gtest/gtest.h>

#include <vector>

#include "core/rng.h"
#include "systems/harness.h"
#include "tests/systems/sim_fixtures.h"

namespace quorlix::systems {
namespace {

struct Lcg {
    std::uint32_t state;
    std::int16_t word() { return static_cast<std::int16_t>(core::rng_draw(state) * 2 - 32768 + (state & 1)); }
    int below(int n) { return core::rng_draw(state) % n; }
};

TEST(Robustness, AnyObjectWordsAndMonsterValuesPlaySafely) {
    Lcg lcg{2024};
    for (int round = 0; round < 16; ++round) {
        MonsterTables monsters;
        for (int type : {10, 11, 12, 13, 26, 27, 33, 34, 38, 39}) {
            prepare::MonsterTable t;
            for (auto& v : t.values) v = lcg.word();
            monsters.primary[type] = t;
            if (type == 26) monsters.alternate[type] = t;
        }
        prepare::ObjectTable screens(2);
        for (auto& list : screens) {
            for (int type = 1; type <= 39; ++type) {
                prepare::ObjectRecord record{static_cast<std::uint16_t>(type), {}};
                const int words = round % 3 == 0 ? lcg.below(13) : 12;  // short records too
                for (int i = 0; i < words; ++i) {
                    // Mostly small values so that the rules actually meet them, sometimes anything.
                    const std::int16_t w = lcg.word();
                    record.params.push_back(lcg.below(4) == 0 ? w : static_cast<std::int16_t>(w % 300));
                }
                list.push_back(std::move(record));
            }
        }
        HarnessLevel level;
        level.level = 1 + 2 * (round % 4);
        level.rng_seed = static_cast<std::uint32_t>(round + 1);
        level = level_from_object_tables(level, screens, {}, {}, monsters, [&](std::int32_t) {
            core::CollisionBitmap bitmap{};
            testing::add_floor(bitmap, 120 + lcg.below(60));
            return bitmap;
        });
        LevelHarness harness(level);
        for (int tick = 0; tick < 300 && !harness.finished(); ++tick) {
            const int bits = lcg.below(64);
            core::FrameInputs in;
            in.left = bits & 1;
            in.right = (bits >> 1) & 1;
            in.up = (bits >> 2) & 1;
            in.down = (bits >> 3) & 1;
            in.attack = (bits >> 4) & 1;
            harness.step(in);
            ASSERT_FALSE(harness.line().empty());
        }
    }
}

}  // namespace
}  // namespace quorlix::systems
