# quorlix_precompiled_headers(TARGET [SDL] [TESTS])
# Most of a file's build time goes to reading the standard library's headers
# (and SDL's, GoogleTest's); each target reads them once, precompiled, instead
# of once per file. Only outside headers go in: they never change under a
# build, so a file anyone adds gets them without a list to edit, and the code
# means the same with or without them. QUORLIX_PRECOMPILED_HEADERS=OFF builds
# every file on its own, which shows a file that forgot an include.
option(QUORLIX_PRECOMPILED_HEADERS "Precompile the outside headers of each library and test program" ON)

set(QUORLIX_PCH_STD <algorithm> <array> <atomic> <cinttypes> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib>
    <cstring> <filesystem> <functional> <limits> <map> <memory> <optional> <span> <stdexcept> <string>
    <string_view> <utility> <vector>)
# What the test files use besides.
set(QUORLIX_PCH_TESTS <gtest/gtest.h> <chrono> <fstream> <iterator> <mutex> <random> <set> <sstream>
    <thread> <tuple>)

function(quorlix_precompiled_headers target)
  cmake_parse_arguments(P "SDL;TESTS" "" "" ${ARGN})
  if(NOT QUORLIX_PRECOMPILED_HEADERS)
    return()
  endif()
  set(headers ${QUORLIX_PCH_STD})
  if(P_TESTS)
    list(APPEND headers ${QUORLIX_PCH_TESTS})
  endif()
  # SDL only where the code may use it (the presentation and the program).
  if(P_SDL)
    list(APPEND headers <SDL.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
