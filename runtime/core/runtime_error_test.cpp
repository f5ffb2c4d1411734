// Tests of the run-time error and of resume-next handling.
#include "runtime/core/runtime_error.h"

#include <gtest/gtest.h>

#include <vector>

namespace rt {
namespace {

TEST(RunStatements, SkipsFailingStatementsAndReportsEach) {
  std::vector<int> ran;
  std::vector<int> errors;
  // clang-format off
  const auto last = RunStatements(
      {
          [&] { ran.push_back(1); },
          [&] {
            throw RuntimeError(kErrInvalidProperty);
            ran.push_back(2);  // never reached: the rest of a failing statement is skipped
          },
          [&] { ran.push_back(3); },
          [&] { throw RuntimeError(kErrOverflow); },
          [&] { ran.push_back(5); },
      },
      [&](const RuntimeError& e) { errors.push_back(e.Number()); });
  // clang-format on
  EXPECT_EQ(ran, (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(errors, (std::vector<int>{kErrInvalidProperty, kErrOverflow}));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->Number(), kErrOverflow);
  EXPECT_FALSE(ResumeNext({[] {}}));
}

TEST(RuntimeError, CarriesNumberAndJapaneseText) {
  const RuntimeError error(kErrInvalidProperty);
  EXPECT_EQ(error.Number(), 380);
  EXPECT_EQ(error.Description(), QStringLiteral("プロパティの値が不正です。"));
  EXPECT_EQ(RuntimeError(kErrFileNotFound, QStringLiteral("a.mid がありません")).Description(),
            QStringLiteral("a.mid がありません"));
}

}  // namespace
}  // namespace rt
