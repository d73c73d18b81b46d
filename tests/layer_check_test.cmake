# The layer check on small trees written into WORK: one that keeps to the
# layers passes, and each kind of violation fails naming the file.
# Run as cmake -DWORK=<folder> -P this.
cmake_minimum_required(VERSION 3.25)
set(check ${CMAKE_CURRENT_LIST_DIR}/layer_check.cmake)
file(REMOVE_RECURSE ${WORK})

function(run_check tree expect_pass expected_text)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK}/${tree} -P ${check}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect_pass AND NOT rc EQUAL 0)
    message(FATAL_ERROR "tree '${tree}' should pass the layer check:\n${err}")
  endif()
  if(NOT expect_pass)
    if(rc EQUAL 0)
      message(FATAL_ERROR "tree '${tree}' passed the layer check but should fail")
    endif()
    # The message comes wrapped at spaces; compare it as one line.
    string(REGEX REPLACE "[ \t\r\n]+" " " flat "${err}")
    string(FIND "${flat}" "${expected_text}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "tree '${tree}' failed without naming '${expected_text}':\n${err}")
    endif()
  endif()
endfunction()

# Every layer including what it builds on, and linking what it includes.
file(WRITE ${WORK}/good/formats/bytes.h "#pragma once\n#include <span>\n")
file(WRITE ${WORK}/good/prepare/exe.h "#include \"formats/bytes.h\"\n")
file(WRITE ${WORK}/good/core/state.h "#include \"core/entity.h\"\n")
file(WRITE ${WORK}/good/systems/tick.h "#include \"core/state.h\"\n#include \"prepare/exe.h\"\n")
file(WRITE ${WORK}/good/enhance/hud.cpp "#include \"core/state.h\"\n#include \"formats/bytes.h\"\n")
file(WRITE ${WORK}/good/presentation/render/view.cpp "#include <SDL.h>\n#include \"systems/tick.h\"\n#include \"enhance/hud.h\"\n")
file(WRITE ${WORK}/good/presentation/render/CMakeLists.txt
     "quorlix_layer(presentation_render DEPS quorlix_systems quorlix_enhance)\n")
file(WRITE ${WORK}/good/presentation/ui/menu.h "#include \"presentation/render/view.h\"\n#include \"presentation/audio/mixer.h\"\n")
file(WRITE ${WORK}/good/presentation/ui/CMakeLists.txt
     "quorlix_layer(presentation_ui DEPS quorlix_presentation_render quorlix_presentation_audio)\n")
file(WRITE ${WORK}/good/presentation/play/loop.cpp "#include \"presentation/ui/menu.h\"\n#include \"presentation/base/options.h\"\n")
file(WRITE ${WORK}/good/app/main.cpp "#include \"presentation/play/loop.h\"\n#include \"enhance/hud.h\"\n")
file(WRITE ${WORK}/good/app/CMakeLists.txt
     "quorlix_layer(app DEPS quorlix_presentation_play quorlix_enhance)\n")
file(WRITE ${WORK}/good/systems/CMakeLists.txt "quorlix_layer(systems DEPS quorlix_prepare quorlix_core)\n")
file(WRITE ${WORK}/good/core/CMakeLists.txt "quorlix_layer(core)\n")
run_check(good TRUE "")

# Sideways: the enhancement layer reaching into the rules.
file(WRITE ${WORK}/sideways/enhance/hud.cpp "#include \"formats/bytes.h\"\n#include \"systems/tick.h\"\n")
run_check(sideways FALSE "enhance/hud.cpp: #include \"systems/tick.h\" (enhance may not include systems)")

# Upward: the records including the rules.
file(WRITE ${WORK}/upward/core/state.h "  #  include \"systems/tick.h\"\n")
run_check(upward FALSE "core/state.h")

# Below its own: the records have no layer to build on.
file(WRITE ${WORK}/below/core/state.h "#include \"prepare/exe.h\"\n")
run_check(below FALSE "(core may not include prepare)")

# SDL below presentation.
file(WRITE ${WORK}/sdl/systems/tick.cpp "#include <SDL.h>\n")
run_check(sdl FALSE "(systems may not include SDL)")

# A link the layer's includes do not call for, and one they need but lack.
file(WRITE ${WORK}/links/core/state.h "#pragma once\n")
file(WRITE ${WORK}/links/core/CMakeLists.txt "quorlix_layer(core DEPS quorlix_prepare)\n")
file(WRITE ${WORK}/links/enhance/hud.cpp "#include \"formats/bytes.h\"\n#include \"core/state.h\"\n")
file(WRITE ${WORK}/links/enhance/CMakeLists.txt "quorlix_layer(enhance DEPS quorlix_formats)\n")
run_check(links FALSE "core/CMakeLists.txt: links [prepare] but core includes []")
run_check(links FALSE "enhance/CMakeLists.txt: links [formats] but enhance includes [core;formats]")

# A floor of the presentation including one above it: the drawing reaching
# into the menus.
file(WRITE ${WORK}/floor_upward/presentation/render/frame_presenter.h "#include \"presentation/ui/menu.h\"\n")
run_check(floor_upward FALSE
  "render/frame_presenter.h: #include \"presentation/ui/menu.h\" (the render floor may not include ui)")

# Side by side: the audio floor reaching into the input floor.
file(WRITE ${WORK}/floor_sideways/presentation/audio/mixer.cpp "#include \"presentation/input/keys.h\"\n")
run_check(floor_sideways FALSE "(the audio floor may not include input)")

# A floor linking a floor it does not include, and a file standing in no floor.
file(WRITE ${WORK}/floor_links/presentation/level/hud.cpp "#include \"presentation/render/frame.h\"\n")
file(WRITE ${WORK}/floor_links/presentation/level/CMakeLists.txt
     "quorlix_layer(presentation_level DEPS quorlix_presentation_screens quorlix_presentation_render)\n")
run_check(floor_links FALSE
  "level/CMakeLists.txt: links [presentation_render;presentation_screens] but presentation_level includes [presentation_render]")
file(WRITE ${WORK}/loose/presentation/options.h "#pragma once\n")
run_check(loose FALSE "presentation/options.h: stands in no floor")
file(WRITE ${WORK}/unknown/presentation/menus/menu.h "#pragma once\n")
run_check(unknown FALSE "presentation/menus: is no floor")

# A relative include compiles and names no layer, so it would slip past the
# rules above: the floors reaching upward through "..".
file(WRITE ${WORK}/relative/presentation/render/frame.cpp "#include \"../ui/menu.h\"\n")
run_check(relative FALSE "render/frame.cpp: #include \"../ui/menu.h\" (a relative include")
file(WRITE ${WORK}/relative_inner/core/state.h "#include \"core/../core/entity.h\"\n")
run_check(relative_inner FALSE "(a relative include")
