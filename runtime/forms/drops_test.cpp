// Tests of drops of files onto windows and labels, through Qt's own drag events.
#include "runtime/forms/form.h"
#include "runtime/forms/long_work.h"
#include "runtime/testing/testing.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <ostream>

namespace rt {
namespace {

class DropForm : public Form {
 public:
  DropForm() : Form({.name = "DropForm", .caption = "落とす", .clientTwips = {4800, 3600}, .dropTarget = true}) {
    lblArea = AddLabel({.name = "lblArea", .caption = "ここ", .rect = {120, 120, 2400, 1200}, .dropTarget = true});
    lblPlain = AddLabel({.name = "lblPlain", .caption = "ただの", .rect = {120, 1440, 2400, 300}});
    txtPane = AddTextBox({.name = "txtPane", .rect = {120, 1800, 2400, 1200}, .multiLine = true});
  }
  Label* lblArea;
  Label* lblPlain;
  TextBox* txtPane;
};

std::unique_ptr<QMimeData> Files(const QStringList& paths) {
  auto mime = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  urls << QUrl(QStringLiteral("https://example.org/not-a-file"));
  mime->setUrls(urls);
  return mime;
}

// What a handler saw of a drag event, the data aside.
struct Seen {
  DragState state;
  int button;
  int shift;
  double x;
  double y;
  int effect;
  bool operator==(const Seen&) const = default;
};
void PrintTo(const Seen& s, std::ostream* os) {
  *os << "{state " << int(s.state) << ", button " << s.button << ", shift " << s.shift << ", at " << s.x << "," << s.y
      << ", effect " << s.effect << "}";
}
Seen SeenOf(const DragEvent& e) { return {e.state, e.button, e.shift, e.x, e.y, e.effect}; }

TEST(DropsTest, DragOverChoosesTheEffectAndTheDropGetsTheFilesInOrder) {
  DropForm form;
  std::vector<Seen> over;
  std::optional<Seen> drop;
  QStringList dropped;
  form.lblArea->OnOLEDragOver([&](DragEvent& drag) {
    over.push_back(SeenOf(drag));
    drag.effect = kDropMove;
  });
  form.lblArea->OnOLEDragDrop([&](const DragEvent& event) {
    dropped = event.data.Files();
    drop = SeenOf(event);
  });
  form.Show();
  QWidget* area = form.lblArea->Widget();
  EXPECT_TRUE(area->acceptDrops());
  EXPECT_FALSE(form.lblPlain->Widget()->acceptDrops());
  EXPECT_FALSE(form.txtPane->Widget()->acceptDrops());  // a pane never inserts file:// text

  const auto mime = Files({"/tmp/b 2.txt", "/tmp/a.txt"});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(area, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(enter.dropAction(), Qt::MoveAction);
  QDragMoveEvent move(QPoint(6, 8), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton | Qt::RightButton,
                      Qt::ShiftModifier | Qt::ControlModifier);
  QApplication::sendEvent(area, &move);
  EXPECT_TRUE(move.isAccepted());
  QDropEvent release(QPointF(7, 9), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(area, &release);
  EXPECT_TRUE(release.isAccepted());
  EXPECT_EQ(release.dropAction(), Qt::MoveAction);
  // The handler runs once the drag source has its answer.
  EXPECT_TRUE(dropped.isEmpty());
  QApplication::processEvents();
  EXPECT_EQ(dropped, (QStringList{"/tmp/b 2.txt", "/tmp/a.txt"}));
  // Places in twips; the buttons and keys of the last drag-over reach the drop, with its effect.
  EXPECT_EQ(over, (std::vector<Seen>{
                      {DragState::Enter, kLeftButton, 0, 75, 75, kDropNone},
                      {DragState::Over, kLeftButton | kRightButton, kShiftMask | kCtrlMask, 90, 120, kDropNone}}));
  EXPECT_EQ(drop, (Seen{DragState::Over, kLeftButton | kRightButton, kShiftMask | kCtrlMask, 105, 135, kDropMove}));
}

TEST(DropsTest, WithoutAnEffectNothingIsDropped) {
  DropForm form;
  bool dropped = false;
  form.OnOLEDragDrop([&](const DragEvent&) { dropped = true; });
  form.Show();
  QWidget* client = form.Client();
  EXPECT_TRUE(client->acceptDrops());

  const auto mime = Files({"/tmp/a.txt"});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(client, &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(client, &drop);
  QApplication::processEvents();
  EXPECT_FALSE(drop.isAccepted());
  EXPECT_FALSE(dropped);

  // The test hooks deliver the same events as the desktop would.
  form.OnOLEDragOver([](DragEvent& drag) { drag.effect = drag.data.Files().isEmpty() ? kDropNone : kDropCopy; });
  EXPECT_EQ(form.DragOver(DropData({"/tmp/a.txt"})), kDropCopy);
  EXPECT_EQ(form.DragOver(DropData()), kDropNone);
  form.Drop(DropData({"/tmp/a.txt"}));
  EXPECT_TRUE(dropped);
}

// While a drop's long work runs, every drop site refuses drags and drops without running its
// handlers; once it has ended they take them again.
TEST(DropsTest, NoDropIsTakenWhileALongWorkRuns) {
  DropForm form;
  int overs = 0, drops = 0;
  form.OnOLEDragOver([&](DragEvent& drag) {
    ++overs;
    drag.effect = kDropCopy;
  });
  form.OnOLEDragDrop([&](const DragEvent&) { ++drops; });
  int effectDuring = -1;
  RunLongWork(form.Client(), QStringLiteral("処理しています…"), [&](WorkProgress&) {
    std::promise<void> looked;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
          effectDuring = form.DragOver(DropData({"/tmp/a.txt"}));
          form.Drop(DropData({"/tmp/a.txt"}));
          looked.set_value();
        },
        Qt::QueuedConnection);
    looked.get_future().wait();
  });
  EXPECT_EQ(effectDuring, kDropNone);
  EXPECT_EQ(overs, 0);
  EXPECT_EQ(drops, 0);
  EXPECT_EQ(form.DragOver(DropData({"/tmp/a.txt"})), kDropCopy);
  form.Drop(DropData({"/tmp/a.txt"}));
  EXPECT_EQ(drops, 1);
}

// A refusal's reason, by its kind, for the table below.
enum class Refusal { None, NotUtf8, Nul, OtherComputer, NoFullPath, QueryOrFragment, EncodedSlash, Padded };
Refusal KindOf(const QString& reason) {
  if (reason.contains(QStringLiteral("%2F"))) return Refusal::EncodedSlash;
  if (reason.contains(QStringLiteral("空白か制御文字"))) return Refusal::Padded;
  if (reason.contains(QStringLiteral("UTF-8"))) return Refusal::NotUtf8;
  if (reason.contains(QStringLiteral("NUL"))) return Refusal::Nul;
  if (reason.contains(QStringLiteral("別のコンピューター"))) return Refusal::OtherComputer;
  if (reason.contains(QStringLiteral("完全なパス"))) return Refusal::NoFullPath;
  if (reason.contains(QStringLiteral("「?」か「#」"))) return Refusal::QueryOrFragment;
  return Refusal::None;
}

TEST(DropsTest, AUriListGivesTheBytesItNamesAndRefusesWhatCannotBeCarried) {
  struct Case {
    QByteArray uri;
    QString path;  // taken as this path, or refused and shown as this
    Refusal refusal;
  };
  const QString kFffd(QChar(0xFFFD));
  const Case cases[] = {
      {"file:///tmp/a%20b.txt", "/tmp/a b.txt", Refusal::None},
      {"file:///tmp/%E5%86%99%E7%9C%9F.jpg", QStringLiteral("/tmp/写真.jpg"), Refusal::None},
      {"file:///tmp/\xE5\x86\x99.jpg", QStringLiteral("/tmp/写.jpg"), Refusal::None},  // not encoded: still bytes
      {"FILE://localhost/tmp/x", "/tmp/x", Refusal::None},
      {"file:/tmp/y", "/tmp/y", Refusal::None},
      {"file:///tmp/%EF%BF%BD.txt", "/tmp/" + kFffd + ".txt", Refusal::None},  // a real U+FFFD in a name
      {"file:///tmp/a%FFb.txt", "/tmp/a" + kFffd + "b.txt", Refusal::NotUtf8},
      {"file:///tmp/a\xFF"
       "b.txt",
       "/tmp/a" + kFffd + "b.txt", Refusal::NotUtf8},
      {"file:///tmp/%ED%A0%80", "/tmp/" + kFffd + kFffd + kFffd, Refusal::NotUtf8},  // an encoded surrogate
      {"file:///tmp/vic.txt%00junk", QStringLiteral("/tmp/vic.txt\u2400junk"), Refusal::Nul},
      {"file://elsewhere.example/tmp/x", "//elsewhere.example/tmp/x", Refusal::OtherComputer},
      {"file:notes.txt", "notes.txt", Refusal::NoFullPath},
      {"file:///tmp/vic.txt#junk", "/tmp/vic.txt#junk", Refusal::QueryOrFragment},
      {"file:///tmp/vic.txt?junk", "/tmp/vic.txt?junk", Refusal::QueryOrFragment},
      // The name is exactly the bytes named, or the file is refused: nothing is trimmed, an encoded
      // '/' is no separator, and a network share is not the local path of the same spelling.
      {"file:///tmp/a.txt\t", "/tmp/a.txt", Refusal::Padded},
      {"file:///tmp/a.txt ", "/tmp/a.txt", Refusal::Padded},
      {"file:///tmp/a.txt\v", "/tmp/a.txt", Refusal::Padded},
      {"file:///tmp/a.txt\f", "/tmp/a.txt", Refusal::Padded},
      {"\tfile:///tmp/a.txt", "/tmp/a.txt", Refusal::Padded},
      {"file:///tmp/a.txt\r", "/tmp/a.txt", Refusal::Padded},  // a CR beside that of CR LF
      {"file:///tmp/a%20b%09", "/tmp/a b\t", Refusal::None},   // encoded, they are the name's own
      {"file:///tmp/..%2F..%2Fetc%2Fpasswd", "/tmp/../../etc/passwd", Refusal::EncodedSlash},
      {"file:///tmp/a%2fb", "/tmp/a/b", Refusal::EncodedSlash},
      {"file:////server/share/x", "//server/share/x", Refusal::OtherComputer},
      {"file://localhost//server/share/x", "//localhost//server/share/x", Refusal::OtherComputer},
  };
  QByteArray list = "# a comment line\r\nhttps://example.org/not-a-file\r\n\r\n";
  QStringList taken;
  std::vector<RefusedFile> refused;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri.toStdString());
    const DropData one = DropDataFromUriList(c.uri + "\r\n");
    if (c.refusal == Refusal::None) {
      EXPECT_EQ(one.Files(), QStringList{c.path});
      EXPECT_TRUE(one.Refused().empty());
      taken << c.path;
    } else {
      EXPECT_TRUE(one.Files().isEmpty());
      ASSERT_EQ(one.Refused().size(), 1u);
      EXPECT_EQ(one.Refused()[0].shown, c.path);
      EXPECT_EQ(KindOf(one.Refused()[0].reason), c.refusal) << one.Refused()[0].reason.toStdString();
      refused.push_back(one.Refused()[0]);
    }
    list += c.uri + "\r\n";
  }
  // All in one list: both kinds keep the list's order; comments and other schemes are no files.
  const DropData all = DropDataFromUriList(list);
  EXPECT_EQ(all.Files(), taken);
  EXPECT_EQ(all.Refused(), refused);
  EXPECT_TRUE(DropDataFromUriList("https://example.org/x\r\n").Files().isEmpty());
}

// Dragged data that counts how often its list of files is read.
class CountingMimeData : public QMimeData {
 public:
  mutable int reads = 0;

