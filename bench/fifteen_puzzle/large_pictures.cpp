// Writes fifteen large pictures 1.bmp to 15.bmp for Slidora's start benchmark: a flat colour
// with lines and a disc, in the given format, so that they are quick to write and small on disk
// (fifteen PNGs of 5700 x 5700 pixels take about 5 MB).
//   slidora_large_pictures FOLDER SIDE FORMAT        e.g. slidora_large_pictures /tmp/p 5700 PNG
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: slidora_large_pictures FOLDER SIDE FORMAT\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  const int side = std::atoi(argv[2]);
  for (int i = 0; i < 15; ++i) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i * 24, 120, 230));
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 9));
    for (int k = 0; k < 40; ++k) painter.drawLine(0, k * side / 40, side, side - k * side / 40 + i);
    painter.setBrush(QColor::fromHsv((i * 24 + 180) % 360, 200, 200));
    painter.drawEllipse(side / 4, side / 4, side / 2, side / 2);
    painter.end();
    const QString path = QStringLiteral("%1/%2.bmp").arg(QString::fromLocal8Bit(argv[1])).arg(i + 1);
    const bool jpeg = QString::fromLatin1(argv[3]).compare(QStringLiteral("JPEG"), Qt::CaseInsensitive) == 0;
    if (!image.save(path, argv[3], jpeg ? 90 : -1)) {
      std::fprintf(stderr, "slidora_large_pictures: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
