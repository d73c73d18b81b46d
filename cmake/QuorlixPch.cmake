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

# The macros and options a target takes from the libraries it links (SDL's
# -D_REENTRANT, the audio libraries' feature macros, GoogleTest's), gathered
# through the whole link graph: they change what the outside headers declare.
# The outside libraries are found with pkg-config as GLOBAL targets so that
# every folder sees their flags.
function(quorlix_pch_link_flags out target)
  quorlix_linked(libs ${target})
  set(flags "")
  foreach(lib IN LISTS libs)
    # A library this folder cannot see counts by its name, which may only
    # keep apart targets that could have shared.
    if(NOT TARGET ${lib})
      if(lib MATCHES "::")
        list(APPEND flags ${lib})
      endif()
      continue()
    endif()
    foreach(property INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS)
      get_target_property(value ${lib} ${property})
      if(value)
        list(APPEND flags ${value})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES flags)
  list(SORT flags)
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()

# Targets that would precompile the same headers under the same macros and
# options share one precompiled header: the first of them builds it, the
# others read it. That is one header for the layers below the presentation
# (and one for the scalers, which have a floating-point flag of their own),
# one for the floors with SDL alone, one for those with the audio libraries
# too, one for the test support and three for the test programs: 8 instead of
# one per target, 25, of some 3 to 10 s of CPU each. Include folders do not
# count: the precompiled headers are found the same way from any of them.
# Should a sharer's flags still differ, GCC says so (-Winvalid-pch) and reads
# the headers themselves, so a wrong grouping costs time, never correctness.
# Clang stops at a macro that differs instead, so under it a target's own
# macros count too. The grouping waits for the end of the target's folder,
# where its own macros and links (a test program's game folder, say) have all
# been added.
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
  # A deferred call reads its variables when it runs, so the values go in as text.
  cmake_language(EVAL CODE
    "cmake_language(DEFER CALL quorlix_share_precompiled_headers [[${target}]] [[${headers}]])")
endfunction()

function(quorlix_share_precompiled_headers target headers)
  quorlix_pch_link_flags(link_flags ${target})
  get_target_property(own_options ${target} COMPILE_OPTIONS)
  set(own_macros "")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    get_target_property(own_macros ${target} COMPILE_DEFINITIONS)
  endif()
  string(SHA1 key "${headers}|${link_flags}|${own_options}|${own_macros}")
  get_property(donor GLOBAL PROPERTY QUORLIX_PCH_${key})
  if(donor)
    target_precompile_headers(${target} REUSE_FROM ${donor})
  else()
    target_precompile_headers(${target} PRIVATE ${headers})
    set_property(GLOBAL PROPERTY QUORLIX_PCH_${key} ${target})
  endif()
endfunction()