 protected:
  QVariant retrieveData(const QString& format, QMetaType type) const override {
    if (format == QStringLiteral("text/uri-list")) ++reads;
    return QMimeData::retrieveData(format, type);
  }
};

// A drag reads and parses its list of files once, however long it hovers: a list of millions of
// files would otherwise freeze the window on every move of the mouse. A new drag reads its own.
TEST(DropsTest, ADragReadsItsFilesOnce) {
  DropForm form;
  std::vector<QStringList> seen;
  QStringList dropped;
  form.lblArea->OnOLEDragOver([&](DragEvent& drag) {
    if (drag.state != DragState::Leave) seen.push_back(drag.data.Files());
    drag.effect = kDropCopy;
  });
  form.lblArea->OnOLEDragDrop([&](const DragEvent& drop) { dropped = drop.data.Files(); });
  form.Show();
  QWidget* area = form.lblArea->Widget();
  CountingMimeData mime;
  mime.setData("text/uri-list", "file:///tmp/a.txt\r\nfile:///tmp/b.txt\r\n");
  for (int drag = 1; drag <= 2; ++drag) {
    SCOPED_TRACE(drag);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &enter);
    for (int x = 6; x < 10; ++x) {
      QDragMoveEvent move(QPoint(x, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(area, &move);
    }
    if (drag == 1) {
      QDragLeaveEvent leave;
      QApplication::sendEvent(area, &leave);
    } else {
      QDropEvent drop(QPointF(9, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(area, &drop);
      QApplication::processEvents();
    }
    EXPECT_EQ(mime.reads, drag);
  }
  EXPECT_EQ(seen.size(), 10u);
  for (const QStringList& files : seen) EXPECT_EQ(files, (QStringList{"/tmp/a.txt", "/tmp/b.txt"}));
  EXPECT_EQ(dropped, (QStringList{"/tmp/a.txt", "/tmp/b.txt"}));
}

TEST(DropsTest, ARealDropCarriesOnlyNamesThatReachTheRightFile) {
  DropForm form;
  DropData dropped;
  form.lblArea->OnOLEDragOver([](DragEvent& drag) { drag.effect = kDropCopy; });
  form.lblArea->OnOLEDragDrop([&](const DragEvent& drop) { dropped = drop.data; });
  form.Show();
  QWidget* area = form.lblArea->Widget();
  // As a file manager sends it: the bytes of the names percent-encoded, one URI a line.
  QMimeData mime;
  mime.setData("text/uri-list", "file:///tmp/ok.txt\r\nfile:///tmp/a%FFb.txt\r\nfile:///tmp/vic.txt%00junk\r\n");
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(area, &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(area, &drop);
  QApplication::processEvents();
  EXPECT_EQ(dropped.Files(), QStringList{"/tmp/ok.txt"});
  ASSERT_EQ(dropped.Refused().size(), 2u);
  const QString text = RefusedFilesText(dropped);
  EXPECT_TRUE(text.startsWith(QStringLiteral("ドロップされた次の 2 件には触れませんでした。\n\n/tmp/a\uFFFDb.txt：")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\n/tmp/vic.txt\u2400junk：場所に NUL 文字（%00）が含まれています。")))
      << text.toStdString();
  EXPECT_EQ(RefusedFilesText(DropData({"/tmp/ok.txt"})), QString());
}

}  // namespace
}  // namespace rt
