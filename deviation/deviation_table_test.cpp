// Tests of the deviation table's statistics: tables of additions and what the screen would show,
// the refusals that keep "inf" and "nan" away, and precision with a large common offset.
#include "deviation/deviation_table.h"

#include "runtime/core/numbers.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include "runtime/testing/test_printing.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <random>

namespace deviation {
namespace {

using rt::TextFromNumber;

// Adds each number text under the name "n<i>" and returns the last summary.
Summary AddAll(std::vector<Sample>& samples, const QStringList& numbers) {
  Summary last;
  for (const QString& number : numbers) {
    last = AddSample(samples, QStringLiteral("n%1").arg(samples.size() + 1), number);
    EXPECT_FALSE(last.refusal) << number.toStdString();
  }
  return last;
}

QStringList Column(const std::vector<Sample>& samples, double Sample::* field) {
  QStringList texts;
  for (const Sample& s : samples) texts << TextFromNumber(s.*field);
  return texts;
}

TEST(DeviationTableTest, AdditionsShowTheirStatisticsAndScores) {
  struct Case {
    const char* what;
    QStringList numbers;
    QString mean, variance, deviation;
    QStringList nums, diffs, scores;
  };
  // clang-format off
  const Case cases[] = {
      {"one sample", {"72"}, "72", "0", "0", {"72"}, {"0"}, {"50"}},
      {"two samples", {"40", "60"}, "50", "100", "10", {"40", "60"}, {"-10", "10"}, {"40", "60"}},
      {"all equal", {"5", "5", "5"}, "5", "0", "0", {"5", "5", "5"}, {"0", "0", "0"}, {"50", "50", "50"}},
      {"a third rewrites the others", {"1", "2", "3"}, "2", "0.666666666666667", "0.816496580927726",
       {"1", "2", "3"}, {"-1", "0", "1"}, {"37.7525512860841", "50", "62.2474487139159"}},
      {"texts read as their leading number", {"12abc", "1e3", "abc", "  ８"}, "255", "185027",
       "430.147649069479", {"12", "1000", "0", "8"}, {"-243", "745", "-255", "-247"},
       {"44.3507769826088", "67.3196343537301", "44.0718030064414", "44.2577856572197"}},
      {"fractions", {"0.1", "0.2"}, "0.15", "0.0025", "0.05", {"0.1", "0.2"}, {"-0.05", "0.05"}, {"40", "60"}},
      // The one-pass formula (mean of squares less the squared mean) loses these differences.
      {"large common offset", {"1000000004", "1000000007", "1000000013", "1000000016"}, "1000000010", "22.5",
       "4.74341649025257", {"1000000004", "1000000007", "1000000013", "1000000016"}, {"-6", "-3", "3", "6"},
       {"37.3508893593265", "43.6754446796632", "56.3245553203368", "62.6491106406735"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Sample> samples;
    const Summary summary = AddAll(samples, c.numbers);
    EXPECT_EQ(summary.statistics.Count, static_cast<std::size_t>(c.numbers.size()));
    EXPECT_EQ(TextFromNumber(summary.statistics.Mean), c.mean);
    EXPECT_EQ(TextFromNumber(summary.statistics.Variance), c.variance);
    EXPECT_EQ(TextFromNumber(summary.statistics.StandardDeviation), c.deviation);
    EXPECT_EQ(Column(samples, &Sample::Num), c.nums);
    EXPECT_EQ(Column(samples, &Sample::Diff), c.diffs);
    EXPECT_EQ(Column(samples, &Sample::Score), c.scores);
    EXPECT_EQ(samples.back().Name, QStringLiteral("n%1").arg(c.numbers.size()));
  }
}

TEST(DeviationTableTest, NamesAreKeptAsTyped) {
  std::vector<Sample> samples;
  AddSample(samples, QStringLiteral(" 山田\t花子 "), u"1");
  AddSample(samples, QStringLiteral("   "), u"2");
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[0].Name, QStringLiteral(" 山田\t花子 "));
  EXPECT_EQ(samples[1].Name, QStringLiteral("   "));
}

TEST(DeviationTableTest, RefusesWhatLiesBeyondTheDoubleRangeAndChangesNothing) {
  struct Case {
    const char* what;
    QStringList before;
    QString number;
    Refusal refusal;
  };
  // clang-format off
  const Case cases[] = {
      {"a number too large", {"40", "60"}, "1e400", Refusal::NumberTooLarge},
      {"a negative number too large", {}, "-1e400", Refusal::NumberTooLarge},
      {"rounds beyond the largest double", {"1"}, "1.79769313486232E+308", Refusal::NumberTooLarge},
      {"a sum too large", {"1e308"}, "1e308", Refusal::SumTooLarge},
      {"a negative sum too large", {"-1.5e308"}, "-1e308", Refusal::SumTooLarge},
      {"differences whose squares overflow", {"1e308"}, "-1e308", Refusal::SpreadTooLarge},
      {"a variance just too large", {"0"}, "2.7e154", Refusal::SpreadTooLarge},
      {"a difference itself too large", {"-1e308"}, "1.7e308", Refusal::SpreadTooLarge},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Sample> samples;
    AddAll(samples, c.before);
    const std::vector<Sample> kept = samples;
    const Summary summary = AddSample(samples, QStringLiteral("x"), c.number);
    ASSERT_TRUE(summary.refusal);
    EXPECT_EQ(*summary.refusal, c.refusal);
    ASSERT_EQ(samples.size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(samples[i].Name, kept[i].Name);
      EXPECT_EQ(samples[i].Num, kept[i].Num);
      EXPECT_EQ(samples[i].Diff, kept[i].Diff);
      EXPECT_EQ(samples[i].Score, kept[i].Score);
    }
    EXPECT_FALSE(RefusalMessage(c.refusal).isEmpty());
  }
  // The largest spread that still fits is taken.
  std::vector<Sample> samples;
  AddAll(samples, {"0", "1e154"});
  EXPECT_EQ(TextFromNumber(samples[1].Score), QStringLiteral("60"));
}

// The refusal of a number too large names the bound the reading applies: that number is read (as
// the largest double), and one unit more in its last digit is refused.
TEST(DeviationTableTest, TheRefusalOfANumberTooLargeNamesTheTrueBound) {
  const QString message = RefusalMessage(Refusal::NumberTooLarge);
  const QRegularExpressionMatch match =
      QRegularExpression(
          QStringLiteral("^数値が大きすぎて扱えません。絶対値が (\\S+) 以下の数値を入力してください。\r\n"))
          .match(message);
  ASSERT_TRUE(match.hasMatch()) << message.toStdString();
  const QString bound = match.captured(1);
  EXPECT_EQ(rt::NumberFromText(bound), std::numeric_limits<double>::max()) << bound.toStdString();
  for (const QString& text : {bound, u'-' + bound}) {
    std::vector<Sample> samples;
    EXPECT_FALSE(AddSample(samples, QStringLiteral("甲"), text).refusal) << text.toStdString();
  }
  // The bound's mantissa with its last digit one higher ("1.79…58E+308" -> "1.79…59E+308").
  const qsizetype last = bound.indexOf(u'E') - 1;
  ASSERT_GE(last, 0);
  ASSERT_LT(bound[last], u'9');
  QString above = bound;
  above[last] = QChar(bound[last].unicode() + 1);
  std::vector<Sample> samples;
  EXPECT_EQ(AddSample(samples, QStringLiteral("甲"), above).refusal, Refusal::NumberTooLarge) << above.toStdString();
}

// Differences whose squares leave the double range although the standard deviation and the scores
// do not: the scores must come out as for any other pair.
TEST(DeviationTableTest, TinyAndHugeSpreadsScoreAsAnyOther) {
  struct Case {
    const char* what;
    QStringList numbers;
    double deviation;
    QStringList scores;
  };
  // clang-format off
  const Case cases[] = {
      {"squares below the smallest double", {"1e-320", "0"}, 5e-321, {"60", "40"}},
      {"squares in the subnormal range", {"1e-160", "-1e-160"}, 1e-160, {"60", "40"}},
      {"a few of the smallest doubles apart", {"0", "1e-322", "0", "1e-322"}, 5e-323, {"40", "60", "40", "60"}},
      {"tiny numbers, three of them", {"1e-200", "2e-200", "3e-200"}, 0.816496580927726e-200,
       {"37.7525512860841", "50", "62.2474487139159"}},
      {"squares beyond the largest double", {"0", "2e154"}, 1e154, {"40", "60"}},
      {"a variance just within range", {"-1.3e154", "1.3e154"}, 1.3e154, {"40", "60"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Sample> samples;
    const Summary summary = AddAll(samples, c.numbers);
    EXPECT_EQ(TextFromNumber(summary.statistics.StandardDeviation), TextFromNumber(c.deviation));
    EXPECT_EQ(Column(samples, &Sample::Score), c.scores);
  }
}

// Wherever the squares of the differences stay well within the double range, every figure is bit
// for bit what the plain two-pass formula gives, which users have seen until now.
TEST(DeviationTableTest, OrdinaryNumbersGiveThePlainFormulasFiguresExactly) {
  std::mt19937_64 random(20261220);
  std::uniform_int_distribution<int> count(1, 40);
  std::uniform_int_distribution<int> decade(-100, 100);
  std::uniform_int_distribution<int> kind(0, 3);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int system = 0; system < 3000; ++system) {
    const double scale = std::pow(10.0, decade(random));
    const double offset = kind(random) == 0 ? scale * 1e6 : 0;  // a large common offset now and then
    std::vector<double> numbers;
    for (int i = count(random); i > 0; --i) {
      switch (kind(random)) {
        case 0: numbers.push_back(std::round(unit(random) * 100)); break;        // marks out of 100
        case 1: numbers.push_back(std::round(unit(random) * 1e4) / 100); break;  // two decimals
        default: numbers.push_back(offset + scale * unit(random)); break;
      }
    }
    std::vector<Sample> samples;
    Summary summary;
    for (double number : numbers) summary = AddSample(samples, QStringLiteral("n"), QString::number(number, 'g', 17));
    ASSERT_FALSE(summary.refusal);

    const double n = static_cast<double>(samples.size());
    double sum = 0;
    for (const Sample& s : samples) sum += s.Num;
    const double mean = sum / n;
    double squares = 0;
    for (const Sample& s : samples) squares += (s.Num - mean) * (s.Num - mean);
    const double variance = squares / n;
    const double deviation = std::sqrt(variance);
    SCOPED_TRACE(testing::Message() << "system " << system << ", " << samples.size() << " samples, scale " << scale);
    ASSERT_EQ(summary.statistics.Mean, mean);
    ASSERT_EQ(summary.statistics.Variance, variance);
    ASSERT_EQ(summary.statistics.StandardDeviation, deviation);
    for (const Sample& s : samples) {
      ASSERT_EQ(s.Diff, s.Num - mean);
      ASSERT_EQ(s.Score, deviation == 0 ? 50 : 50 + (10 * (s.Num - mean)) / deviation);
    }
  }
}

// Whatever the user types, an accepted addition leaves only finite numbers in the table, and a
// refused one leaves the table as it was.
TEST(DeviationTableTest, NothingButFiniteNumbersOverRandomExtremes) {
  std::mt19937 random(20240501);
  std::uniform_int_distribution<int> exponent(-320, 310);
  std::uniform_int_distribution<int> digit(1, 9);
  std::bernoulli_distribution negative(0.5);
  std::vector<Sample> samples;
  int refused = 0;
  for (int step = 0; step < 400; ++step) {
    const QString text =
        QStringLiteral("%1%2e%3").arg(negative(random) ? "-" : "").arg(digit(random)).arg(exponent(random));
    const std::size_t before = samples.size();
    const Summary summary = AddSample(samples, QStringLiteral("n"), text);
    if (summary.refusal) {
      ++refused;
      EXPECT_EQ(samples.size(), before) << text.toStdString();
      continue;
    }
    ASSERT_EQ(samples.size(), before + 1);
    const Statistics& s = summary.statistics;
    ASSERT_TRUE(std::isfinite(s.Mean) && std::isfinite(s.Variance) && std::isfinite(s.StandardDeviation))
        << text.toStdString();
    for (const Sample& sample : samples) {
      ASSERT_TRUE(std::isfinite(sample.Num) && std::isfinite(sample.Diff) && std::isfinite(sample.Score))
          << text.toStdString();
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(samples.size(), 10u);
}

TEST(DeviationTableTest, LabelPrefixesAreNineColumnsWide) {
  EXPECT_EQ(CountText(1), QStringLiteral("標本数:  1"));
  EXPECT_EQ(MeanText(-2.5), QStringLiteral("平均値:  -2.5"));
  EXPECT_EQ(VarianceText(100), QStringLiteral("分散:    100"));
  EXPECT_EQ(StandardDeviationText(1e-5), QStringLiteral("標準偏差:1E-05"));
  EXPECT_EQ(CountText(10000), QStringLiteral("標本数:  10000"));
  // In columns, a full-width character counting two: every number starts in column 10.
  auto columns = [](const QString& text) {
    int n = 0;
    for (QChar c : text) n += c.unicode() < 0x0100 ? 1 : 2;
    return n;
  };
  for (const QString& text : {CountText(7), MeanText(7), VarianceText(7), StandardDeviationText(7)}) {
    EXPECT_EQ(columns(text.chopped(1)), 9) << text.toStdString();
  }
}

}  // namespace
}  // namespace deviation
