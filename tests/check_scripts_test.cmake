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
    static const Engine kEngine(3);
    return {choose ? choose() : kZero()};
}

// Declarations whose lists are parameters, not arguments.
Table build(const Rows& rows, int);
Table build(std::size_t count);

}  // namespace quorlix::core
]])
file(WRITE ${WORK}/globals_clean/presentation/render/frame.h [[
#pragma once
namespace quorlix::presentation {
struct Frame {
    static constexpr int kWidth = 320;
    int width = kWidth;
    static Frame blank(int width);
    static Frame of(Picture picture, std::span<const int> rows);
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
globals_case(thread_local enhance/scale.cpp 4 "void scale() {\n    thread_local std::vector<int> rows;\n}")
globals_case(static_thread_local enhance/blur.cpp 4 "void blur() {\n    static thread_local Rows rows;\n}")
globals_case(static_member_definition systems/ids.cpp 3 "int Ids::next = 0;")
globals_case(static_member_container presentation/base/names.cpp 3 "std::vector<std::string> Names::seen;")
globals_case(static_with_arguments core/dice.cpp 4 "int roll() {\n    static std::mt19937 engine(kSeed);\n}")
globals_case(static_with_call_argument core/ticks.cpp 4 "int tick() {\n    static Counter counter(start_value(), 3);\n}")
globals_case(namespace_with_arguments systems/rng.cpp 3 "Random g_random(42);")

# Bundles: a record that says why it is the simplest form, a record of
# references, a borrowed pointer set in the constructor and a constant
# table's row pass.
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
};

// A borrowed pointer its constructor sets from a reference.
class Painter {
public:
    explicit Painter(const Palette& palette) : palette_(&palette) {}

private:
    const Palette* palette_;
};

// A row of a constant table: text and a member are plain values.
struct Key {
    const char* name;
    std::string Config::*field;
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
bundles_case(unset_pointer "struct Lent {\n    int count = 0;\n    Window* window;\n};" "4: struct Lent: window\n")
bundles_case(public_unset_pointer "class Open {\npublic:\n    Audio* audio;\n\nprivate:\n    int* count_;\n};"
             "4: class Open: audio\n")
bundles_case(function_pointer "struct Table {\n    const char* name;\n    int (*scale)(int factor);\n};"
             "4: struct Table: scale\n")
bundles_case(set_function_pointer "struct Entry {\n    void (*run)() = start;\n};" "4: struct Entry: run\n")
bundles_case(function_pointer_alias "using Step = void (*)(int);\nstruct Stepper {\n    Step step = advance;\n};"
             "5: struct Stepper: step\n")
bundles_case(callback_container "struct Actions {\n    std::map<std::string, std::function<void()>> actions;\n};"
             "4: struct Actions: actions\n")
bundles_case(alias_container "using DrawFn = std::function<void(int)>;\nstruct Layers {\n    std::vector<DrawFn> layers;\n};"
             "5: struct Layers: layers\n")
bundles_case(callback_reference
             "class Runner {\npublic:\n    explicit Runner(const std::function<void()>& done);\n\nprivate:\n    const std::function<void()>& done_;\n};"
             "4: class Runner: done_\n")

# A record in a source file is read the same way, and a function at namespace
# scope after it is no part of it.
file(WRITE ${WORK}/bundles_source/presentation/play/level.cpp [[
namespace quorlix::presentation {
namespace {

class Mode {
public:
    explicit Mode(const Hook& hook) : hook_(hook) {}

private:
    const std::function<void(int)>& hook_;
    const Sprite* cursor_ = nullptr;
};

}  // namespace

void run() {
    std::function<void()> done = [] {};
    const Sprite* sprite = nullptr;
}

}  // namespace quorlix::presentation
]])
run_script(check-bundles bundles_source FALSE "presentation/play/level.cpp:4: class Mode: hook_ cursor_\n")
