// Tests of drops of files onto windows and labels, through Qt's own drag events.
#include "form.h"
#include "testing.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

namespace rt {
namespace {

// The form and lblArea set dropTarget; lblPlain and txtPane leave it out, so the tests can check
// that a control takes drops only when its design asks for it.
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

// The caller keeps the returned object alive while it sends events, since Qt's drag events hold
// only a plain pointer to it.
std::unique_ptr<QMimeData> Files(const QStringList& paths) {
  auto mime = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  // A web address follows the local paths, so a test that expects just the paths also proves that
  // addresses which are not local files are left out.
  urls << QUrl(QStringLiteral("https://example.org/not-a-file"));
  mime->setUrls(urls);
  return mime;
}

TEST(DropsTest, DragOverChoosesTheEffectAndTheDropGetsTheFilesInOrder) {
  DropForm form;
  std::vector<DragState> states;
  QStringList dropped;
  // -1 is no DropEffect value, so it cannot pass for an effect the handler received.
  int droppedEffect = -1;
  form.lblArea->OnOLEDragOver([&](const DropData&, int& effect, int, int, double, double, DragState state) {
    states.push_back(state);
    // The events below offer both copy and move; finding Qt::MoveAction on them shows that this
    // choice travelled back to the drag source.
    effect = kDropMove;
  });
  form.lblArea->OnOLEDragDrop([&](const DropData& data, int& effect, int, int, double, double) {
    dropped = data.Files();
    droppedEffect = effect;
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
  QDragMoveEvent move(QPoint(6, 6), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(area, &move);
  EXPECT_TRUE(move.isAccepted());
  QDropEvent drop(QPointF(6, 6), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(area, &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(drop.dropAction(), Qt::MoveAction);
  // The handler runs once the drag source has its answer.
  EXPECT_TRUE(dropped.isEmpty());
  QApplication::processEvents();
  // "b 2" before "a" would expose any sorting, and the space in the name has to survive the trip
  // through a URL.
  EXPECT_EQ(dropped, (QStringList{"/tmp/b 2.txt", "/tmp/a.txt"}));
  EXPECT_EQ(droppedEffect, kDropMove);
  // The enter event gives Enter and the move event gives Over; the drop itself adds no further
  // drag-over call.
  EXPECT_EQ(states, (std::vector<DragState>{DragState::Enter, DragState::Over}));
}

TEST(DropsTest, WithoutAnEffectNothingIsDropped) {
  DropForm form;
  bool dropped = false;
  // With no drag-over handler set yet, the enter event leaves the effect at kDropNone.
  form.OnOLEDragDrop([&](const DropData&, int&, int, int, double, double) { dropped = true; });
  form.Show();
  QWidget* client = form.Client();
  EXPECT_TRUE(client->acceptDrops());

  const auto mime = Files({"/tmp/a.txt"});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(client, &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(client, &drop);
  // Drop handlers run from the event loop, so without this call the check of dropped would pass
  // even if a drop had been queued.
  QApplication::processEvents();
  EXPECT_FALSE(drop.isAccepted());
  EXPECT_FALSE(dropped);

  // The test hooks deliver the same events as the desktop would.
  form.OnOLEDragOver([](const DropData& data, int& effect, int, int, double, double, DragState) {
    effect = data.Files().isEmpty() ? kDropNone : kDropCopy;
  });
  EXPECT_EQ(form.DragOver(DropData({"/tmp/a.txt"})), kDropCopy);
  EXPECT_EQ(form.DragOver(DropData()), kDropNone);
  // The last DragOver ended with kDropNone, yet this drop must still reach the handler, and before
  // Drop returns, as no events are processed in between.
  form.Drop(DropData({"/tmp/a.txt"}));
  EXPECT_TRUE(dropped);
}

}  // namespace
}  // namespace rt
