// The baseline of the start-up figures: a bare Qt Widgets program that shows an empty main window.
//   startup_bare_window [--minimized]     (--minimized: shown minimized, as Vornick starts)
#include <QApplication>
#include <QMainWindow>

#include <cstring>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("bare Qt window"));
  window.resize(400, 300);
  if (argc > 1 && std::strcmp(argv[1], "--minimized") == 0)
    window.showMinimized();
  else
    window.show();
  return app.exec();
}
