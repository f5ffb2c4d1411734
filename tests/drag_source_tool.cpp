// A drag source for the end-to-end drop tests: drags the files named on its command line.
//
//   drag_source_tool FILE...
//   drag_source_tool --uri-list URI...
//
// The second form drags the URIs exactly as given, byte for byte, as the lines of the
// text/uri-list: as a file manager writes a name that is not UTF-8 ("file:///tmp/a%FFb.txt"), or
// as a crafted drop might ("file:///tmp/vic.txt%00junk").
//
// Shows a 100 x 100 pixel window titled "drag_source_tool" at the screen's top left corner (0,0).
// Pressing the mouse in it starts a drag of the files as a URI list (text/uri-list), offering
// copy and move; when the drag ends the tool prints the drop action the target chose ("copy",
// "move", "link" or "none") on a line of its own and exits with 0. Drive it with xdotool:
//   mousemove 50 50, mousedown 1, mousemove over the target in a few steps, mouseup 1.
// Under X the target fetches the dropped data only after the drag has ended on the source's
// side, so after a drop the tool stays until the target has taken the data (at most 5 s more).
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

const char* ActionName(Qt::DropAction action) {
  switch (action) {
    case Qt::CopyAction: return "copy";
    case Qt::MoveAction:
    case Qt::TargetMoveAction: return "move";
    case Qt::LinkAction: return "link";
    default: return "none";
  }
}

// The dragged data, telling when a target fetches it.
class FileData : public QMimeData {
 public:
  std::function<void()> fetched;

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    if (fetched) fetched();
    return QMimeData::retrieveData(mimeType, type);
  }
};

class DragSource : public QWidget {
 public:
  explicit DragSource(QByteArray uriList) : uriList_(std::move(uriList)) {
    setWindowTitle(QStringLiteral("drag_source_tool"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(100, 100);
    move(0, 0);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xcb, 0x4b, 0x16));
    setPalette(colours);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || started_) return;
    started_ = true;
    auto* drag = new QDrag(this);
    auto* data = new FileData;
    data->setData(QStringLiteral("text/uri-list"), uriList_);
    drag->setMimeData(data);
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    std::printf("%s\n", ActionName(action));
    std::fflush(stdout);
    if (action == Qt::IgnoreAction) {
      QTimer::singleShot(0, qApp, [] { QApplication::exit(0); });
      return;
    }
    // Serve the target's requests for the data, and leave when they have been quiet a while.
    quit_.setSingleShot(true);
    connect(&quit_, &QTimer::timeout, qApp, [] { QApplication::exit(0); });
    data->fetched = [this] { quit_.start(500); };
    quit_.start(5000);
  }

 private:
  QByteArray uriList_;
  bool started_ = false;
  QTimer quit_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The URIs from the command line's own bytes: Qt's arguments() would decode them into text.
  const bool raw = argc > 1 && std::strcmp(argv[1], "--uri-list") == 0;
  if (argc < (raw ? 3 : 2)) {
    std::fprintf(stderr, "usage: drag_source_tool FILE...\n       drag_source_tool --uri-list URI...\n");
    return 2;
  }
  QByteArray uriList;
  for (int i = raw ? 2 : 1; i < argc; ++i) {
    uriList += raw ? QByteArray(argv[i])
                   : QUrl::fromLocalFile(QFileInfo(QFile::decodeName(argv[i])).absoluteFilePath()).toEncoded();
    uriList += "\r\n";
  }
  DragSource source(std::move(uriList));
  source.show();
  return app.exec();
}
