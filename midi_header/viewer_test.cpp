// Kestrode's procedures driven through the scripted boxes and dialog: the command-line path, the
// dialog loop (pick, pick, cancel; a failing dialog), and the real dialog's options.
#include "viewer.h"

#include "testing.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace kestrode {
namespace {

const QByteArray kHeader("MThd\0\0\0\x06\0\x01\0\x02\x01\xE0", 14);
const QString kHeaderText =
    QStringLiteral("チャンクタイプ：MThd\nデータ長：6バイト\nフォーマット：1\nトラック数：2\n時間単位：480");
const QString kNoFile = QStringLiteral("ファイルが無いです！");

struct Box {
  QString prompt;
  rt::MsgIcon icon;
  bool operator==(const Box&) const = default;
};
void PrintTo(const Box& box, std::ostream* os) { *os << box.prompt.toStdString() << " (icon " << int(box.icon) << ")"; }

class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override { rt::testing::Boxes().Clear(); }

  QString Write(const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  }
  // The boxes shown, after checking what every one of them shares: the title and the OK button.
  static std::vector<Box> Boxes() {
    std::vector<Box> boxes;
    for (const auto& shown : rt::testing::Boxes().History()) {
      EXPECT_FALSE(shown.isInput);
      EXPECT_EQ(shown.title, QStringLiteral("Kestrode"));
      EXPECT_EQ(shown.buttons, rt::MsgButtons::Ok);
      boxes.push_back({shown.prompt, shown.icon});
    }
    return boxes;
  }

  QTemporaryDir dir;
  ScriptedOpenFileDialog dialog;
};

TEST_F(ViewerTest, ACommandLinePathIsShownOnceWithoutADialog) {
  const QString song = Write("song.mid", kHeader);
  struct Case {
    QByteArray path;
    Box box;
  };
  const Case cases[] = {
      {QFile::encodeName(song), {kHeaderText, rt::MsgIcon::Information}},
      {"\"" + QFile::encodeName(song) + "\"", {kNoFile, rt::MsgIcon::Exclamation}},  // quotes are part of the name
      {QFile::encodeName(dir.path()), {kNoFile, rt::MsgIcon::Exclamation}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    rt::testing::Boxes().Clear();
    EXPECT_EQ(RunKestrode(c.path, dialog), 0);
    EXPECT_EQ(Boxes(), std::vector<Box>{c.box});
  }
  EXPECT_TRUE(dialog.History().empty());
}

TEST_F(ViewerTest, CommandLineArgumentsJoinIntoOnePath) {
  const QString song = Write("my new song.mid", kHeader);
  const QByteArray folder = QFile::encodeName(dir.path());
  const QByteArray first = folder + "/my", second = "new", third = "song.mid";
  const char* argv[] = {"Kestrode", first.constData(), second.constData(), third.constData()};
  EXPECT_EQ(PathFromArguments(4, argv), QFile::encodeName(song));
  EXPECT_EQ(PathFromArguments(1, argv), QByteArray());
  EXPECT_EQ(RunKestrode(PathFromArguments(4, argv), dialog), 0);
  EXPECT_EQ(Boxes(), (std::vector<Box>{{kHeaderText, rt::MsgIcon::Information}}));
}

TEST_F(ViewerTest, TheDialogAsksAgainAfterEveryFileUntilCancelled) {
  const QString song = Write("song.mid", kHeader);
  const QString other = Write("other.MID", QByteArray("RIFF\0\0\0\x01", 8));
  dialog.QueuePick(song);
  dialog.QueuePick(dir.filePath("gone.mid"));  // chosen, then removed before it was read
  dialog.QueuePick(other);
  dialog.QueueCancel();
  dialog.QueuePick(song);  // never reached
  EXPECT_EQ(RunKestrode({}, dialog), 0);
  EXPECT_EQ(
      Boxes(),
      (std::vector<Box>{
          {kHeaderText, rt::MsgIcon::Information},
          {kNoFile, rt::MsgIcon::Exclamation},
          {QStringLiteral("チャンクタイプ：RIFF\nデータ長：1バイト\nフォーマット：0\nトラック数：0\n"
                          "時間単位：0\n（ファイルが 8 バイトしかないため、足りない部分は 0 として表示しています）"),
           rt::MsgIcon::Information},
      }));
  ASSERT_EQ(dialog.History().size(), 4u);
  for (const OpenFileRequest& request : dialog.History()) {
    EXPECT_EQ(request.title, QStringLiteral("ファイルを開く"));
    EXPECT_EQ(request.filter, QStringLiteral("MIDI ファイル(*.mid)"));
  }
}

TEST_F(ViewerTest, CancellingTheFirstDialogEndsSilentlyAndAFailingOneShowsItsCode) {
  dialog.QueueCancel();
  EXPECT_EQ(RunKestrode({}, dialog), 0);
  EXPECT_TRUE(Boxes().empty());

  ScriptedOpenFileDialog failing;
  failing.QueuePick(Write("song.mid", kHeader));
  failing.QueueFailure(kInvalidFileName);
  failing.QueuePick(dir.filePath("song.mid"));  // the loop has ended by then
  EXPECT_EQ(RunKestrode({}, failing), 0);
  EXPECT_EQ(Boxes(), (std::vector<Box>{{kHeaderText, rt::MsgIcon::Information},
                                       {QStringLiteral("12290"), rt::MsgIcon::Exclamation}}));
  EXPECT_EQ(failing.PendingAnswers(), 1);
}

// The real dialog, answered by `act` once it is open. A dialog still open ten seconds later is
// closed as a failure, so that the test can never hang.
OpenFileOutcome RunRealDialog(std::function<void(QFileDialog*)> act) {
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      poll.stop();
      QTimer::singleShot(10000, shown, [shown] {
        ADD_FAILURE() << "the dialog was still open";
        shown->reject();
      });
      act(shown);
    }
  });
  poll.start(10);
  QtOpenFileDialog real;
  return real.Run({.title = QStringLiteral("ファイルを開く"), .filter = QStringLiteral("MIDI ファイル(*.mid)")});
}

