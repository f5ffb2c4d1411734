// The system clipboard over QClipboard: the bitmap test from the offered formats alone, the
// picture, clearing, and a count of the changes Qt reports.
#include "runtime/forms/clipboard.h"

#include "runtime/platform/platform.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QPointer>
#include <QSet>

#include <optional>

namespace rt {

namespace {

// Under X11 Qt asks the clipboard's owner for its formats and, when no answer comes, gives up
// after five seconds with an empty list, the same list an empty clipboard gives at once. An
// empty list that took this long means the owner never answered.
constexpr qint64 kUnansweredAfterMs = 1000;

// Under X11 every look costs two round trips to the server, and Qt hears of every change of the
// clipboard's owner anyway: an answer of "no bitmap" holds until the clipboard changes. It is
// renewed every few seconds all the same, for a server that does not report changes.
constexpr qint64 kRecheckAfterMs = 2000;

QClipboard* SystemClipboard() { return QGuiApplication::clipboard(); }

// Every format a picture can be read from here, Qt's own in-process image included.
const QSet<QString>& PictureFormats() {
  static const QSet<QString> formats = [] {
    QSet<QString> set{QStringLiteral("application/x-qt-image")};
    for (const QByteArray& type : QImageReader::supportedMimeTypes()) set.insert(QString::fromLatin1(type));
    return set;
  }();
  return formats;
}

// Counts QClipboard's change signals from the first call on; a new application object (a test
// may make several) gets a connection of its own.
quint64& ChangeCounter() {
  static quint64 count = 0;
  static QPointer<QClipboard> watched;
  QClipboard* clipboard = SystemClipboard();
  if (clipboard && watched != clipboard) {
    watched = clipboard;
    QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [] { ++count; });
  }
  return count;
}

// Asks the clipboard which formats it offers.
ClipboardBitmap LookForBitmap() {
  QClipboard* clipboard = SystemClipboard();
  if (!clipboard) return ClipboardBitmap::Unreadable;
  QElapsedTimer asking;
  asking.start();
  const QMimeData* data = clipboard->mimeData();
  if (!data) return ClipboardBitmap::Absent;  // what an empty in-process clipboard gives
  // formats() is the list Qt keeps until the clipboard changes; hasImage() would ask the owner
  // once for every image type Qt knows.
  const QStringList formats = data->formats();
  for (const QString& format : formats) {
    if (PictureFormats().contains(format)) return ClipboardBitmap::Present;
  }
  if (formats.isEmpty() && asking.elapsed() >= kUnansweredAfterMs) return ClipboardBitmap::Unreadable;
  return ClipboardBitmap::Absent;
}

}  // namespace

ClipboardBitmap ClipboardTestBitmap() {
  static std::optional<quint64> absentAt;  // the change count of the last "no bitmap"
  static QElapsedTimer absentSince;
  const quint64 change = ChangeCounter();
  if (absentAt == change && absentSince.elapsed() < kRecheckAfterMs) return ClipboardBitmap::Absent;
  absentAt.reset();
  const ClipboardBitmap found = LookForBitmap();
  if (found == ClipboardBitmap::Absent) {
    absentAt = change;
    absentSince.start();
  }
  return found;
}

Picture ClipboardGetPicture() {
  ChangeCounter();
  QClipboard* clipboard = SystemClipboard();
  if (!clipboard) return {};
  QImage image = clipboard->image();
  // Qt converts another program's picture bytes itself, but not those of data put on the
  // clipboard in this process: read those as the format says.
  const QMimeData* data = image.isNull() ? clipboard->mimeData() : nullptr;
  for (const QString& format : data ? data->formats() : QStringList()) {
    if (!PictureFormats().contains(format)) continue;
    image = QImage::fromData(data->data(format));
    if (!image.isNull()) break;
  }
  return image.isNull() ? Picture() : Picture(image);
}

