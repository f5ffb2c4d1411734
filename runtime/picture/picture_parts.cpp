// The part of a picture file that a box shows from its top left corner, read so that a huge
// picture is never decoded or held whole where the file can be cut, and many files side by side.
#include "runtime/picture/picture_parts.h"

#include "runtime/core/runtime_error.h"
#include "runtime/core/units.h"
#include "runtime/picture/picture_decode.h"
#include "runtime/picture/picture_rows.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
#include <semaphore>
#include <thread>

namespace rt {

namespace {

// Of the files LoadPictureParts reads side by side, how many may be decoded whole at once (or
// read with more than a little besides their image data).
constexpr std::ptrdiff_t kWholeDecodesAtOnce = 4;
constexpr qint64 kLittleBesideImageData = 1 << 20;

// The pixels a box of this many twips shows at most: a part pixel counts whole.
int PixelsShown(double twips) {
  const double pixels = std::ceil(twips / kTwipsPerPixel);
  return pixels >= 1 ? static_cast<int>(std::min(pixels, 1e9)) : 0;  // NaN too gives 0
}

// What the reader makes of the file or device it was given.
QImage Decoded(QImageReader& reader) {
  reader.setDecideFormatFromContent(true);
  QImage image = reader.read();
  if (image.isNull()) throw RuntimeError(kErrInvalidPicture);
  return image;
}

// The top left `kept` part of the image, with what says how its pixels show (palette, colour
// space, resolution) but without the texts of the file (PNG text chunks, JPEG comments), which
// QImage::copy keeps: a picture of a few pixels may carry megabytes of them, and a tile holds its
// pixels for as long as it is shown.
QImage PixelsOnly(const QImage& image, QRect kept) {
  if (kept == image.rect() && image.textKeys().isEmpty()) return image;
  QImage pixels(kept.size(), image.format());
  if (pixels.isNull()) return {};
  // The part starts at the top left corner: each of its rows is the start of the image's row.
  const auto rowBytes = static_cast<std::size_t>(pixels.bytesPerLine());
  for (int y = 0; y < pixels.height(); ++y) std::memcpy(pixels.scanLine(y), image.constScanLine(y), rowBytes);
  pixels.setColorTable(image.colorTable());
  pixels.setColorSpace(image.colorSpace());
  pixels.setDotsPerMeterX(image.dotsPerMeterX());
  pixels.setDotsPerMeterY(image.dotsPerMeterY());
  pixels.setOffset(image.offset());
  pixels.setDevicePixelRatio(image.devicePixelRatio());
  return pixels;
}

// While it lives, one of the places for decodes that hold a whole picture (or a JPEG's
// coefficients), where LoadPictureParts limits them; of the files read side by side, only so many
// take that much memory at once.
class WholeDecodePlace {
 public:
  explicit WholeDecodePlace(std::counting_semaphore<>* places) : places_(places) {
    if (places_ != nullptr) places_->acquire();
  }
  ~WholeDecodePlace() {
    if (places_ != nullptr) places_->release();
  }
  WholeDecodePlace(const WholeDecodePlace&) = delete;
  WholeDecodePlace& operator=(const WholeDecodePlace&) = delete;

 private:
  std::counting_semaphore<>* places_;
};

// LoadPicturePart, its whole decodes each taking one of `places` first where it is given.
Picture PartOfFile(const QString& path, double width, double height, std::counting_semaphore<>* places) {
  if (!QFileInfo(path).isFile()) throw RuntimeError(kErrFileNotFound);
  const QRect shown(0, 0, PixelsShown(width), PixelsShown(height));
  // Before the image, so that the place is given back only once the image is freed.
  std::optional<WholeDecodePlace> place;
  QImage image;
  QFile file(path);
  QByteArray format;
  QSize size;
  QImage::Format decoded = QImage::Format_Invalid;
  bool transformed = false;
  if (file.open(QIODevice::ReadOnly)) {
    // libpng holds every text and colour profile it reads, in Qt's header reader too, and they
    // may take far more than a tile's rows.
    if (PngBytesBesideImageData(file) > kLittleBesideImageData) place.emplace(places);
    // Only the header, and its reader gone before the picture is read.
    QImageReader header(&file);
    header.setDecideFormatFromContent(true);
    format = header.format();
    size = HeaderSize(header);
    decoded = header.imageFormat();
    transformed = header.autoTransform();
  }
  // A picture the whole decoder would not make room for is refused before anything is read.
  if (size.isValid() && !WithinAllocationLimit(size, decoded)) throw RuntimeError(kErrInvalidPicture);
  const bool larger = size.isValid() && !shown.isEmpty() && !shown.contains(QRect(QPoint(0, 0), size));
  PicturePart part;
  if (larger && (format == "png" || format == "bmp") && file.seek(0)) {
    part = PartOfPicture(file, shown.size());
  }
  if (part.kind == PicturePart::kRefused) throw RuntimeError(kErrInvalidPicture);
  if (part.kind == PicturePart::kPart) {
    QBuffer buffer(&part.file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    image = Decoded(reader);
  } else if (larger && format == "jpeg" && !transformed) {
    // The decoder stops at a clip's last row, so the rest of the file is first read at an eighth
    // of its size, which decodes every block's coefficients (and so meets every fault the whole
    // decode meets) but makes only an eighth of the pixels in each direction.
    file.close();
    if (!place) place.emplace(places);
    {
      QImageReader check(path);
      check.setScaledSize(QSize(std::max(1, size.width() / 8), std::max(1, size.height() / 8)));
      Decoded(check);
    }
    QImageReader reader(path);
    reader.setClipRect(shown.intersected(QRect(QPoint(0, 0), size)));
    image = Decoded(reader);
  } else {
    file.close();
    if (!place) place.emplace(places);
    QImageReader reader(path);
    image = WholeImage(reader);
  }
  // The part's decoder made an image of the same kind as the whole one would be: the whole
  // picture gets room for its size in that format, or none.
  if (size.isValid() && !WithinAllocationLimit(size, image.format())) throw RuntimeError(kErrInvalidPicture);
  return Picture(PixelsOnly(image, shown.intersected(image.rect())));
}

}  // namespace

Picture LoadPicturePart(const QString& path, double width, double height) {
  return PartOfFile(path, width, height, nullptr);
}

std::vector<LoadedPicture> LoadPictureParts(const QStringList& paths, double width, double height) {
  std::vector<LoadedPicture> loaded(static_cast<std::size_t>(paths.size()));
  std::counting_semaphore<> places(kWholeDecodesAtOnce);
  std::atomic<qsizetype> next{0};
  const auto loadInTurn = [&] {
    for (qsizetype i = next++; i < paths.size(); i = next++) {
      LoadedPicture& one = loaded[static_cast<std::size_t>(i)];
      try {
        one.picture = PartOfFile(paths[i], width, height, &places);
      } catch (...) {
        one.failure = std::current_exception();
      }
    }
  };
  // A PNG read by rows or a BMP read for its tile's rows holds little: one thread a processor.
  const qsizetype threads = std::min<qsizetype>(std::max(std::thread::hardware_concurrency(), 1u), paths.size());
  {
    std::vector<std::jthread> helpers;
    for (qsizetype t = 1; t < threads; ++t) helpers.emplace_back(loadInTurn);
    loadInTurn();
  }  // every helper has ended here
  return loaded;
}

}  // namespace rt
