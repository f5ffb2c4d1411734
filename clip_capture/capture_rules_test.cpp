// Tests of Vornick's capture over real temporary folders, with a stand-in for the clipboard.
#include "clip_capture/capture_rules.h"
#include "runtime/testing/strace_probe.h"
#include "runtime/testing/test_printing.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <vector>

namespace vornick {
namespace {

TEST(CaptureFileNameTest, PadsToThreeDigitsAndNeverDoublesTheSeparator) {
  struct Case {
    const char* folder;
    int number;
    const char* expected;
  };
  for (const Case& c : std::vector<Case>{
           {"/home/user/Pictures", 7, "/home/user/Pictures/SS007.bmp"},
           {"/home/user/Pictures", 1, "/home/user/Pictures/SS001.bmp"},
           {"/home/user/Pictures", 99, "/home/user/Pictures/SS099.bmp"},
           {"/home/user/Pictures", 999, "/home/user/Pictures/SS999.bmp"},
           {"/home/user/Pictures", 1000, "/home/user/Pictures/SS1000.bmp"},
           {"/home/user/Pictures", 123456, "/home/user/Pictures/SS123456.bmp"},
           {"/", 1, "/SS001.bmp"},
           {"/写真/2024", 12, "/写真/2024/SS012.bmp"},
           {"/a//b/", 3, "/a/b/SS003.bmp"},  // every doubled separator, not only the one added
       }) {
    EXPECT_EQ(CaptureFileName(QString::fromUtf8(c.folder), c.number), QString::fromUtf8(c.expected))
        << c.folder << " " << c.number;
  }
}

class FolderTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir_.filePath(name); }
  void Write(const QString& name, const QByteArray& bytes = "taken") const {
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QByteArray Read(const QString& name) const {
    QFile file(Path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
  }
  // Every entry, hidden ones too: a temporary file left behind shows here.
  QStringList Entries(const QString& folder = {}) const {
    return QDir(folder.isEmpty() ? dir_.path() : folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  }

  QTemporaryDir dir_;
};

TEST_F(FolderTest, SavesUnderTheLowestFreeName) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    QStringList written;  // by successive saves
  };
  const std::vector<Case> cases = {
      {"an empty folder", [] {}, {"SS001.bmp", "SS002.bmp", "SS003.bmp"}},
      {"gaps are filled first",
       [&] {
         Write("SS001.bmp");
         Write("SS003.bmp");
       },
       {"SS002.bmp", "SS004.bmp"}},
      {"after SS999",
       [&] {
         for (int n = 1; n <= 999; ++n) Write(QStringLiteral("SS%1.bmp").arg(n, 3, 10, QChar(u'0')));
       },
       {"SS1000.bmp", "SS1001.bmp"}},
      {"a folder and a dangling link hold names; other spellings do not",
       [&] {
         ASSERT_TRUE(QDir(dir_.path()).mkdir("SS001.bmp"));
         ASSERT_TRUE(QFile::link(Path("nowhere"), Path("SS002.bmp")));
         Write("ss003.bmp");
         Write("SS0004.bmp");
       },
       {"SS003.bmp", "SS004.bmp"}},
  };
  for (const Case& c : cases) {
    for (const QString& name : Entries()) {
      QFileInfo(Path(name)).isDir() ? QDir(Path(name)).removeRecursively() : QFile::remove(Path(name));
    }
    c.prepare();
    const QStringList before = Entries();
    for (const QString& name : c.written) {
      const SaveResult result = SaveToFirstFreeName(dir_.path(), "BM picture");
      EXPECT_TRUE(result.status.Ok()) << c.what << ": " << result.status.Reason().toStdString();
      EXPECT_EQ(result.path, Path(name)) << c.what;
      EXPECT_EQ(Read(name), "BM picture") << c.what;
    }
    EXPECT_EQ(Entries().size(), before.size() + c.written.size()) << c.what << ": something left or lost";
    for (const QString& name : before) {
      if (QFileInfo(Path(name)).isFile()) {
        EXPECT_EQ(Read(name), "taken") << c.what << ": " << name.toStdString();
      }
    }
  }
}

// A folder where nothing can be written, also by root: a read-only file system.
class ReadOnlyFolderTest : public FolderTest {
 protected:
  void SetUp() override {
    folder_ = Path("locked");
    ASSERT_TRUE(QDir(dir_.path()).mkdir("locked"));
    const QByteArray native = QFile::encodeName(folder_);
    if (::geteuid() != 0) {
      ASSERT_EQ(::chmod(native.constData(), 0555), 0);
    } else if (::mount("tmpfs", native.constData(), "tmpfs", MS_RDONLY, "size=64k") == 0) {
      mounted_ = true;
    } else {
      GTEST_SKIP() << "as root, a read-only folder needs a read-only mount: " << std::strerror(errno);
    }
  }
  void TearDown() override {
    if (mounted_) ::umount(QFile::encodeName(folder_).constData());
    ::chmod(QFile::encodeName(folder_).constData(), 0755);
  }
  QString folder_;
  bool mounted_ = false;
};

TEST_F(ReadOnlyFolderTest, FailsWithoutWritingAnything) {
  const SaveResult result = SaveToFirstFreeName(folder_, "BM picture");
  EXPECT_FALSE(result.status.Ok());
  EXPECT_TRUE(result.status.ErrorNumber() == EROFS || result.status.ErrorNumber() == EACCES)
      << result.status.Reason().toStdString();
  EXPECT_EQ(result.path, folder_ + "/SS001.bmp");
  EXPECT_TRUE(Entries(folder_).isEmpty());
}

// Installed in /usr/bin, the captures go to the user's pictures folder, else the home folder; a
// copy kept in a folder of the user's own saves beside itself.
TEST_F(ReadOnlyFolderTest, StartsInTheFirstFolderTheUserMayWriteTo) {
  const QString pictures = Path("画像");
  ASSERT_TRUE(QDir(dir_.path()).mkdir("画像"));
  const QString home = dir_.path();
  QFile file(Path("a file"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  EXPECT_FALSE(WritableFolder(folder_));
  EXPECT_FALSE(WritableFolder(Path("a file")));
  EXPECT_FALSE(WritableFolder(Path("missing")));
  EXPECT_TRUE(WritableFolder(pictures));

  EXPECT_EQ(StartFolder(folder_, pictures, home), pictures);
  EXPECT_EQ(StartFolder(pictures, folder_, home), pictures);  // its own folder, writable
  EXPECT_EQ(StartFolder(folder_, Path("missing"), home), home);
  EXPECT_EQ(StartFolder(folder_, QString(), home), home);
  EXPECT_EQ(StartFolder(folder_, folder_, folder_), folder_);  // nowhere to write: the message will say why
}

// Below "失敗しました。" the user reads the folder and why.
TEST(FailureMessageTest, NamesTheFolderAndTheReason) {
  EXPECT_EQ(
      FailureMessage({CaptureOutcome::SaveFailed, "/usr/bin/SS001.bmp", rt::FileStatus::Error(EACCES)}, "/usr/bin"),
      QStringLiteral("失敗しました。\n\n保存先: /usr/bin\n理由: アクセスが拒否されました。"));
  EXPECT_EQ(FailureMessage({CaptureOutcome::ReadFailed}, "/tmp"),
            QStringLiteral("失敗しました。\n\n保存先: /tmp\n理由: クリップボードの画像を読み取れませんでした。"));
  EXPECT_EQ(FailureMessage({CaptureOutcome::ClearFailed, "/tmp/SS004.bmp"}, "/tmp"),
            QStringLiteral("失敗しました。\n\n保存先: /tmp\n"
                           "理由: /tmp/SS004.bmp に保存しましたが、クリップボードを空にできませんでした。"));
}

TEST_F(FolderTest, AFullDiskLeavesNoHalfWrittenFile) {
  const QByteArray small = QFile::encodeName(Path("small"));
  ASSERT_EQ(::mkdir(small.constData(), 0700), 0);
  if (::mount("tmpfs", small.constData(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
  }
  const SaveResult result = SaveToFirstFreeName(Path("small"), QByteArray(256 * 1024, 'x'));
  EXPECT_EQ(result.status.ErrorNumber(), ENOSPC);
  EXPECT_TRUE(Entries(Path("small")).isEmpty()) << Entries(Path("small")).join(' ').toStdString();
  ::umount(small.constData());
}

// A drive without hard links (FAT, exFAT: USB sticks and SD cards), and one that refuses the
// rename without replacing too (some network shares), as this kernel has no FAT: the faults are
// injected into a driver of the save with strace, and the temporary files are named ones, as on
// such drives.
TEST_F(FolderTest, SavesToDrivesWithoutHardLinksAndNeverReplaces) {
  if (const std::string why = rt::testing::StraceMissing(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    const char* what;
    QStringList injections;  // strace -e arguments
    int exitCode;
    QStringList entries;  // afterwards, beside SS001.bmp, which was there before
  };
  const Case cases[] = {
      {"no hard links: renamed without replacing", {"inject=link:error=EPERM"}, 0, {"SS001.bmp", "SS002.bmp"}},
      // The name is first held by an empty file of the save's own, which the rename replaces.
      {"no hard links, no rename without replacing: renamed over a name held for it",
       {"inject=link:error=EPERM", "inject=renameat2:error=EINVAL"},
       0,
       {"SS001.bmp", "SS002.bmp"}},
      {"the rename over the name held for it fails: nothing stays",
       {"inject=link:error=EPERM", "inject=renameat2:error=EINVAL", "inject=rename:error=EIO"},
       1,
       {"SS001.bmp"}},
      // The picture is saved, but its temporary name will not go: it must not stay as a hidden
      // second name of the picture (deleting the picture would not delete it).
      {"the temporary name cannot be removed", {"inject=unlink:error=EIO:when=1"}, 0, {"SS001.bmp", "SS002.bmp"}},
      // A drive that keeps no permissions: FAT through FUSE, or the kernel's, which refuses a mode
      // it cannot show.
      {"no permissions (FUSE)",
       {"inject=link:error=EPERM", "inject=fchmod:error=ENOSYS"},
       0,
       {"SS001.bmp", "SS002.bmp"}},
      {"no permissions (kernel)",
       {"inject=link:error=EPERM", "inject=fchmod:error=EPERM"},
       0,
       {"SS001.bmp", "SS002.bmp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& name : Entries()) QFile::remove(Path(name));
    Write("SS001.bmp", "mine");
    const rt::testing::ToolRun run = rt::testing::RunWrapped(rt::testing::StraceCommand(c.injections),
                                                             VORNICK_SAVE_TOOL, {"--named-temporaries", dir_.path()});
    const QString& output = run.output;
    EXPECT_EQ(run.exitCode, c.exitCode) << output.toStdString();
    EXPECT_EQ(Entries(), c.entries) << output.toStdString();
    EXPECT_EQ(Read("SS001.bmp"), "mine");
    if (c.exitCode == 0) {
      EXPECT_EQ(Read("SS002.bmp"), "BM picture");
      struct stat st{};
      ASSERT_EQ(::stat(QFile::encodeName(Path("SS002.bmp")).constData(), &st), 0);
      EXPECT_EQ(st.st_nlink, 1u);
    } else {
      EXPECT_TRUE(output.contains(QStringLiteral("ディスクの読み書きでエラーが起きました。"))) << output.toStdString();
    }
  }
}

// A FAT drive, as a USB stick holds it, through FUSE where the kernel has no FAT of its own.
TEST_F(FolderTest, SavesToAFatDrive) {
  const QString mkfs = QStandardPaths::findExecutable("mkfs.vfat", {"/usr/sbin", "/sbin"});
  const QString image = Path("fat.img"), fat = Path("fat");
  QDir().mkpath(fat);
  if (::geteuid() != 0 || mkfs.isEmpty() || QProcess::execute("truncate", {"-s", "8M", image}) != 0 ||
      QProcess::execute(mkfs, {image}) != 0) {
    GTEST_SKIP() << "no FAT image can be made here (needs root and dosfstools)";
  }
  if (QProcess::execute("mount", {"-o", "loop", image, fat}) != 0 &&
      QProcess::execute("fusefat", {"-o", "rw+", image, fat}) != 0) {
    GTEST_SKIP() << "no FAT drive can be mounted here (scripts/deps test installs fusefat)";
  }
  struct Unmount {
    QByteArray folder;
    ~Unmount() { ::umount2(folder.constData(), MNT_DETACH); }
  } unmount{QFile::encodeName(fat)};
  for (const char* name : {"SS001.bmp", "SS002.bmp"}) {
    const SaveResult result = SaveToFirstFreeName(fat, "BM picture");
    EXPECT_TRUE(result.status.Ok()) << result.status.Reason().toStdString();
    EXPECT_EQ(result.path, fat + "/" + name);
  }
  EXPECT_EQ(Entries(fat), (QStringList{"SS001.bmp", "SS002.bmp"}));
  EXPECT_EQ(Read("fat/SS002.bmp"), "BM picture");
}

// ---------------------------------------------------------------------------------------------
// One look at the clipboard

// The clipboard as a capture sees it, with a record of what the capture asked of it. A read
// answers at once unless `deferReads` holds it until FinishRead().
struct FakeClipboard {
  ClipboardState state = ClipboardState::Bitmap;
  QByteArray bitmap = "BM the picture";
  bool clearWorks = true;
  bool deferReads = false;
  quint64 copy = 1;
  int reads = 0;
  int clears = 0;
  std::function<void(QByteArray)> pendingRead;

  ClipboardAccess Access() {
    return {
        .copy = [this] { return copy; },
        .test = [this] { return state; },
        .readBitmap =
            [this](quint64 asked, std::function<void(QByteArray)> done) {
              ++reads;
              const QByteArray bytes = asked == copy ? bitmap : QByteArray();
              if (deferReads) {
                pendingRead = [done, bytes](const QByteArray&) { done(bytes); };
              } else {
                done(bytes);
              }
            },
        .clear =
            [this](quint64 asked) {
              ++clears;
              if (asked != copy) return ClearResult::Newer;
              if (!clearWorks) return ClearResult::Kept;
              state = ClipboardState::NoBitmap;
              ++copy;
              return ClearResult::Cleared;
            },
    };
  }
  void FinishRead() {
    auto read = std::move(pendingRead);
    pendingRead = nullptr;
    read({});
  }
  // Another program copies a picture.
  void Copy(const QByteArray& bytes) {
    state = ClipboardState::Bitmap;
    bitmap = bytes;
    ++copy;
  }
};

TEST_F(FolderTest, SavesABitmapThenEmptiesTheClipboard) {
  FakeClipboard clipboard;
  Capturer capturer;
  const CaptureReport first = capturer.Capture(dir_.path(), clipboard.Access());
  EXPECT_EQ(first.outcome, CaptureOutcome::Saved);
  EXPECT_EQ(first.path, Path("SS001.bmp"));
  EXPECT_FALSE(first.Failed());
  EXPECT_EQ(Read("SS001.bmp"), "BM the picture");
  EXPECT_EQ(clipboard.clears, 1);

  // The next look finds nothing; the next picture gets the next number.
  EXPECT_EQ(capturer.Capture(dir_.path(), clipboard.Access()).outcome, CaptureOutcome::Idle);
  clipboard.Copy("BM second");
  EXPECT_EQ(capturer.Capture(dir_.path(), clipboard.Access()).path, Path("SS002.bmp"));
  EXPECT_EQ(Read("SS002.bmp"), "BM second");
  EXPECT_EQ(clipboard.reads, 2);
}

TEST_F(FolderTest, LeavesTextAndAnUnreadableClipboardAlone) {
  for (const ClipboardState state : {ClipboardState::NoBitmap, ClipboardState::Unreadable}) {
    FakeClipboard clipboard{.state = state};
    Capturer capturer;
    const CaptureReport report = capturer.Capture(dir_.path(), clipboard.Access());
    EXPECT_EQ(report.outcome, state == ClipboardState::NoBitmap ? CaptureOutcome::Idle : CaptureOutcome::Unreadable);
    EXPECT_FALSE(report.Failed()) << "no message";
    EXPECT_EQ(clipboard.reads, 0);
    EXPECT_EQ(clipboard.clears, 0);
  }
  EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(FolderTest, AFailedSaveKeepsTheBitmapAndIsReportedOnce) {
  FakeClipboard clipboard;
  Capturer capturer;
  const QString gone = Path("gone");  // a folder removed after it was chosen

  const CaptureReport failed = capturer.Capture(gone, clipboard.Access());
  EXPECT_EQ(failed.outcome, CaptureOutcome::SaveFailed);
  EXPECT_TRUE(failed.Failed());
  EXPECT_EQ(failed.status.ErrorNumber(), ENOENT);
  EXPECT_EQ(clipboard.clears, 0) << "the picture is still the user's";

  // Five looks a second at the same picture in the same folder: not tried, not reported again.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(capturer.Capture(gone, clipboard.Access()).outcome, CaptureOutcome::Held);
  EXPECT_EQ(clipboard.reads, 1);

  // A new copy is tried again (and fails again); another folder takes the picture.
  clipboard.Copy("BM again");
  EXPECT_EQ(capturer.Capture(gone, clipboard.Access()).outcome, CaptureOutcome::SaveFailed);
  EXPECT_EQ(capturer.Capture(gone, clipboard.Access()).outcome, CaptureOutcome::Held);
  EXPECT_EQ(capturer.Capture(dir_.path(), clipboard.Access()).outcome, CaptureOutcome::Saved);
  EXPECT_EQ(Read("SS001.bmp"), "BM again");
  EXPECT_EQ(clipboard.clears, 1);

  // Once a save worked, the old failure is forgotten: the first folder is tried again.
  clipboard.Copy("BM third");
  EXPECT_EQ(capturer.Capture(gone, clipboard.Access()).outcome, CaptureOutcome::SaveFailed);
}

TEST_F(FolderTest, APictureThatCannotBeHadIsLeftOnTheClipboard) {
  FakeClipboard clipboard{.bitmap = {}};
  Capturer capturer;
  EXPECT_EQ(capturer.Capture(dir_.path(), clipboard.Access()).outcome, CaptureOutcome::ReadFailed);
  EXPECT_EQ(capturer.Capture(dir_.path(), clipboard.Access()).outcome, CaptureOutcome::Held);
  EXPECT_EQ(clipboard.clears, 0);
  EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(FolderTest, APictureSavedButNotClearedIsNotSavedAgain) {
  FakeClipboard clipboard{.clearWorks = false};
  Capturer capturer;
  const CaptureReport report = capturer.Capture(dir_.path(), clipboard.Access());
  EXPECT_EQ(report.outcome, CaptureOutcome::ClearFailed);
  EXPECT_TRUE(report.Failed());
  EXPECT_EQ(report.path, Path("SS001.bmp"));
  // Not another copy every 200 ms, whichever folder is chosen, until the clipboard changes.
  ASSERT_TRUE(QDir(dir_.path()).mkdir("other"));
  EXPECT_EQ(capturer.Capture(dir_.path(), clipboard.Access()).outcome, CaptureOutcome::Held);
  EXPECT_EQ(capturer.Capture(Path("other"), clipboard.Access()).outcome, CaptureOutcome::Held);
  clipboard.clearWorks = true;
  clipboard.Copy("BM next");
  EXPECT_EQ(capturer.Capture(dir_.path(), clipboard.Access()).path, Path("SS002.bmp"));
  EXPECT_EQ(Entries(), (QStringList{"SS001.bmp", "SS002.bmp", "other"}));
}

// A Wayland compositor's bridge offers a copy anew each time the focus moves: one file, one
// message, however often the same copy comes back; a copy of the same picture made again is a new
// file, whatever was copied between or not.
TEST_F(FolderTest, EachCopyIsSavedOnceAndTheSamePictureCopiedAgainIsANewFile) {
  FakeClipboard clipboard{.clearWorks = false};
  Capturer capturer;
  EXPECT_EQ(capturer.Capture(dir_.path(), clipboard.Access()).outcome, CaptureOutcome::ClearFailed);
  for (int offer = 0; offer < 6; ++offer) {
    const CaptureReport report = capturer.Capture(dir_.path(), clipboard.Access());  // the same copy again
    EXPECT_EQ(report.outcome, CaptureOutcome::Held) << "offer " << offer;
    EXPECT_FALSE(report.Failed()) << "no second message";
  }
  EXPECT_EQ(Entries(), QStringList{"SS001.bmp"});

  clipboard.clearWorks = true;
  for (const char* picture : {"BM the picture", "BM the picture", "BM another", "BM the picture"}) {
    clipboard.Copy(picture);
    EXPECT_EQ(capturer.Capture(dir_.path(), clipboard.Access()).outcome, CaptureOutcome::Saved) << picture;
    EXPECT_EQ(capturer.Capture(dir_.path(), clipboard.Access()).outcome, CaptureOutcome::Idle) << "emptied";
  }
  EXPECT_EQ(Entries(), (QStringList{"SS001.bmp", "SS002.bmp", "SS003.bmp", "SS004.bmp", "SS005.bmp"}));
  EXPECT_EQ(Read("SS003.bmp"), "BM the picture");
}

// Under a flood of copies a newer one can take the clipboard between the read and the emptying:
// that is no failure, the newer copy stays and is the next one saved.
TEST_F(FolderTest, ANewerCopyTakingTheClipboardIsNoFailureAndIsSavedNext) {
  FakeClipboard clipboard{.deferReads = true};
  Capturer capturer;
  std::vector<CaptureReport> reports;
  auto record = [&reports](const CaptureReport& report) { reports.push_back(report); };

  capturer.Capture(dir_.path(), clipboard.Access(), record);
  ASSERT_TRUE(reports.empty()) << "the read is still under way";
  // Looks while the read runs do nothing, and start no second read.
  capturer.Capture(dir_.path(), clipboard.Access(), record);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].outcome, CaptureOutcome::Reading);
  EXPECT_EQ(clipboard.reads, 1);

  const quint64 first = clipboard.copy;
  clipboard.pendingRead = [done = clipboard.pendingRead, &clipboard](const QByteArray& bytes) {
    clipboard.Copy("BM newer");  // copied while the first picture was on its way
    done(bytes);
  };
  clipboard.FinishRead();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1].outcome, CaptureOutcome::Saved);
  EXPECT_FALSE(reports[1].Failed()) << "no message";
  EXPECT_EQ(Read("SS001.bmp"), "BM the picture");
  EXPECT_NE(clipboard.copy, first);
  EXPECT_EQ(clipboard.state, ClipboardState::Bitmap) << "the newer copy was not emptied";

  clipboard.deferReads = false;
  EXPECT_EQ(capturer.Capture(dir_.path(), clipboard.Access()).outcome, CaptureOutcome::Saved);
  EXPECT_EQ(Read("SS002.bmp"), "BM newer");
  EXPECT_EQ(clipboard.state, ClipboardState::NoBitmap);
}

// A read that ends after the window is gone reports to nobody.
TEST_F(FolderTest, AReadEndingAfterTheCapturerIsGoneReportsNothing) {
  FakeClipboard clipboard{.deferReads = true};
  int reports = 0;
  {
    Capturer capturer;
    capturer.Capture(dir_.path(), clipboard.Access(), [&reports](const CaptureReport&) { ++reports; });
  }
  clipboard.FinishRead();
  EXPECT_EQ(reports, 0);
  EXPECT_TRUE(Entries().isEmpty());
  EXPECT_EQ(clipboard.clears, 0);
}

}  // namespace
}  // namespace vornick
