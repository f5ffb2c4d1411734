// Speed of the kana table translation on mixed Japanese text, against searching the table for each character.
#include "kana_convert/kana_tables.h"
#include "kana_convert/translate.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <cstdint>
#include <map>
#include <random>

namespace {

using kana::PlainKanaTable;
using kana::TamuzelTable;

// Mixed text, the same on every run: about 40% hiragana, 15% katakana (with ー), 25% kanji, 15% ASCII
// and 5% Japanese punctuation, with a line break after 70 to 90 characters.
const QString& MixedText(qsizetype size) {
  static std::map<qsizetype, QString> texts;
  QString& text = texts[size];
  if (text.size() == size) {
    return text;
  }
  std::mt19937 random(12345);
  const auto between = [&](char16_t low, char16_t high) { return char16_t(low + random() % (high - low + 1)); };
  const char16_t punctuation[] = u"、。「」・！？";
  text = QString(size, Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  qsizetype nextBreak = 80;
  for (qsizetype i = 0; i < size; ++i) {
    if (i == nextBreak) {
      out[i] = u'\n';
      nextBreak = i + 70 + random() % 21;
      continue;
    }
    const std::uint32_t roll = random() % 100;
    if (roll < 40) {
      out[i] = between(0x3041, 0x3093);
    } else if (roll < 55) {
      out[i] = random() % 10 ? between(0x30A1, 0x30F3) : u'ー';
    } else if (roll < 80) {
      out[i] = between(0x4E00, 0x9FFF);
    } else if (roll < 95) {
      out[i] = between(0x20, 0x7E);
    } else {
      out[i] = punctuation[random() % 7];
    }
  }
  return text;
}

// The translation by definition: search the table from its start for each character.
QString ReferenceScan(QStringView text, QStringView source, QStringView target) {
  QString result(text.size(), Qt::Uninitialized);
  QChar* out = result.data();
  for (qsizetype i = 0; i < text.size(); ++i) {
    QChar c = text[i];
    for (qsizetype j = 0; j < source.size(); ++j) {
      if (source[j] == c) {
        c = target[j];
        break;
      }
    }
    out[i] = c;
  }
  return result;
}

constexpr qsizetype kMi = qsizetype(1) << 20;

void BM_TranslateByTable(benchmark::State& state) {
  const QString& text = MixedText(state.range(0));
  // One untimed pass first: a process's first 200 MiB result costs several times the later ones
  // (the kernel's first huge pages), and a single timed iteration (--benchmark_repetitions=1 on a
  // slow machine) would report that pass alone.
  benchmark::DoNotOptimize(kana::TranslateByTable(text, PlainKanaTable, TamuzelTable));
  for (auto _ : state) {
    benchmark::DoNotOptimize(kana::TranslateByTable(text, PlainKanaTable, TamuzelTable));
  }
  state.SetItemsProcessed(state.iterations() * text.size());
}
// 80 characters is one line: what a call costs besides the characters (finding the cached table pair).
// At 100 Mi characters the fresh 200 MiB result dominates: allocating it and only copying the text into it
// takes about as long as translating.
BENCHMARK(BM_TranslateByTable)->Arg(80)->Arg(kMi)->Arg(100 * kMi)->Unit(benchmark::kMillisecond);

void BM_ReferenceScan(benchmark::State& state) {
  const QString& text = MixedText(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReferenceScan(text, PlainKanaTable, TamuzelTable));
  }
  state.SetItemsProcessed(state.iterations() * text.size());
}
// The search takes some seconds for 100 Mi characters, so that size runs once.
BENCHMARK(BM_ReferenceScan)->Arg(80)->Arg(kMi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceScan)->Arg(100 * kMi)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
