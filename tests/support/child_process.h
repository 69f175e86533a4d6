#pragma once
// Runs a statement in a forked child, so that a crash or a hang (past limitSeconds) fails the
// test instead of ending or stalling the whole test binary. A failed expectation inside the
// child fails the test too, its message shown with the child's output. The child ends without
// its fixture's tear-down (the parent's cleans up).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace testing_support {

inline void ReportChildFailures(const ::testing::TestPartResultArray& failures) {
    for (int i = 0; i < failures.size(); ++i) {
        const auto& f = failures.GetTestPartResult(i);
        std::fprintf(stderr, "%s:%d: %s\n", f.file_name() ? f.file_name() : "?", f.line_number(), f.message());
    }
    std::fflush(nullptr);
    std::_Exit(failures.size() > 0 ? 1 : 0);
}

}  // namespace testing_support

#define EXPECT_IN_CHILD(statement, limitSeconds)                                                          \
    EXPECT_EXIT(                                                                                          \
        {                                                                                                 \
            ::alarm(limitSeconds);                                                                        \
            ::testing::TestPartResultArray childFailures;                                                 \
            {                                                                                             \
                ::testing::ScopedFakeTestPartResultReporter reporter(                                     \
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &childFailures);  \
                statement;                                                                                \
            }                                                                                             \
            ::testing_support::ReportChildFailures(childFailures);                                        \
        },                                                                                                \
        ::testing::ExitedWithCode(0), "")
