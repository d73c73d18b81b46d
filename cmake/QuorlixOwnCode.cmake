# quorlix_own_code_unoptimised(TARGET)
# In the sanitizer build a program's own code (a test program's assertions and
# set-up, a tool's or a benchmark's driver) is compiled without optimisation:
# a test file builds about three times faster, and the code under test keeps
# its own flags.
#
# Unoptimised code still carries its own copy of every inline function it
# uses (the standard containers' and spans' loops, this project's helpers
# defined in headers), and the linker keeps the first copy it reads: the
# program's own, which the optimised libraries then call as well. A test of
# damaged executable tables spent 80 % of its time in such copies of a span's
# iterator. So the program reads this project's libraries whole before its own
# objects, and every shared inline function is the libraries' optimised copy.
function(quorlix_own_code_unoptimised target)
  if(NOT QUORLIX_SANITIZE)
    return()
  endif()
  target_compile_options(${target} PRIVATE -O0)
  # The libraries are known once every folder has added its links. A deferred
  # call reads its variables when it runs, so the name goes in as text.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL quorlix_link_libraries_first [[${target}]])")
endfunction()

function(quorlix_link_libraries_first target)
  quorlix_linked(libs ${target} LINK_ONLY)
  set(archives "")
  foreach(lib IN LISTS libs)
    if(TARGET ${lib} AND lib MATCHES "^quorlix_")
      get_target_property(type ${lib} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        list(APPEND archives "$<TARGET_FILE:${lib}>")
      endif()
    endif()
  endforeach()
  if(archives)
    list(JOIN archives " " archives)
    target_link_options(${target} PRIVATE "SHELL:-Wl,--whole-archive ${archives} -Wl,--no-whole-archive")
  endif()
endfunction()
