// The terms of an arithmetic progression of 32-bit whole numbers, checked before they are listed.
#include "progression/progression.h"

#include "runtime/core/numbers.h"
#include "runtime/core/runtime_error.h"

#include <limits>

namespace progression {

namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();

bool Fits(std::int64_t value) { return value >= kMin && value <= kMax; }

// The first term, counted from 0, that leaves the 32-bit range when the progression runs on for
// ever; only asked of a progression that does leave it, so the difference is not 0.
std::int64_t FirstIndexOutOfRange(std::int64_t first, std::int64_t distance) {
  if (distance > 0) return (kMax - first) / distance + 1;
  return (first - kMin) / -distance + 1;
}

}  // namespace

std::optional<std::int32_t> BoxValue(QStringView text) {
  try {
    return rt::RoundToInteger<std::int32_t>(rt::IntegerPart(rt::NumberFromText(text)));
  } catch (const rt::RuntimeError&) {
    return std::nullopt;  // beyond a double, or beyond 32 bits
  }
}

Reading ReadProgression(QStringView first, QStringView distance, QStringView max) {
  const std::optional<std::int32_t> a = BoxValue(first);
  if (!a) return BoxOutOfRange{Box::First};
  const std::optional<std::int32_t> d = BoxValue(distance);
  if (!d) return BoxOutOfRange{Box::Distance};
  const std::optional<std::int32_t> n = BoxValue(max);
  if (!n) return BoxOutOfRange{Box::Max};
  const Progression p{*a, *d, *n > 0 ? *n : 0};
  if (p.count == 0) return p;
  // The terms run one way, so the last one is the furthest out. In 64 bits even the furthest
  // term of the widest progression, about 2^62, is exact.
  const std::int64_t last = std::int64_t{p.first} + std::int64_t{p.count - 1} * p.distance;
  if (Fits(last)) return p;
  const std::int64_t index = FirstIndexOutOfRange(p.first, p.distance);
  return TermOutOfRange{index + 1, p.first + index * p.distance};
}

std::int32_t TermAt(const Progression& p, int index) {
  return static_cast<std::int32_t>(std::int64_t{p.first} + std::int64_t{index} * p.distance);
}

QString TermText(const Progression& p, int index) { return QString::number(TermAt(p, index)); }

QString BoxCaption(Box box) {
  switch (box) {
    case Box::First: return QStringLiteral("初項");
    case Box::Distance: return QStringLiteral("公差");
    case Box::Max: break;
  }
  return QStringLiteral("項数");
}

QString RefusalMessage(const Refusal& refusal) {
  if (const auto* box = std::get_if<BoxOutOfRange>(&refusal)) {
    return QStringLiteral(
               "%1の値が大きすぎるか小さすぎます。\r\n"
               "%1には-2147483648から2147483647までの数を入力してください。")
        .arg(BoxCaption(box->box));
  }
  const auto& term = std::get<TermOutOfRange>(refusal);
  return QStringLiteral(
             "第%1項が%2となり、-2147483648から2147483647までの範囲を超えるため、数列を表示できません。\r\n"
             "項数を%3以下にするか、初項か公差を変えてください。")
      .arg(term.term)
      .arg(term.value)
      .arg(term.term - 1);
}

}  // namespace progression
