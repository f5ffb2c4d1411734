// A bare Qt program with Vornick's 200 ms timer and nothing else: the baseline of its idle cost.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Vornick idle baseline"));
  window.resize(312, 206);
  window.showMinimized();
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [] {});
  timer.start(200);
  return app.exec();
}
