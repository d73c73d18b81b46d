// Every reader of the game executable's data-segment tables. Each is a pure
// function of the executable's bytes that returns a whole table or throws
// ExeTableError (the level-3 cave layouts alone fall back to empty layouts).
#pragma once

#include "prepare/exe_caves.h"
#include "prepare/exe_image.h"
#include "prepare/exe_objects.h"
#include "prepare/exe_tiles.h"
