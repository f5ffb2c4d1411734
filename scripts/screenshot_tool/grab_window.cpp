// Saves windows of the X screen as one PNG, for the README's pictures of the programs.
//   grab_window OUTPUT.png X Y WIDTH HEIGHT TITLE [X Y WIDTH HEIGHT TITLE]...
// The first rectangle is the picture: a program's window. Each further one is a window standing
// over it, such as the program's message box, drawn at its place. The private X server runs no
// window manager and so draws no frames; each window gets a plain title bar with its TITLE and a
// thin border, because some programs say what they are doing in their title, and because a
// message box without a frame would melt into the window behind it.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <vector>

namespace {

constexpr int kBarHeight = 22;
constexpr int kBorder = 1;

struct Window {
  QRect rect;  // in the root window's coordinates
  QString title;
};

bool ReadInt(const char* text, int& value) {
  bool ok = false;
  value = QString::fromLocal8Bit(text).toInt(&ok);
  return ok;
}

// The window's pixels with its title bar above them and its border around both.
QImage Framed(const QImage& picture, const QString& title) {
  QImage framed(picture.width() + 2 * kBorder, picture.height() + kBarHeight + kBorder, QImage::Format_RGB32);
  framed.fill(QColor(0x2f, 0x4f, 0x7f));
  QPainter painter(&framed);
  painter.drawImage(kBorder, kBarHeight, picture);
  QFont font(QStringLiteral("IPAPGothic"));
  font.setPixelSize(13);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(8, 0, framed.width() - 16, kBarHeight), Qt::AlignVCenter | Qt::AlignLeft, title);
  return framed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7 || (argc - 2) % 5 != 0) {
    std::fprintf(stderr, "usage: %s OUTPUT.png X Y WIDTH HEIGHT TITLE [X Y WIDTH HEIGHT TITLE]...\n", argv[0]);
    return 2;
  }
  std::vector<Window> windows;
  for (int i = 2; i < argc; i += 5) {
    int x = 0, y = 0, width = 0, height = 0;
    if (!ReadInt(argv[i], x) || !ReadInt(argv[i + 1], y) || !ReadInt(argv[i + 2], width) ||
        !ReadInt(argv[i + 3], height) || width <= 0 || height <= 0) {
      std::fprintf(stderr, "%s: not a rectangle: %s %s %s %s\n", argv[0], argv[i], argv[i + 1], argv[i + 2],
                   argv[i + 3]);
      return 2;
    }
    windows.push_back({QRect(x, y, width, height), QString::fromUtf8(argv[i + 4])});
  }

  QGuiApplication app(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) {
    std::fprintf(stderr, "%s: no screen\n", argv[0]);
    return 1;
  }
  QImage result;
  QPainter painter;
  for (const Window& window : windows) {
    // Window 0 is the root window: what the screen shows there, whichever window that is.
    const QRect& r = window.rect;
    const QImage picture = screen->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
    if (picture.isNull()) {
      std::fprintf(stderr, "%s: the screen could not be read\n", argv[0]);
      return 1;
    }
    const QImage framed = Framed(picture.convertToFormat(QImage::Format_RGB32), window.title);
    if (result.isNull()) {
      result = framed;
      painter.begin(&result);
    } else {
      // Its pixels land on the same pixels of the screen as in the first window's picture;
      // its bar and border cover some of that window, as a window manager's frame would.
      painter.drawImage(r.topLeft() - windows.front().rect.topLeft(), framed);
    }
  }
  painter.end();
  if (!result.save(QString::fromLocal8Bit(argv[1]), "PNG", 9)) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