bool ClipboardClear() {
  ChangeCounter();
  QClipboard* clipboard = SystemClipboard();
  if (!clipboard) return false;
  const platform::WindowSystem& windowSystem = platform::Current();
  if (windowSystem.ClipboardMayOfferAgain()) {
    // Emptied by holding it with nothing to offer.
    clipboard->setMimeData(new QMimeData);
    return windowSystem.ClipboardHeldByThisProgram(*clipboard);
  }
  clipboard->clear();
  return windowSystem.ClipboardHeldByNobody(*clipboard);
}

bool ClipboardMayOfferAgain() { return platform::Current().ClipboardMayOfferAgain(); }

quint64 ClipboardChangeCount() { return ChangeCounter(); }

namespace {

// How long an owner may take to send its picture, counted from the last bytes it sent.
constexpr int kPictureTimeoutMs = 5000;

// The picture types a copy offers, the ones Qt reads without loss first.
QString PictureTypeOf(const QStringList& types) {
  for (const char* preferred : {"image/png", "image/bmp", "image/x-bmp", "image/tiff"}) {
    if (types.contains(QLatin1StringView(preferred))) return QString::fromLatin1(preferred);
  }
  for (const QString& type : types) {
    if (type.startsWith(u"image/") && PictureFormats().contains(type)) return type;
  }
  return {};
}

}  // namespace

struct ClipboardCopies::Watch {
  std::unique_ptr<platform::CopyWatch> copies;
};

ClipboardCopies::ClipboardCopies() {
  if (auto copies = platform::WatchCopies()) watch_ = std::make_unique<Watch>(Watch{std::move(copies)});
}

ClipboardCopies::~ClipboardCopies() = default;

// Copies the compositor's data control does not see (sway bridges an X11 program's copy to its
// Wayland clients only while an X11 window has the focus) are taken from Qt's own clipboard, under
// numbers of their own.
constexpr quint64 kQtCopy = quint64(1) << 63;

bool ClipboardCopies::FromQt() {
  return !watch_ || (PictureTypeOf(watch_->copies->Types()).isEmpty() && platform::Current().ClipboardMayOfferAgain() &&
                     ClipboardTestBitmap() != ClipboardBitmap::Absent);
}

quint64 ClipboardCopies::Copy() { return FromQt() ? kQtCopy | ChangeCounter() : watch_->copies->Copy(); }

ClipboardBitmap ClipboardCopies::TestBitmap() {
  if (FromQt()) return ClipboardTestBitmap();
  return PictureTypeOf(watch_->copies->Types()).isEmpty() ? ClipboardBitmap::Absent : ClipboardBitmap::Present;
}

void ClipboardCopies::ReadPicture(quint64 copy, std::function<void(const Picture&)> done) {
  if (!watch_ || (copy & kQtCopy)) return done(ClipboardGetPicture());
  const QString type = PictureTypeOf(watch_->copies->Types());
  watch_->copies->Read(copy, type, kPictureTimeoutMs, [done = std::move(done)](std::optional<QByteArray> bytes) {
    const QImage image = bytes ? QImage::fromData(*bytes) : QImage();
    done(image.isNull() ? Picture() : Picture(image));
  });
}

ClipboardClearing ClipboardCopies::Clear(quint64 copy) {
  if (watch_ && !(copy & kQtCopy)) {
    switch (watch_->copies->Clear(copy)) {
      case platform::CopyClearing::Cleared:
        // A copy of an X11 program stays with it under XWayland when the compositor's clipboard
        // is emptied: X11 programs would still be offered it.
        ClipboardClear();
        return ClipboardClearing::Cleared;
      case platform::CopyClearing::Newer: return ClipboardClearing::Newer;
      case platform::CopyClearing::Kept: return ClipboardClearing::Kept;
    }
  }
  if ((kQtCopy | ChangeCounter()) != (kQtCopy | copy)) return ClipboardClearing::Newer;
  return ClipboardClear() ? ClipboardClearing::Cleared : ClipboardClearing::Kept;
}

}  // namespace rt
