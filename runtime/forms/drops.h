// Drops of files from the desktop's file manager onto a window or a label.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class QWidget;

namespace rt {

// The drop effects a drag-over handler can choose; the drag source shows the matching cursor.
enum DropEffect : int { kDropNone = 0, kDropCopy = 1, kDropMove = 2 };
enum class DragState { Enter = 0, Leave = 1, Over = 2 };

// A dropped file that the program does not take, and why.
struct RefusedFile {
  QString shown;   // its path for the user to read: bytes no text can hold show as U+FFFD
  QString reason;  // in Japanese, a sentence
  bool operator==(const RefusedFile&) const = default;
};

// What is being dragged: the local files in the order the drag source lists them.
class DropData {
 public:
  DropData() = default;
  explicit DropData(QStringList files, std::vector<RefusedFile> refused = {})
      : files_(std::move(files)), refused_(std::move(refused)) {}
  // Full local paths, each naming exactly the file its URI names; empty when the data holds no
  // files (a piece of text, say).
  const QStringList& Files() const { return files_; }
  // The local files of the drop that Files() leaves out, in the drag source's order: their names
  // would not reach the file system as the same bytes (see DropDataFromUriList).
  const std::vector<RefusedFile>& Refused() const { return refused_; }

 private:
  QStringList files_;
  std::vector<RefusedFile> refused_;
};

// The files of a text/uri-list (RFC 2483: one URI a line, CR LF between, # starts a comment),
// taken as the bytes the URIs name. A file URI's path is percent-decoded into bytes, and the file
// is taken only when those bytes come back unchanged from the text a path is held in here, so
// that no file call can touch a look-alike: a name that is not valid UTF-8 ("a%FFb.txt" would
// become "a\uFFFDb.txt", the name of another file) and a NUL ("vic.txt%00junk" would open
// "vic.txt") are refused, as are a URI of another computer (also one written as a network share,
// file:////server/share/x), one without a full path, one with a query or fragment, one with an
// encoded '/' ("..%2F..%2Fetc%2Fpasswd"), which no name can hold, and one with a blank or control
// character before or after it (an unencoded TAB at the end is no padding to trim). URIs of other
// schemes are no files and are passed over.
//   DropDataFromUriList("file:///tmp/a%20b.txt\r\nfile:///tmp/a%FFb.txt\r\n")
//     .Files() == {"/tmp/a b.txt"}, .Refused() == {{"/tmp/a\uFFFDb.txt", "名前に UTF-8 として…"}}
DropData DropDataFromUriList(QByteArrayView uriList);

// The text that tells the user which dropped files were left alone and why, one a line; empty
// when none was refused.
QString RefusedFilesText(const DropData& data);

// One moment of a drag over a drop site: entering it, moving over it or leaving it, or the drop
// that ends the drag there. A drag-over handler sets `effect` to what a drop there would do; the
// drop handler reads the effect the last drag-over chose.
//   Label1->OnOLEDragOver([](rt::DragEvent& drag) { drag.effect = rt::kDropMove; });
//   Label1->OnOLEDragDrop([this](const rt::DragEvent& drop) { Label1_OLEDragDrop(drop.data); });
struct DragEvent {
  const DropData& data;  // on Wayland known at the drop only: no files before it
  int button = 0;        // the mouse buttons held, a sum of MouseButton values
  int shift = 0;         // the shift state, a sum of ShiftMask values
  double x = 0;          // twips from the drop site's top left corner
  double y = 0;
  DragState state = DragState::Over;  // a drop is Over: it happens over the site
  int effect = kDropNone;
};

using DragOverHandler = std::function<void(DragEvent& drag)>;
using DragDropHandler = std::function<void(const DragEvent& drop)>;

// A window or a label that takes drops. Without a drag-over handler a drag shows no effect, and a
// real drop reaches the drop handler only when the last drag-over chose an effect other than
// kDropNone; the handler gets that effect.
class DropSite {
 public:
  DropSite();
  virtual ~DropSite();
  DropSite(const DropSite&) = delete;
  DropSite& operator=(const DropSite&) = delete;

  void OnOLEDragOver(DragOverHandler handler) { dragOver_ = std::move(handler); }
  void OnOLEDragDrop(DragDropHandler handler) { dragDrop_ = std::move(handler); }

  // A drag over the site and a drop on it, as the desktop delivers them (for tests; x and y in
  // twips). DragOver returns the effect the handler chose.
  int DragOver(const DropData& data, DragState state = DragState::Over, double x = 0, double y = 0);
  void Drop(const DropData& data, double x = 0, double y = 0);

 protected:
  // Makes `widget` take drops of files for this site; its children that take no drops of their
  // own pass theirs on to it.
  void AttachDropSite(QWidget* widget);

 private:
  DragOverHandler dragOver_;
  DragDropHandler dragDrop_;
  std::unique_ptr<QObject> filter_;
  int lastEffect_ = kDropNone;
  int lastButton_ = 0;
  int lastShift_ = 0;
  friend class DropFilter;
};

}  // namespace rt
