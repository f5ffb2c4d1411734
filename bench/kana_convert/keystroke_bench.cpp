// One keystroke in Tamuzel's automatic mode, from the key in the left pane to the right pane
// rewritten, with large texts in both panes (offscreen).
#include "kana_convert/tamuzel/form_main.h"
#include "runtime/forms/application.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTest>

namespace {

// count characters of kana and kanji in lines of 80 characters, CR LF between them.
QString Lines(qsizetype count) {
  const QString pattern = QStringLiteral("きょうはいい天気ですね。カタカナもまぜてABC123、");
  QString text;
  text.reserve(count + count / 40);
  qsizetype column = 0;
  for (qsizetype i = 0; text.size() < count; ++i) {
    if (column == 80) {
      text += QStringLiteral("\r\n");
      column = 0;
      continue;
    }
    text += pattern[i % pattern.size()];
    ++column;
  }
  text.truncate(count);
  return text;
}

void BM_AutomaticModeKeystroke(benchmark::State& state) {
  tamuzel::FormMain form;
  form.Show();
  form.txtJapanese->SetText(Lines(state.range(0)));
  form.mnuTransR->Click();
  form.mnuTransAuto->Click();
  form.txtJapanese->SetFocus();
  QWidget* pane = form.txtJapanese->Widget();
  QApplication::processEvents();
  bool type = true;
  for (auto _ : state) {
    // Alternately type a kana and take it back, so the texts keep their size.
    if (type)
      QTest::sendKeyEvent(QTest::Click, pane, Qt::Key_unknown, QStringLiteral("か"), Qt::NoModifier);
    else
      QTest::keyClick(pane, Qt::Key_Backspace);
    type = !type;
  }
  if (form.txtTamuzel->Text().size() < state.range(0)) state.SkipWithError("the right pane was not rewritten");
  state.SetLabel(std::to_string(state.range(0)) + " characters in each pane");
}
BENCHMARK(BM_AutomaticModeKeystroke)->Arg(100 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);

// The baseline: what rewriting the other pane whole would cost on every keystroke, a bare
// QPlainTextEdit given the same amount of text again (alternating two texts so each is new).
void BM_BaselineSetPlainText(benchmark::State& state) {
  QPlainTextEdit pane;
  pane.resize(300, 200);
  pane.show();
  const QString first = Lines(state.range(0));
  const QString second = QStringLiteral("か") + first.mid(1);
  bool which = false;
  for (auto _ : state) {
    pane.setPlainText(which ? first : second);
    which = !which;
  }
}
BENCHMARK(BM_BaselineSetPlainText)->Arg(100 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  rt::InstallJapaneseFonts();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
