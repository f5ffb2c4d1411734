// The statistics of the deviation score table, two passes over the numbers.
#include "deviation_table.h"

#include "numbers.h"
#include "runtime_error.h"

#include <cmath>

namespace deviation {

Summary Summarize(std::span<const Sample> samples) {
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

  double squares = 0;
  for (const Sample& sample : samples) {
    const double diff = sample.Num - s.Mean;
    squares += diff * diff;
  }
  s.Variance = squares / count;
  if (!std::isfinite(s.Variance)) {
    summary.refusal = Refusal::SpreadTooLarge;
    return summary;
  }
  s.StandardDeviation = std::sqrt(s.Variance);
  return summary;
}

Summary AddSample(std::vector<Sample>& samples, const QString& name, QStringView numberText) {
  double num = 0;
  try {
    num = rt::NumberFromText(numberText);
  } catch (const rt::RuntimeError&) {  // beyond the double range
    return {.refusal = Refusal::NumberTooLarge};
  }
  samples.push_back({.Name = name, .Num = num});
  const Summary summary = Summarize(samples);
  if (summary.refusal) {
    samples.pop_back();
    return summary;
  }
  // A finite variance bounds every |Diff| by sqrt(count) standard deviations, so no score
  // overflows; a variance that underflows to 0 scores everyone 50.
  const double deviation = summary.statistics.StandardDeviation;
  for (Sample& sample : samples) {
    sample.Diff = sample.Num - summary.statistics.Mean;
    sample.Score = deviation == 0 ? 50 : 50 + (10 * sample.Diff) / deviation;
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
      return QStringLiteral(
          "数値が大きすぎて扱えません。絶対値が 1.7E+308 以下の数値を入力してください。\r\n"
          "この標本は追加しませんでした。");
    case Refusal::SumTooLarge:
      return QStringLiteral("数値の合計が大きすぎて、平均値を計算できません。\r\nこの標本は追加しませんでした。");
    case Refusal::SpreadTooLarge:
      return QStringLiteral("数値どうしの差が大きすぎて、分散を計算できません。\r\nこの標本は追加しませんでした。");
  }
  return {};
}

}  // namespace deviation
