// The fixture game's tile set: which tile number is what, its size, and the
// rows its collision shape makes solid. The tile numbers that the level rules
// name (lift pieces, secret-room floor and sparkles, the level-5 water, the
// level-7 cave pieces) hold the pieces those rules expect.
#pragma once

#include <cstdint>

namespace quorlix::test {

inline constexpr int kTileCount = 40;

inline constexpr int kLiftLeftTile = 0;     // the lift platform's two halves
inline constexpr int kSecretFloorTile = 1;  // secret-room floor, every 48 pixels
inline constexpr int kLiftRightTile = 2;
inline constexpr int kGroundTile = 3;  // 64 wide, its top row is the floor
inline constexpr int kLedgeTile = 5;   // a platform to jump onto
inline constexpr int kFillTile = 6;
inline constexpr int kWaterTile = 7;
inline constexpr int kNarrowGroundTile = 9;  // 32 wide, for floor edges at 32-pixel steps
inline constexpr int kL3LiftLeftTile = 12;
inline constexpr int kL3LiftRightTile = 14;
inline constexpr int kSparkleTile = 17;    // and 18
inline constexpr int kCaveLedgeTile = 29;  // stamped along row 79 of level-7 screens 10-12
inline constexpr int kCaveFloorTile = 30;
inline constexpr int kCaveRockTile = 31;

enum class TileLook { kGround, kLedge, kLift, kFill, kWater, kSparkle, kCave, kDecor };

struct TileSpec {
    int width = 16;
    int height = 16;
    int solid_rows = 0;  // rows 0 to solid_rows - 1 are solid across the whole width (at most 4)
    TileLook look = TileLook::kDecor;
};

constexpr TileSpec fixture_tile(int tile) {
    switch (tile) {
        case kLiftLeftTile:
        case kLiftRightTile:
        case kL3LiftLeftTile:
        case kL3LiftRightTile:
            return {16, 8, 0, TileLook::kLift};
        case kSecretFloorTile:
            return {48, 32, 4, TileLook::kGround};
        case kGroundTile:
            return {64, 32, 4, TileLook::kGround};
        case kNarrowGroundTile:
            return {32, 32, 4, TileLook::kGround};
        case kLedgeTile:
            return {32, 8, 4, TileLook::kLedge};
        case kFillTile:
            return {32, 16, 0, TileLook::kFill};
        case kWaterTile:
            return {32, 8, 0, TileLook::kWater};
        case kSparkleTile:
        case kSparkleTile + 1:
            return {8, 8, 0, TileLook::kSparkle};
        case kCaveLedgeTile:
            return {64, 16, 1, TileLook::kCave};
        case kCaveFloorTile:
            return {32, 16, 4, TileLook::kCave};
        case kCaveRockTile:
            return {32, 32, 0, TileLook::kCave};
        default:
            return {16, 16, 0, TileLook::kDecor};
    }
}

// The feet row of a player standing on the plain floor, and the player's y there.
inline constexpr int kFloorRow = 168;
inline constexpr int kPlayerFeet = 29;

}  // namespace quorlix::test
