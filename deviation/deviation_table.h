// The statistics of the deviation score table: mean, population variance, standard deviation and
// each sample's difference from the mean and deviation score (QtCore only).
#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace deviation {

// One named number. Diff and Score belong to the whole table and are rewritten after every addition.
struct Sample {
  QString Name;
  double Num = 0;
  double Diff = 0;   // Num minus the mean of all samples
  double Score = 0;  // the deviation score (偏差値)
};

struct Statistics {
  std::size_t Count = 0;
  double Mean = 0;
  double Variance = 0;  // divided by the count, not by the count less one
  double StandardDeviation = 0;
};

// Why an addition is refused. Nothing on the screen may read "inf" or "nan", so a number or a
// result beyond the range of a double is never taken in.
enum class Refusal {
  NumberTooLarge,  // the typed number itself
  SumTooLarge,     // the sum of the numbers, and so their mean
  SpreadTooLarge,  // the sum of the squared differences from the mean, and so the variance
};

// Statistics, or why there are none.
struct Summary {
  Statistics statistics;  // meaningful only without a refusal
  std::optional<Refusal> refusal;
};

// The statistics of the samples' numbers: the mean first, then the squared differences from it,
// which stay right when the numbers share a large offset (the one-pass formula loses them there,
// even below zero). The differences are squared in a unit of a power of two near the largest of
// them, so that neither tiny nor huge differences underflow or overflow on the way: the standard
// deviation is right wherever it is representable. Sums run in the samples' order from 0.
//   Summarize({40, 60}): mean 50, variance 100, standard deviation 10
//   Summarize({1e-160, -1e-160}): standard deviation 1e-160 (the variance, 1e-320, keeps few digits)
//   Summarize({1e308, -1e308}): refused, SpreadTooLarge
// An empty span gives count 0 and zeros.
Summary Summarize(std::span<const Sample> samples);

// Appends the sample named `name` with the number `numberText` begins with (as the shared
// NumberFromText reads it: "12点" is 12, "1e3" 1000, "abc" 0), then rewrites every sample's Diff
// and Score: Score = 50 + 10 × Diff / standard deviation, and 50 for all when the standard
// deviation is 0. Returns the new statistics; when refused, `samples` is left exactly as it was.
//   AddSample(samples, "甲", u"40");  AddSample(samples, "乙", u"60");
//   // samples[0].Diff == -10, samples[0].Score == 40, samples[1].Score == 60
Summary AddSample(std::vector<Sample>& samples, const QString& name, QStringView numberText);

// The texts of the four statistics labels. Each prefix is nine half-width columns wide (a
// full-width character counting two), so in a fixed-pitch font the numbers begin in one column.
//   CountText(3) == "標本数:  3";  VarianceText(0.5) == "分散:    0.5"
QString CountText(std::size_t count);
QString MeanText(double mean);
QString VarianceText(double variance);
QString StandardDeviationText(double standardDeviation);

// What the user is told when an addition is refused.
QString RefusalMessage(Refusal refusal);

}  // namespace deviation