TEST_F(ViewerTest, TheRealDialogShowsMidiFilesOfAnyCaseAndMovesToTheChosenFolder) {
  const QString start = QDir::currentPath();
  ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
  Write("a.mid", kHeader);
  Write("B.MID", kHeader);
  Write("c.txt", kHeader);
  const QString chosen = Write("sub/x.mid", kHeader);
  ASSERT_TRUE(QDir::setCurrent(dir.path()));

  QStringList listed;
  const OpenFileOutcome picked = RunRealDialog([&](QFileDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("ファイルを開く"));
    EXPECT_EQ(d->nameFilters(), QStringList{"MIDI ファイル(*.mid)"});
    EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(d->directory().absolutePath(), QDir(dir.path()).absolutePath());
    EXPECT_EQ(d->parentWidget(), nullptr);
    // The names the dialog lists, once its model has read the folder.
    auto* model = d->findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    const QModelIndex root = model->index(dir.path());
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(root) >= 3; }, 5000));
    for (int row = 0; row < model->rowCount(root); ++row) {
      const QModelIndex item = model->index(row, 0, root);
      if (model->flags(item) & Qt::ItemIsEnabled) listed << item.data().toString();
    }
    // Choosing the file and closing with it as the open button does. QFileDialog's own accept()
    // asks its model, which reads the folder on a thread of its own, whether the file exists: on
    // a busy machine it may not know yet and leave the dialog open.
    d->selectFile(chosen);
    static_cast<QDialog*>(d)->done(QDialog::Accepted);
  });
  listed.sort();
  EXPECT_EQ(listed, (QStringList{"B.MID", "a.mid", "sub"}));
  EXPECT_EQ(picked.path, chosen);
  EXPECT_EQ(picked.errorCode, 0);
  EXPECT_EQ(QDir::currentPath(), QDir(dir.filePath("sub")).absolutePath());

  // The next dialog starts there; closing it is a cancel, not a failure.
  const OpenFileOutcome cancelled = RunRealDialog([&](QFileDialog* d) {
    EXPECT_EQ(d->directory().absolutePath(), QDir(dir.filePath("sub")).absolutePath());
    d->reject();
  });
  EXPECT_FALSE(cancelled.path);
  EXPECT_EQ(cancelled.errorCode, 0);
  QDir::setCurrent(start);
}

}  // namespace
}  // namespace kestrode
