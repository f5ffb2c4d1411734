// Kestrode's procedures driven through the scripted boxes and dialog: the command-line path, the
// dialog loop (pick, pick, cancel; a failing dialog). The real dialog's own tests are the runtime's
// (runtime/forms/open_file_dialog_test.cpp).
#include "midi_header/viewer.h"

#include "runtime/testing/testing.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <ostream>

namespace kestrode {
namespace {

const QByteArray kHeader("MThd\0\0\0\x06\0\x01\0\x02\x01\xE0", 14);
const QString kHeaderText =
    QStringLiteral("チャンクタイプ：MThd\nデータ長：6バイト\nフォーマット：1\nトラック数：2\n時間単位：480");
const QString kNoFile = QStringLiteral("ファイルが無いです！");

// Names as the file system holds them, bytes that are not UTF-8 included.
void MakeNative(const QByteArray& path) {
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0) << path.toStdString();
  ASSERT_EQ(::write(fd, kHeader.constData(), kHeader.size()), kHeader.size());
  ::close(fd);
}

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
  rt::ScriptedDialogs& dialogs = rt::testing::Boxes();  // the open-file dialog's script too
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
      // A regular file whose read fails: the process's own memory at address 0, never mapped.
      {"/proc/self/mem", {QStringLiteral("ファイル読み込みに失敗..."), rt::MsgIcon::Exclamation}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    rt::testing::Boxes().Clear();
    EXPECT_EQ(RunKestrode(c.path), 0);
    EXPECT_EQ(Boxes(), std::vector<Box>{c.box});
    EXPECT_TRUE(dialogs.OpenFileHistory().empty());
  }
}

TEST_F(ViewerTest, ACommandLinePathIsTakenAsItsBytes) {
  // A name that is not UTF-8 beside its look-alike: the command line names the one it names.
  const QByteArray folder = QFile::encodeName(dir.path());
  Write(QStringLiteral("a\uFFFDb.mid"), QByteArray("RIFF\0\0\0\x01\0\0\0\0\0\0", 14));
  const QByteArray path = folder +
                          "/a\xFF"
                          "b.mid";
  MakeNative(path);
  EXPECT_EQ(RunKestrode(path), 0);
  EXPECT_EQ(Boxes(), (std::vector<Box>{{kHeaderText, rt::MsgIcon::Information}}));
}

TEST_F(ViewerTest, CommandLineArgumentsJoinIntoOnePath) {
  const QString song = Write("my new song.mid", kHeader);
  const QByteArray folder = QFile::encodeName(dir.path());
  const QByteArray first = folder + "/my", second = "new", third = "song.mid";
  const char* argv[] = {"Kestrode", first.constData(), second.constData(), third.constData()};
  EXPECT_EQ(PathFromArguments(4, argv), QFile::encodeName(song));
  EXPECT_EQ(PathFromArguments(1, argv), QByteArray());
  EXPECT_EQ(RunKestrode(PathFromArguments(4, argv)), 0);
  EXPECT_EQ(Boxes(), (std::vector<Box>{{kHeaderText, rt::MsgIcon::Information}}));
}

TEST_F(ViewerTest, TheDialogAsksAgainAfterEveryFileUntilCancelled) {
  const QString song = Write("song.mid", kHeader);
  const QString other = Write("other.MID", QByteArray("RIFF\0\0\0\x01", 8));
  dialogs.QueueOpenFile({.path = song});
  dialogs.QueueOpenFile({.path = dir.filePath("gone.mid")});  // chosen, then removed before it was read
  dialogs.QueueOpenFile({.refused = QStringLiteral("開きません。")});
  dialogs.QueueOpenFile({.path = other});
  dialogs.QueueOpenFile({});              // cancelled
  dialogs.QueueOpenFile({.path = song});  // never reached
  EXPECT_EQ(RunKestrode({}), 0);
  EXPECT_EQ(
      Boxes(),
      (std::vector<Box>{
          {kHeaderText, rt::MsgIcon::Information},
          {kNoFile, rt::MsgIcon::Exclamation},
          {QStringLiteral("開きません。"), rt::MsgIcon::Exclamation},
          {QStringLiteral("チャンクタイプ：RIFF\nデータ長：1バイト\nフォーマット：0\nトラック数：0\n"
                          "時間単位：0\n（ファイルが 8 バイトしかないため、足りない部分は 0 として表示しています）"),
           rt::MsgIcon::Information},
      }));
  ASSERT_EQ(dialogs.OpenFileHistory().size(), 5u);
  for (const rt::OpenFileRequest& request : dialogs.OpenFileHistory()) {
    EXPECT_EQ(request.title, QStringLiteral("ファイルを開く"));
    EXPECT_EQ(request.filter, QStringLiteral("MIDI ファイル(*.mid)"));
  }
}

TEST_F(ViewerTest, CancellingTheFirstDialogEndsSilentlyAndAFailingOneShowsItsCode) {
  dialogs.QueueOpenFile({});
  EXPECT_EQ(RunKestrode({}), 0);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(dialogs.OpenFileHistory().size(), 1u);

  dialogs.Clear();
  dialogs.QueueOpenFile({.path = Write("song.mid", kHeader)});
  dialogs.QueueOpenFile({.errorCode = 0x3002});               // the code of a name the dialog takes for invalid
  dialogs.QueueOpenFile({.path = dir.filePath("song.mid")});  // the loop has ended by then
  EXPECT_EQ(RunKestrode({}), 0);
  EXPECT_EQ(Boxes(), (std::vector<Box>{{kHeaderText, rt::MsgIcon::Information},
                                       {QStringLiteral("12290"), rt::MsgIcon::Exclamation}}));
  EXPECT_EQ(dialogs.PendingAnswers(), 1);
}

}  // namespace
}  // namespace kestrode
