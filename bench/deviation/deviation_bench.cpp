// One addition in Deviation's window at 10,000 samples, from the click on 追加 to the window
// painted with every difference and score rewritten, beside the same rewrite in a QTableWidget
// and beside the statistics and number texts alone (offscreen).
#include "deviation/form_main.h"
#include "runtime/core/numbers.h"
#include "runtime/forms/application.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QTableWidget>

#include <memory>

namespace {

double NumberOf(int i) { return 30 + (i * 7919 % 4001) / 100.0; }

// A window holding samples - 1 samples, shown and painted, as after that many additions. The
// samples go in directly: adding them one by one would take minutes.
std::unique_ptr<deviation::FormMain> WindowWith(int samples) {
  auto form = std::make_unique<deviation::FormMain>();
  form->Show();
  rt::Grid* grd = form->grd;
  grd->SetRows(samples);
  for (int i = 1; i < samples; ++i) {
    const QString name = QStringLiteral("生徒%1").arg(i);
    const double num = NumberOf(i);
    form->Samples.push_back({.Name = name, .Num = num});
    grd->SetRow(i);
    grd->SetCol(0);
    grd->SetText(name);
    grd->SetCol(1);
    grd->SetText(rt::TextFromNumber(num));
  }
  QApplication::processEvents();
  form->Window()->repaint();
  return form;
}

void BM_Addition(benchmark::State& state) {
  const int samples = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto form = WindowWith(samples);
    form->txtName->SetText(QStringLiteral("新入生"));
    form->txtNum->SetText(QStringLiteral("61.5"));
    state.ResumeTiming();

    form->cmdAdd->Click();
    QApplication::processEvents();  // the grid's view catches up
    form->Window()->repaint();

    state.PauseTiming();
    if (static_cast<int>(form->Samples.size()) != samples || form->grd->Rows() != samples + 1) {
      state.SkipWithError("the sample was not added");
    }
    form.reset();
    state.ResumeTiming();
  }
  state.SetLabel(std::to_string(samples) + " samples");
}
BENCHMARK(BM_Addition)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

// The baseline: the columns of differences and scores rewritten in a QTableWidget of the same
// size and font, then painted.
void BM_BaselineTableWidget(benchmark::State& state) {
  const int samples = static_cast<int>(state.range(0));
  QTableWidget table(samples + 1, 4);
  table.setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));
  table.resize(385, 321);
  table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table.verticalHeader()->setDefaultSectionSize(16);
  for (int row = 1; row <= samples; ++row) {
    for (int col = 0; col < 4; ++col) table.setItem(row, col, new QTableWidgetItem(QString::number(row)));
  }
  table.show();
  QApplication::processEvents();
  bool odd = false;
  for (auto _ : state) {
    odd = !odd;
    for (int row = 1; row <= samples; ++row) {
      table.item(row, 2)->setText(rt::TextFromNumber(NumberOf(row) - (odd ? 50.25 : 50.5)));
      table.item(row, 3)->setText(rt::TextFromNumber(odd ? 47.125 + row : 47.25 + row));
    }
    QApplication::processEvents();
    table.repaint();
  }
  state.SetLabel(std::to_string(samples) + " rows");
}
BENCHMARK(BM_BaselineTableWidget)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The least any addition costs: the statistics and the 20,000 number texts, with no window.
void BM_StatisticsAndTexts(benchmark::State& state) {
  const int samples = static_cast<int>(state.range(0));
  std::vector<deviation::Sample> base;
  for (int i = 1; i < samples; ++i) base.push_back({.Name = QStringLiteral("生徒%1").arg(i), .Num = NumberOf(i)});
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<deviation::Sample> table = base;
    state.ResumeTiming();
    deviation::AddSample(table, QStringLiteral("新入生"), u"61.5");
    qsizetype length = 0;
    for (const deviation::Sample& s : table) {
      length += rt::TextFromNumber(s.Diff).size() + rt::TextFromNumber(s.Score).size();
    }
    benchmark::DoNotOptimize(length);
  }
}
BENCHMARK(BM_StatisticsAndTexts)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  rt::Application app(argc, argv, QStringLiteral("Deviation"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
