# scripts/check-globals and scripts/check-bundles on small trees written into
# WORK: a clean tree passes, and each kind of finding fails naming the file
# (and, for a record, its members).
# Run as cmake -DSCRIPTS=<scripts folder> -DWORK=<folder> -P this.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})

# Runs `script` on the tree; a failure must print `expected_text`.
function(run_script script tree expect_pass expected_text)
  execute_process(COMMAND ${SCRIPTS}/${script} ${WORK}/${tree}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect_pass AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${script}: tree '${tree}' should pass:\n${out}${err}")
  endif()
  if(NOT expect_pass)
    # 1 is a finding; anything else is the script failing to run.
    if(NOT rc EQUAL 1)
      message(FATAL_ERROR "${script}: tree '${tree}' should fail with 1, got '${rc}':\n${out}${err}")
    endif()
    string(FIND "${out}" "${expected_text}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${script}: tree '${tree}' failed without naming '${expected_text}':\n${out}${err}")
    endif()
  endif()
endfunction()

# Globals: constants, a function's constant and a cache that says why pass.
file(WRITE ${WORK}/globals_clean/core/tables.cpp [[
namespace quorlix::core {

constexpr int kMax = 3;
const char* const kName = "tables";
std::map<int, int> g_squares;  // cache: squares of a pure function, the same whoever asks

int twice(int value) {
    static constexpr int kTwo = 2;
    return value * kTwo;
}

std::vector<int> pick(std::function<int()> choose = {}) {
    static const std::function<int()> kZero = [] { return 0; };
    return {choose ? choose() : kZero()};
}

}  // namespace quorlix::core
]])
file(WRITE ${WORK}/globals_clean/presentation/render/frame.h [[
#pragma once
namespace quorlix::presentation {
struct Frame {
    static constexpr int kWidth = 320;
    int width = kWidth;
};
}  // namespace quorlix::presentation
]])
run_script(check-globals globals_clean TRUE "")

# A finding prints file:line:text; each case plants one in `path`, at `line`.
function(globals_case tree path line text)
  file(WRITE ${WORK}/${tree}/${path} "namespace quorlix {\n\n${text}\n\n}  // namespace quorlix\n")
  run_script(check-globals ${tree} FALSE "${path}:${line}:")
endfunction()
globals_case(namespace_scope core/rng.cpp 3 "int g_seed = 1;")
globals_case(function_static systems/tick.cpp 4 "int next_id() {\n    static int count = 0;\n    return ++count;\n}")
globals_case(bare_cache enhance/hud.cpp 3 "int g_hits = 0;  // cache:")
globals_case(namespace_callback presentation/render/hook.cpp 3 "std::function<void(const Frame&)> g_on_present;")
globals_case(static_callback presentation/ui/menu.cpp 4
             "void press() {\n    static std::map<int, std::function<void()>> actions;\n}")

# Bundles: a record that says why it is the simplest form, a record of
# references and a borrowed pointer set in the constructor pass.
file(WRITE ${WORK}/bundles_clean/presentation/render/clock.h [[
#pragma once
#include <functional>
namespace quorlix::presentation {

// The time the pacer reads.
// bundle: a seam tests replace
struct PacerTime {
    std::function<int()> now;
    const int* base = nullptr;
};

// What a draw call reads.
struct DrawView {
    const State& state;
    const Assets& assets;
    const Effects* effects;
};

}  // namespace quorlix::presentation
]])
run_script(check-bundles bundles_clean TRUE "")

# Each case plants a record at line 4 of one header; the finding names
# file:line, the record and its members.
function(bundles_case tree body expected)
  file(WRITE ${WORK}/${tree}/presentation/ui/record.h
       "#pragma once\nnamespace quorlix::presentation {\n\n${body}\n\n}  // namespace quorlix::presentation\n")
  run_script(check-bundles ${tree} FALSE "presentation/ui/record.h:${expected}")
endfunction()
bundles_case(function_member "struct Hooks {\n    int count = 0;\n    std::function<void()> done;\n};"
             "4: struct Hooks: done\n")
bundles_case(alias_member "using DrawFn = std::function<void(int)>;\nstruct Painter {\n    DrawFn draw;\n};"
             "5: struct Painter: draw\n")
bundles_case(split_member
             "struct Split {\n    std::function<void(int first,\n                       int second)>\n        draw;\n};"
             "4: struct Split: draw\n")
bundles_case(pointer_member "class Holder {\npublic:\n    Holder() = default;\n    const Item* item = nullptr;\n};"
             "4: class Holder: item\n")
bundles_case(pointer_alias_member "struct Ticker {\n    using Clock = int (*)();\n    Clock clock = nullptr;\n};"
             "4: struct Ticker: clock\n")
bundles_case(nested_member "struct Outer {\n    struct Inner {\n        Inner* next{nullptr};\n    };\n    Inner inner;\n};"
             "5: struct Inner: next\n")
bundles_case(bare_marker "// bundle:\nstruct Bare {\n    std::function<void()> done;\n};" "5: struct Bare: done\n")
