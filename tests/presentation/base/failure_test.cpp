// The one error style: a result carries its value or its failure, and a
// failure's line is what the player reads, byte for byte, its outside text
// escaped.
#include "presentation/base/failure.h"

#include <gtest/gtest.h>

#include <string>

namespace quorlix::presentation {
namespace {

Result<int> half(int n) {
    if (n % 2 != 0) return Failure{"half: " + std::to_string(n) + " is odd", "no whole half"};
    return n / 2;
}

TEST(Failure, AResultHoldsItsValueOrItsReason) {
    Result<int> even = half(8);
    ASSERT_TRUE(even);
    EXPECT_EQ(*even, 4);
    EXPECT_EQ(even.reason(), "");
    EXPECT_EQ(even.take(), 4);

    const Result<int> odd = half(7);
    ASSERT_FALSE(odd);
    EXPECT_EQ(odd.reason(), "no whole half");
    EXPECT_EQ(odd.failure().line(), "half: 7 is odd: no whole half");

    const Result<> done;
    EXPECT_TRUE(done);
}

TEST(Failure, ReportingWritesTheLineOnceOrNothingForAFailureWithoutAHead) {
    struct Case {
        Failure failure;
        const char* printed;
    };
    for (const Case& c : {Case{{"save: FAILED to write /x", "No space left on device"},
                               "save: FAILED to write /x: No space left on device\n"},
                          Case{{"ending: COOL2.MAT has no sprites"}, "ending: COOL2.MAT has no sprites\n"},
                          // Both parts carry outside text: the line stays one line of plain text.
                          Case{{"save: cannot load /x/\x1b[31m\xff", "no state: bad\nfile"},
                               "save: cannot load /x/\\x1b[31m\\xff: no state: bad\\nfile\n"},
                          Case{{}, ""}}) {
        ::testing::internal::CaptureStderr();
        report_failure(c.failure);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.printed);
    }
    ::testing::internal::CaptureStderr();
    report_failure("audio: music device '%s' could not start.\n", "mt32");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "audio: music device 'mt32' could not start.\n");
}

}  // namespace
}  // namespace quorlix::presentation
