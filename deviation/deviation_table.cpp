// The statistics of the deviation score table: the mean, then the spread around it in a unit that
// keeps its squares within the double range.
#include "deviation/deviation_table.h"

#include "runtime/core/numbers.h"
#include "runtime/core/runtime_error.h"

#include <algorithm>
#include <cmath>

namespace deviation {

namespace {

// The squares of differences below about 1e-154 underflow and those above about 1e154 overflow,
// although the standard deviation itself is representable far beyond both: 1e-160 and -1e-160
// would score 60.00006 and 39.99994, 1e-320 and 0 both 50. So the differences are measured in a
// unit of 2^exponent near the largest of them before they are squared. Scaling by a power of two
// is exact, so wherever the plain squares stay within the double range every result is bit for bit
// what they give; beyond it the results are right wherever they are representable at all.
struct Spread {
  int exponent = 0;            // the unit is 2^exponent
  double scaledDeviation = 0;  // the standard deviation in that unit
};

Summary SummarizeSpread(std::span<const Sample> samples, Spread& spread) {
  Summary summary;
  Statistics& s = summary.statistics;
  s.Count = samples.size();
  if (samples.empty()) return summary;
  const double count = static_cast<double>(samples.size());

  double sum = 0;
  for (const Sample& sample : samples) sum += sample.Num;
  s.Mean = sum / count;
  if (!std::isfinite(s.Mean)) {
    summary.refusal = Refusal::SumTooLarge;
    return summary;
  }

  double largest = 0;
  for (const Sample& sample : samples) largest = std::max(largest, std::abs(sample.Num - s.Mean));
  if (!std::isfinite(largest)) {  // a difference itself beyond the double range
    summary.refusal = Refusal::SpreadTooLarge;
    return summary;
  }
  if (largest > 0) std::frexp(largest, &spread.exponent);  // largest = f * 2^exponent, 0.5 <= f < 1

  double squares = 0;
  for (const Sample& sample : samples) {
    const double diff = std::ldexp(sample.Num - s.Mean, -spread.exponent);
    squares += diff * diff;
  }
  const double scaledVariance = squares / count;
  s.Variance = std::ldexp(scaledVariance, 2 * spread.exponent);
  if (!std::isfinite(s.Variance)) {
    summary.refusal = Refusal::SpreadTooLarge;
    return summary;
  }
  spread.scaledDeviation = std::sqrt(scaledVariance);
  s.StandardDeviation = std::ldexp(spread.scaledDeviation, spread.exponent);
  return summary;
}

}  // namespace

Summary Summarize(std::span<const Sample> samples) {
  Spread spread;
  return SummarizeSpread(samples, spread);
}

Summary AddSample(std::vector<Sample>& samples, const QString& name, QStringView numberText) {
  double num = 0;
  try {
    num = rt::NumberFromText(numberText);
  } catch (const rt::RuntimeError&) {  // beyond the double range
    return {.refusal = Refusal::NumberTooLarge};
  }
  samples.push_back({.Name = name, .Num = num});
  Spread spread;
  const Summary summary = SummarizeSpread(samples, spread);
  if (summary.refusal) {
    samples.pop_back();
    return summary;
  }
  // A finite variance bounds every |Diff| by sqrt(count) standard deviations, so no score
  // overflows. The scores are worked out in the unit of the spread, so that differences and a
  // standard deviation near the smallest doubles keep their digits; a standard deviation that is
  // too small to be represented at all shows as 0 and scores everyone 50.
  const bool flat = summary.statistics.StandardDeviation == 0;
  for (Sample& sample : samples) {
    sample.Diff = sample.Num - summary.statistics.Mean;
    const double diff = std::ldexp(sample.Diff, -spread.exponent);
    sample.Score = flat ? 50 : 50 + (10 * diff) / spread.scaledDeviation;
  }
  return summary;
}

QString CountText(std::size_t count) { return QStringLiteral("標本数:  ") + QString::number(count); }
QString MeanText(double mean) { return QStringLiteral("平均値:  ") + rt::TextFromNumber(mean); }
QString VarianceText(double variance) { return QStringLiteral("分散:    ") + rt::TextFromNumber(variance); }
QString StandardDeviationText(double standardDeviation) {
  return QStringLiteral("標準偏差:") + rt::TextFromNumber(standardDeviation);
}

QString RefusalMessage(Refusal refusal) {
  switch (refusal) {
    case Refusal::NumberTooLarge:
      // NumberFromText refuses a number only when it rounds beyond the largest double: the bound
      // is that double, 1.7976931348623157E+308, and halfway to the next power of two above it.
      // 1.7976931348623158E+308 is the largest 17-digit number still read, 1.7976931348623159E+308
      // the first refused, so the message names the former.
      return QStringLiteral(
          "数値が大きすぎて扱えません。絶対値が 1.7976931348623158E+308 以下の数値を入力してください。\r\n"
          "この標本は追加しませんでした。");
    case Refusal::SumTooLarge:
      return QStringLiteral("数値の合計が大きすぎて、平均値を計算できません。\r\nこの標本は追加しませんでした。");
    case Refusal::SpreadTooLarge:
      return QStringLiteral("数値どうしの差が大きすぎて、分散を計算できません。\r\nこの標本は追加しませんでした。");
  }
  return {};
}

}  // namespace deviation
