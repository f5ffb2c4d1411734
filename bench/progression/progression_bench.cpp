// Times one listing to a painted list and reads the process's peak memory, in a process of its
// own for each measurement so that one peak does not hide another:
//   progression_bench progression   Progression's window lists 2,147,483,647 terms
//   progression_bench widget        a QListWidget of the same size gets 1,000,000 items
// Prints "ms=... peak_mb=... before_mb=..." (before_mb: the peak with the window shown, empty).
#include "progression/form_main.h"
#include "runtime/forms/application.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>

#include <cstdio>
#include <cstring>

namespace {

// The process's peak resident memory so far, in MiB.
double PeakMiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  }
  return -1;
}

void Settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

int Report(qint64 nanoseconds, double before) {
  std::printf("ms=%.3f peak_mb=%.1f before_mb=%.1f\n", nanoseconds / 1e6, PeakMiB(), before);
  return 0;
}

int ListProgression() {
  progression::FormMain form;
  form.Show();
  Settle();
  form.txtFirst->SetText(QStringLiteral("-1073741824"));
  form.txtDistance->SetText(QStringLiteral("1"));
  form.txtMax->SetText(QStringLiteral("2147483647"));
  auto* list = static_cast<QAbstractScrollArea*>(form.lstProgression->Widget());
  const double before = PeakMiB();
  QElapsedTimer timer;
  timer.start();
  form.cmdCalcurate->Click();
  list->viewport()->repaint();
  const qint64 elapsed = timer.nsecsElapsed();
  if (form.lstProgression->ListCount() != 2147483647) return 1;
  return Report(elapsed, before);
}

int FillListWidget() {
  QListWidget list;
  list.setUniformItemSizes(true);
  list.resize(426, 334);  // Progression's list at the window's design size
  list.show();
  Settle();
  const double before = PeakMiB();
  QElapsedTimer timer;
  timer.start();
  QStringList items;
  items.reserve(1'000'000);
  for (int i = 0; i < 1'000'000; ++i) items << QString::number(-1073741824 + i);
  list.addItems(items);
  list.viewport()->repaint();
  const qint64 elapsed = timer.nsecsElapsed();
  if (list.count() != 1'000'000) return 1;
  return Report(elapsed, before);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || (std::strcmp(argv[1], "progression") != 0 && std::strcmp(argv[1], "widget") != 0)) {
    std::fprintf(stderr, "usage: progression_bench progression|widget\n");
    return 2;
  }
  const bool progression = std::strcmp(argv[1], "progression") == 0;
  rt::Application app(argc, argv, QStringLiteral("Progression"));
  return progression ? ListProgression() : FillListWidget();
}
