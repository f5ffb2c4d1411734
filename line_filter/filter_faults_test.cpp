// The filter run under faults from outside: a full disk, a read-only drive, injected I/O errors,
// a kill in the middle and a user without write permission. Every time the file keeps its old
// text under its own name (or, during a backup, under the backup's too) and no temporary file is
// left. These need root (mounts, strace, other users) and skip with the reason where it is missing.
#include "line_filter/filter_files.h"
#include "runtime/testing/strace_probe.h"
#include "runtime/testing/test_printing.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace strikel {
namespace {

using rt::CodePage;
using rt::testing::StraceCommand;
using rt::testing::StraceMissing;
using rt::testing::TracedChild;

const FilterOptions kAb = {"ab", "\r\n", true};
const QByteArray kText = "ab\r\nkeep\r\nab 2\r\nkeep too";

class FaultTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return QDir(folder_).filePath(name); }
  QString Write(const QString& name, const QByteArray& bytes) const {
    QFile file(Path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  }
  QByteArray Read(const QString& name) const {
    QFile file(Path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
  }
  QStringList Names() const {
    return QDir(folder_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  }
  static bool Root() { return ::geteuid() == 0; }

  // Mounts a file system of `type` on a new folder "mnt" of the temporary folder; false (with
  // the reason in `why`) where the machine does not allow it.
  bool Mount(const char* source, const char* type, unsigned long flags, const char* data, std::string& why) {
    if (!Root()) {
      why = "mounting needs root";
      return false;
    }
    QDir(base_.path()).mkdir("mnt");
    mounted_ = QFile::encodeName(base_.filePath("mnt"));
    if (::mount(source, mounted_.constData(), type, flags, data) != 0) {
      why = std::string("mount refused: ") + std::strerror(errno);
      mounted_.clear();
      return false;
    }
    return true;
  }
  void TearDown() override {
    for (const QByteArray& point : extraMounts_) ::umount2(point.constData(), MNT_DETACH);
    if (!mounted_.isEmpty()) ::umount2(mounted_.constData(), MNT_DETACH);
  }

  // Runs the filter tool, under `wrapper` (StraceCommand(), or setpriv and its arguments) if given.
  static rt::testing::ToolRun RunTool(const QStringList& wrapper, const QStringList& toolArguments,
                                      const QString& cacheFolder = {}) {
    QProcessEnvironment environment = rt::testing::ToolEnvironment();
    if (!cacheFolder.isEmpty()) environment.insert(QStringLiteral("XDG_CACHE_HOME"), cacheFolder);
    return rt::testing::RunWrapped(wrapper, QStringLiteral(STRIKEL_FILTER_TOOL), toolArguments, environment);
  }

  // The files of what follows go in a new folder of this name under the test's own.
  void WorkIn(const QString& name) {
    folder_ = base_.filePath(name);
    QDir().mkpath(folder_);
  }

  QTemporaryDir base_;
  QString folder_ = base_.path();
  QByteArray mounted_;
  std::vector<QByteArray> extraMounts_;
};

TEST_F(FaultTest, FullDiskLeavesTheFileAsItWas) {
  std::string why;
  if (!Mount("tmpfs", "tmpfs", 0, "size=1m", why)) GTEST_SKIP() << why;
  folder_ = QFile::decodeName(mounted_);
  QByteArray big;
  while (big.size() < 700 * 1024) big += "a line that stays\r\n";
  big += "ab\r\n";
  const QString path = Write("a.txt", big);
  for (bool backup : {false, true}) {
    const RunReport report = FilterFiles({path}, kAb, backup, CodePage::Utf8);
    ASSERT_EQ(report.failures.size(), 1u) << backup;
    EXPECT_EQ(report.failures[0].failure, Failure::CannotWrite);
    EXPECT_EQ(report.failures[0].status.ErrorNumber(), ENOSPC);
    EXPECT_EQ(Read("a.txt"), big);
    EXPECT_EQ(Names(), QStringList{"a.txt"});
  }
}

TEST_F(FaultTest, ReadOnlyDriveLeavesTheFileAsItWas) {
  WorkIn("files");
  Write("a.txt", kText);
  std::string why;
  if (!Mount(QFile::encodeName(folder_).constData(), nullptr, MS_BIND, nullptr, why)) GTEST_SKIP() << why;
  if (::mount(nullptr, mounted_.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    GTEST_SKIP() << "read-only remount refused: " << std::strerror(errno);
  }
  const QString readOnly = QFile::decodeName(mounted_) + QStringLiteral("/a.txt");
  for (bool backup : {false, true}) {
    const RunReport report = FilterFiles({readOnly}, kAb, backup, CodePage::Utf8);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].failure, Failure::CannotWrite);
    EXPECT_EQ(report.failures[0].status.ErrorNumber(), EROFS);
  }
  EXPECT_EQ(Read("a.txt"), kText);
  EXPECT_EQ(Names(), QStringList{"a.txt"});
}

TEST_F(FaultTest, InjectedErrorsLeaveTheFileAsItWas) {
  if (const std::string why = StraceMissing(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    const char* name;
    QStringList injections;  // strace -e arguments
    bool backup;
    bool pathOnly;  // count only the calls on the file itself
    const char* reason;
    bool namedTemporaries = false;
  };
  const Case cases[] = {
      {"reading the file", {"inject=read:error=EIO:when=1"}, true, true, "読み込めません：ディスクの読み書き"},
      {"writing the new text", {"inject=write:error=EIO:when=1"}, true, false, "書き込めません：ディスクの読み書き"},
      {"a full disk", {"inject=write:error=ENOSPC:when=1"}, false, false, "ディスクの空き領域が足りません"},
      {"flushing it to disk", {"inject=fsync:error=EIO:when=1"}, true, false, "書き込めません"},
      // The backup is made, then the new text cannot take the name: the backup goes again.
      {"giving it the name", {"inject=rename,renameat2:error=EIO:when=1"}, true, false, "書き込めません"},
      // No second names here, and no unnamed files: the file moves aside, the new text cannot
      // take the name, the file moves back.
      {"a drive without hard links",
       {"inject=link:error=EPERM", "inject=renameat2:error=EIO:when=2"},
       true,
       false,
       "書き込めません",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Write("a.txt", kText);
    const QStringList strace = StraceCommand(c.injections, c.pathOnly ? QStringList{path} : QStringList{});
    QStringList arguments = {"ab", path};
    if (c.backup) arguments.prepend(QStringLiteral("--backup"));
    if (c.namedTemporaries) arguments.prepend(QStringLiteral("--named-temporaries"));
    const rt::testing::ToolRun outcome = RunTool(strace, arguments);
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output.toStdString();
    EXPECT_TRUE(outcome.output.contains(QString::fromUtf8(c.reason))) << outcome.output.toStdString();
    EXPECT_TRUE(outcome.output.contains(QStringLiteral("これらのファイルは元のままです。")));
    EXPECT_EQ(Read("a.txt"), kText);
    EXPECT_EQ(Names(), QStringList{"a.txt"});
  }

  // On a drive without hard links the backup still works, by moving the file aside.
  const QString path = Write("a.txt", kText);
  const rt::testing::ToolRun outcome =
      RunTool(StraceCommand({"inject=link:error=EPERM"}), {"--named-temporaries", "--backup", "ab", path});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
  EXPECT_EQ(Read("a.txt"), "keep\r\nkeep too");
  EXPECT_EQ(Read("a.txt.bak"), kText);
}

// A drive that has neither hard links nor a rename that refuses to replace (FAT through FUSE, some
// network shares): the backup is still made, the file still never replaces an existing backup,
// and nothing is left behind. Shown on such a drive where one can be mounted, and everywhere by
// refusing those calls with the errors such a drive gives.
TEST_F(FaultTest, ADriveWithoutHardLinksOrANoReplaceRename) {
  if (const std::string why = StraceMissing(); !why.empty()) GTEST_SKIP() << why;
  const QStringList asFat = StraceCommand({"inject=link:error=EPERM", "inject=renameat2:error=EINVAL"});
  auto check = [&](const QStringList& wrapper, const QStringList& named) {
    for (const QString& name : Names()) QFile::remove(Path(name));
    const QString path = Write("a.txt", kText);
    const rt::testing::ToolRun backedUp = RunTool(wrapper, named + QStringList{"--backup", "ab", path});
    EXPECT_EQ(backedUp.exitCode, 0) << backedUp.output.toStdString();
    EXPECT_EQ(Read("a.txt"), "keep\r\nkeep too");
    EXPECT_EQ(Read("a.txt.bak"), kText);
    // An existing backup is never replaced.
    const rt::testing::ToolRun again = RunTool(wrapper, named + QStringList{"--backup", "ab", path});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.output.contains(QStringLiteral("バックアップ %1.bak が既にあります。").arg(path)))
        << again.output.toStdString();
    EXPECT_EQ(Read("a.txt.bak"), kText);
    Write("a.txt", kText);
    const rt::testing::ToolRun plain = RunTool(wrapper, named + QStringList{"ab", path});
    EXPECT_EQ(plain.exitCode, 0) << plain.output.toStdString();
    EXPECT_EQ(Read("a.txt"), "keep\r\nkeep too");
    EXPECT_EQ(Names(), (QStringList{"a.txt", "a.txt.bak"}));
  };
  {
    SCOPED_TRACE("calls refused as such a drive refuses them");
    check(asFat, {"--named-temporaries"});
  }
  const QString image = base_.filePath("fat.img");
  const QString mkfs = QStandardPaths::findExecutable("mkfs.vfat", {"/usr/sbin", "/sbin"});
  if (!Root() || mkfs.isEmpty() || QProcess::execute("truncate", {"-s", "8M", image}) != 0 ||
      QProcess::execute(mkfs, {image}) != 0) {
    GTEST_SKIP() << "no FAT image can be made here (needs root and dosfstools)";
  }
  QDir(base_.path()).mkdir("fat");
  const QString fat = base_.filePath("fat");
  if (QProcess::execute("fusefat", {"-o", "rw+", image, fat}) != 0) {
    GTEST_SKIP() << "no FAT drive can be mounted through FUSE here (scripts/deps test installs fusefat)";
  }
  extraMounts_.push_back(QFile::encodeName(fat));
  SCOPED_TRACE("a FAT drive through FUSE");
  folder_ = fat;
  check({}, {});
}

// Waits until the killed process has let go of its files (and their locks): until it is gone or
// a zombie. Under strace only once strace has gone too, which may otherwise hold it at its exit.
bool WaitUntilGone(pid_t pid) {
  for (int i = 0; i < 3000; ++i) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray fields = stat.readAll();
    const qsizetype end = fields.lastIndexOf(')');
    if (end < 0 || end + 2 >= fields.size() || fields[end + 2] == 'Z' || fields[end + 2] == 'X') return true;
    QThread::msleep(10);
  }
  return false;
}

// Whether the process holds an unnamed file of the folder open: O_TMPFILE shows in /proc as
// "FOLDER/#INODE (deleted)".
bool HoldsUnnamedFile(pid_t pid, const QString& folder) {
  const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
  for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    char target[4096];
    const ssize_t length = ::readlink(QFile::encodeName(fds + u'/' + fd).constData(), target, sizeof target);
    if (length > 0 && QFile::decodeName(QByteArray(target, length)).startsWith(folder + QStringLiteral("/#")))
      return true;
  }
  return false;
}

TEST_F(FaultTest, KillInTheMiddleLeavesTheOldTextAndNothingForLong) {
  if (const std::string why = StraceMissing(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    const char* what;
    const char* held;       // held up there for a minute, and killed
    bool namedTemporaries;  // as on a drive without unnamed files
  };
  const Case cases[] = {
      {"writing the new text", "inject=write:delay_enter=60000000:when=1", false},
      {"just before the new text takes the name", "inject=rename,renameat2:delay_enter=60000000:when=1", false},
      {"writing the new text on a drive without unnamed files", "inject=write:delay_enter=60000000:when=1", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkIn(QString::number(++n));
    const QString path = Write("a.txt", kText);
    const QStringList named = c.namedTemporaries ? QStringList{"--named-temporaries"} : QStringList{};
    QProcess tracer;
    rt::testing::StartWrapped(tracer, StraceCommand({c.held}), STRIKEL_FILTER_TOOL,
                              named + QStringList{"--backup", "ab", path});
    ASSERT_TRUE(tracer.waitForStarted());
    auto temporaries = [&] { return Names().filter(QRegularExpression("^\\.a\\.txt\\.saving-[A-Za-z0-9]{6}$")); };
    // Held up once the new text's file is there (and the backup, before the rename).
    bool heldUp = false;
    for (int i = 0; i < 2000 && !heldUp; ++i) {
      QThread::msleep(25);
      if (QByteArray(c.held).contains("rename")) {
        heldUp = Names().contains("a.txt.bak") && !temporaries().isEmpty();
      } else {
        heldUp =
            c.namedTemporaries ? !temporaries().isEmpty() : HoldsUnnamedFile(TracedChild(tracer.processId()), folder_);
      }
    }
    ASSERT_TRUE(heldUp) << Names().join(' ').toStdString();
    const pid_t child = TracedChild(tracer.processId());
    ASSERT_GT(child, 0);
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    tracer.kill();  // strace itself may sit out the delay
    ASSERT_TRUE(tracer.waitForFinished(20000));
    ASSERT_TRUE(WaitUntilGone(child));
    EXPECT_EQ(Read("a.txt"), kText);
    if (Names().contains("a.txt.bak")) {
      EXPECT_EQ(Read("a.txt.bak"), kText);
    }
    // An unnamed file goes with the process. A named one stays until a later run finds it,
    // locked by no one and unchanged for a while; here it is made older.
    const QStringList left = temporaries();
    EXPECT_EQ(Names().size(), 1 + Names().contains("a.txt.bak") + left.size()) << Names().join(' ').toStdString();
    if (!c.namedTemporaries && !QByteArray(c.held).contains("rename")) {
      EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
      continue;
    }
    ASSERT_EQ(left.size(), 1) << Names().join(' ').toStdString();
    const struct timespec past[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(Path(left[0])).constData(), past, 0), 0);
    const rt::testing::ToolRun again = RunTool({}, named + QStringList{"ab", path});
    EXPECT_EQ(again.exitCode, 0) << again.output.toStdString();
    EXPECT_EQ(Read("a.txt"), "keep\r\nkeep too");
    EXPECT_TRUE(temporaries().isEmpty()) << Names().join(' ').toStdString();
  }
}

// A kill while the new text goes over the old in place leaves the old text in the safety copy.
// The next run on the file removes a copy it knows to be spent (the file holds the old text, or
// the whole new one) and otherwise names it and leaves the file alone, on every run until the
// user has seen to it. The text is large enough to be written in several pieces.
TEST_F(FaultTest, AKillDuringARewriteInPlaceIsNeverSilent) {
  if (const std::string why = StraceMissing(); !why.empty()) GTEST_SKIP() << why;
  QByteArray old;
  for (int i = 0; old.size() < 3 * 1024 * 1024; ++i) old += i % 100 == 0 ? "ab\r\n" : "keep this line\r\n";
  QByteArray filtered = old;
  filtered.replace("ab\r\n", "");
  struct Case {
    const char* what;
    const char* injection;  // on the calls on the file itself
    bool spent;             // what the next run finds
  };
  const Case cases[] = {
      {"before the new text is written", "inject=pwrite64:error=EIO:signal=KILL:when=1", true},
      {"half-way through the new text", "inject=pwrite64:error=EIO:signal=KILL:when=2", false},
      {"once the new text is whole, before it is synced", "inject=fsync:error=EIO:signal=KILL:when=1", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkIn(QString::number(++n));
    const QString path = Write("a.txt", old);
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(Path("other.txt")).constData()), 0);
    const rt::testing::ToolRun killed = RunTool(StraceCommand({c.injection}, {path}), {"ab", path});
    EXPECT_EQ(killed.exitCode, -1) << killed.output.toStdString();
    const QStringList copies = Names().filter(QRegularExpression("^\\.a\\.txt\\.original-[A-Za-z0-9]{6}$"));
    ASSERT_EQ(copies.size(), 1) << Names().join(' ').toStdString();
    EXPECT_EQ(Read(copies[0]), old);
    const QByteArray left = Read("a.txt");
    if (c.spent) {
      EXPECT_TRUE(left == old || left == filtered);
      const rt::testing::ToolRun again = RunTool({}, {"ab", path});
      EXPECT_EQ(again.exitCode, 0) << again.output.toStdString();
      EXPECT_EQ(again.output.trimmed(), QStringLiteral("でけた"));
      EXPECT_EQ(Read("a.txt"), filtered);
      EXPECT_EQ(Names(), (QStringList{"a.txt", "other.txt"}));
      continue;
    }
    EXPECT_NE(left, old);
    EXPECT_NE(left, filtered);
    for (int run = 0; run < 2; ++run) {
      const rt::testing::ToolRun again = RunTool({}, {"ab", path});
      EXPECT_EQ(again.exitCode, 1);
      EXPECT_TRUE(again.output.contains(
          path + QStringLiteral("\r\n　前回の書き換えが途中で終わっています。書き換える前の内容は ") + Path(copies[0]) +
          QStringLiteral(" にあります。")))
          << again.output.toStdString();
      EXPECT_EQ(Read("a.txt"), left);
      EXPECT_EQ(Read(copies[0]), old);
      EXPECT_EQ(Names(), (QStringList{copies[0], "a.txt", "other.txt"}));
    }
  }
}

// A text of several pieces, with the search text in one line of 100, and what the filter makes of it.
QByteArray LargeText() {
  QByteArray old;
  for (int i = 0; old.size() < 3 * 1024 * 1024; ++i) old += i % 100 == 0 ? "ab\r\n" : "keep this line\r\n";
  return old;
}

// The safety copy that a killed rewrite in place left belongs to the file that its record names by
// its whole name, device and inode, though its own name keeps only the first 200 bytes of the
// file's: another file whose name begins with the same bytes, and whose text is the copy's, is
// filtered without taking the copy for its own and removing it.
TEST_F(FaultTest, ASafetyCopyBelongsOnlyToTheFileItsRecordNames) {
  if (const std::string why = StraceMissing(); !why.empty()) GTEST_SKIP() << why;
  const QByteArray old = LargeText();
  const QString common = QString(66, u'あ') + QStringLiteral("xx");  // 200 bytes in UTF-8
  const QString b = Write(common + QStringLiteral("-b.txt"), old);
  ASSERT_EQ(::link(QFile::encodeName(b).constData(), QFile::encodeName(Path("other.txt")).constData()), 0);
  const rt::testing::ToolRun killed =
      RunTool(StraceCommand({"inject=pwrite64:error=EIO:signal=KILL:when=2"}, {b}), {"ab", b});
  ASSERT_EQ(killed.exitCode, -1) << killed.output.toStdString();
  const QStringList copies = Names().filter(QStringLiteral(".original-"));
  ASSERT_EQ(copies.size(), 1) << Names().join(' ').toStdString();

  const QString a = Write(common + QStringLiteral("-a.txt"), old);
  const rt::testing::ToolRun other = RunTool({}, {"ab", a});
  EXPECT_EQ(other.output.trimmed(), QStringLiteral("でけた"));
  EXPECT_EQ(Names().filter(QStringLiteral(".original-")), copies);
  EXPECT_EQ(Read(copies[0]), old);
  const rt::testing::ToolRun again = RunTool({}, {"ab", b});
  EXPECT_TRUE(again.output.contains(QStringLiteral("前回の書き換えが途中で終わっています。書き換える前の内容は ") +
                                    Path(copies[0])))
      << again.output.toStdString();
}

// On a drive without extended attributes (here ramfs as the cache folder), the record of a safety
// copy in the cache folder is a small file beside it, synced before the text is overwritten: after
// a kill the next run still finds the copy and names it, instead of taking the half-written file
// for a whole one.
TEST_F(FaultTest, ACopyInTheCacheOfADriveWithoutAttributesIsFoundAfterAKill) {
  if (const std::string why = StraceMissing(); !why.empty()) GTEST_SKIP() << why;
  std::string why;
  if (!Mount("ramfs", "ramfs", 0, nullptr, why)) GTEST_SKIP() << why;
  const QString cache = QFile::decodeName(mounted_);
  WorkIn("append-only");
  const QByteArray old = LargeText();
  const QString path = Write("a.txt", old);
  if (QProcess::execute("chattr", {"+a", folder_}) != 0) GTEST_SKIP() << "this file system has no chattr +a";
  struct Unlock {
    QString folder;
    ~Unlock() { QProcess::execute("chattr", {"-a", folder}); }
  } unlock{folder_};
  const rt::testing::ToolRun killed =
      RunTool(StraceCommand({"inject=pwrite64:error=EIO:signal=KILL:when=2"}, {path}), {"ab", path}, cache);
  ASSERT_EQ(killed.exitCode, -1) << killed.output.toStdString();
  const QString copies = cache + QStringLiteral("/japanese-desktop-utilities");
  const QStringList left = QDir(copies).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  ASSERT_EQ(left.size(), 2) << left.join(' ').toStdString();
  EXPECT_EQ(left[1], left[0] + QStringLiteral(".record"));
  const QByteArray halfWritten = Read("a.txt");
  ASSERT_NE(halfWritten, old);
  for (int run = 0; run < 2; ++run) {
    const rt::testing::ToolRun again = RunTool({}, {"ab", path}, cache);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.output.contains(QStringLiteral("前回の書き換えが途中で終わっています。書き換える前の内容は ") +
                                      copies + u'/' + left[0]))
        << again.output.toStdString();
    EXPECT_EQ(Read("a.txt"), halfWritten);
  }
}

// Runs the filter tool under strace until it is stopped right after the `when`th call that `call`
// names (among the calls on `path`, where given), does `whileStopped`, and lets the tool go on to
// its end.
rt::testing::ToolRun RunStoppedAt(const QString& trace, const QString& call, const QString& path,
                                  const QStringList& arguments, const std::function<void(pid_t)>& whileStopped,
                                  int when = 1) {
  QProcess tracer;
  QStringList strace = {"strace", "-f",
                        "-o",     trace,
                        "-e",     "trace=" + call,
                        "-e",     "inject=" + call + ":signal=STOP:when=" + QString::number(when)};
  if (!path.isEmpty()) strace << "-P" << path;
  rt::testing::StartWrapped(tracer, strace, STRIKEL_FILTER_TOOL, arguments);
  if (!tracer.waitForStarted()) return {};
  auto stopped = [&] {
    QFile file(trace);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains("--- stopped by SIGSTOP ---");
  };
  for (int i = 0; i < 2000 && !stopped(); ++i) QThread::msleep(25);
  const pid_t child = TracedChild(tracer.processId());
  if (!stopped() || child <= 0) {
    tracer.kill();
    tracer.waitForFinished();
    return {};
  }
  whileStopped(child);
  ::kill(child, SIGCONT);
  if (!tracer.waitForFinished(60000)) return {};
  return {tracer.exitCode(), QString::fromUtf8(tracer.readAllStandardOutput())};
}

// Whether the kernel is breaking a lease on the file of inode `inode`: a program waits to open it.
bool LeaseBreaking(ino_t inode) {
  QFile locks(QStringLiteral("/proc/locks"));
  if (!locks.open(QIODevice::ReadOnly)) return false;
  const QByteArray mark = ':' + QByteArray::number(qulonglong(inode)) + ' ';
  for (const QByteArray& line : locks.readAll().split('\n')) {
    if (line.contains("LEASE") && line.contains("BREAKING") && line.contains(mark)) return true;
  }
  return false;
}

// A program that writes through another name of a file (a second hard link) while the file is
// rewritten in place loses nothing. Where the drive has leases, its open waits until the old text
// is back, and then it writes to the file as it was; elsewhere, what it appended is found by the
// file's size before the file is cut to its new length, and stays after the old text.
TEST_F(FaultTest, AWriterThroughAnotherNameDuringARewriteInPlaceLosesNothing) {
  if (const std::string why = StraceMissing(); !why.empty()) GTEST_SKIP() << why;
  for (const bool leases : {true, false}) {
    SCOPED_TRACE(leases ? "with leases" : "without leases");
    WorkIn(leases ? "leases" : "none");
    const QString path = Write("a.txt", kText);
    const QByteArray other = QFile::encodeName(Path("other.txt"));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), other.constData()), 0);
    struct stat st{};
    ASSERT_EQ(::stat(other.constData(), &st), 0);
    std::atomic<bool> written{false};
    std::thread writer;
    const QStringList arguments = leases ? QStringList{"ab", path} : QStringList{"--no-leases", "ab", path};
    const rt::testing::ToolRun outcome =
        RunStoppedAt(base_.filePath(QStringLiteral("trace-%1").arg(leases)), "pwrite64", path, arguments, [&](pid_t) {
          writer = std::thread([&] {
            const int fd = ::open(other.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (fd >= 0) {
              written = ::write(fd, "ab appended\r\n", 13) == 13;
              ::close(fd);
            }
          });
          // With a lease, the writer waits in its open while the rewrite goes on.
          for (int i = 0; i < 2000 && !(leases ? LeaseBreaking(st.st_ino) : written.load()); ++i) QThread::msleep(5);
          EXPECT_EQ(written.load(), !leases);
        });
    writer.join();
    EXPECT_TRUE(written.load());
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output.toStdString();
    EXPECT_TRUE(outcome.output.contains(leases ? QStringLiteral("ほかのプログラムが書き込み中です。")
                                               : QStringLiteral("読み込んだ後でほかのプログラムが変更しました。")))
        << outcome.output.toStdString();
    EXPECT_EQ(Read("a.txt"), kText + "ab appended\r\n");
    EXPECT_EQ(Read("other.txt"), kText + "ab appended\r\n");
    EXPECT_EQ(Names(), (QStringList{"a.txt", "other.txt"}));
  }
}

// A line that another program adds to the file while it is being filtered is never lost, also on a
// drive without leases: the file stays as that program left it, and the report says why. The run is stopped once the
// new text (or the safety copy of a rewrite in place) is on disk, the line is added, and the run goes on.
TEST_F(FaultTest, AWriteOfAnotherProgramIsNeverLost) {
  if (const std::string why = StraceMissing(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    const char* what;
    bool backup;
    bool secondName;  // rewritten in place
  };
  const Case cases[] = {
      {"replaced in one rename", false, false},
      {"with the backup", true, false},
      {"rewritten in place", false, true},
      {"in place with the backup", true, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkIn(QString::number(++n));
    const QString path = Write("a.txt", kText);
    if (c.secondName) {
      ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(Path("other.txt")).constData()), 0);
    }
    const QString trace = base_.filePath(QStringLiteral("trace%1").arg(n));
    QProcess tracer;
    // Without leases, as on a network drive, which would hold this test's write until the tool
    // goes on (AnOpenWriterOrOneThatOpensMeanwhileKeepsWhatItWrites shows them).
    QStringList arguments = {"--no-leases", "ab", path};
    if (c.backup) arguments.insert(1, QStringLiteral("--backup"));
    // strace notes in its own output when the tool has stopped.
    rt::testing::StartWrapped(
        tracer, {"strace", "-f", "-o", trace, "-e", "trace=fsync", "-e", "inject=fsync:signal=STOP:when=1"},
        STRIKEL_FILTER_TOOL, arguments);
    ASSERT_TRUE(tracer.waitForStarted());
    auto stopped = [&] {
      QFile file(trace);
      return file.open(QIODevice::ReadOnly) && file.readAll().contains("--- stopped by SIGSTOP ---");
    };
    for (int i = 0; i < 2000 && !stopped(); ++i) QThread::msleep(25);
    ASSERT_TRUE(stopped());
    {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::Append));
      file.write("ab appended\r\n");
    }
    const pid_t child = TracedChild(tracer.processId());
    ASSERT_GT(child, 0);
    ASSERT_EQ(::kill(child, SIGCONT), 0);
    ASSERT_TRUE(tracer.waitForFinished(60000));
    const QString report = QString::fromUtf8(tracer.readAllStandardOutput());
    EXPECT_EQ(tracer.exitCode(), 1) << report.toStdString();
    EXPECT_TRUE(report.contains(path + QStringLiteral("\r\n　読み込んだ後でほかのプログラムが変更しました。")))
        << report.toStdString();
    EXPECT_EQ(Read("a.txt"), kText + "ab appended\r\n");
    EXPECT_EQ(Names(), (c.secondName ? QStringList{"a.txt", "other.txt"} : QStringList{"a.txt"}));
  }
}

// Where the drive has leases, a file that another program holds open for writing (a logger that
// appends now and then) is left alone, and so is one that a program opens for writing while it is
// filtered, even one that looked the file up just before the new text took its name and waits in
// its open: it goes on with the file as it was. The box says so.
TEST_F(FaultTest, AnOpenWriterOrOneThatOpensMeanwhileKeepsWhatItWrites) {
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "rewritten in place" : "replaced");
    WorkIn(inPlace ? "open-in-place" : "open");
    const QString path = Write("a.txt", kText);
    if (inPlace) {
      ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(Path("b.txt")).constData()), 0);
    }
    const int logger = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(logger, 0);
    const rt::testing::ToolRun outcome = RunTool({}, {"ab", path});
    EXPECT_EQ(::write(logger, "ab logged\r\n", 11), 11);
    ::close(logger);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.output.contains(
        path +
        QStringLiteral("\r\n　ほかのプログラムが書き込み中です。その書き込みを消さないよう、そのままにしました。")))
        << outcome.output.toStdString();
    EXPECT_EQ(Read("a.txt"), kText + "ab logged\r\n");
  }

  if (const std::string why = StraceMissing(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    const char* what;
    const char* call;  // the tool stops right after it, the writer opens the file and waits
    int when;
    bool secondName;
  };
  const Case cases[] = {
      // The fifth call of fcntl on the file is the last look at the lease before the new text takes
      // the name (after taking it, one look for each of the two pieces read, one before the backup).
      {"just before the new text takes the name", "fcntl", 5, false},
      {"while the safety copy is made", "fsync", 1, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkIn(QStringLiteral("opens-%1").arg(++n));
    const QString path = Write("a.txt", kText);
    if (c.secondName) {
      ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(Path("b.txt")).constData()), 0);
    }
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    std::atomic<bool> written{false};
    std::thread writer;
    // fsync: the copy's is not on the file's path.
    const QString watched = QByteArray(c.call) == "fsync" ? QString() : path;
    const rt::testing::ToolRun outcome = RunStoppedAt(
        base_.filePath(QStringLiteral("trace-opens-%1").arg(n)), c.call, watched, {"ab", path},
        [&](pid_t) {
          writer = std::thread([&] {
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (fd >= 0) {
              written = ::write(fd, "ab appended\r\n", 13) == 13;
              ::close(fd);
            }
          });
          for (int i = 0; i < 2000 && !LeaseBreaking(st.st_ino) && !written; ++i) QThread::msleep(5);
          EXPECT_FALSE(written.load()) << "the writer did not wait";
        },
        c.when);
    writer.join();
    EXPECT_TRUE(written.load());
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output.toStdString();
    EXPECT_TRUE(outcome.output.contains(QStringLiteral("ほかのプログラムが書き込み中です。")))
        << outcome.output.toStdString();
    EXPECT_EQ(Read("a.txt"), kText + "ab appended\r\n");
    EXPECT_EQ(Names(), c.secondName ? (QStringList{"a.txt", "b.txt"}) : QStringList{"a.txt"});
  }
}

// In a folder where names can be added but never removed (chattr +a), nothing is left there: the
// file is rewritten in place with its safety copy in the cache folder, and a backup is a copy of
// its own, not a second name of the file. After a rewrite in place whose safety copy cannot be
// removed, the report says so, and the next run removes it.
TEST_F(FaultTest, AFolderThatKeepsEveryNameGetsNoLeftovers) {
  if (!Root()) GTEST_SKIP() << "chattr +a needs root";
  const QString cache = base_.filePath("cache");
  WorkIn("append-only");
  const QString path = Write("a.txt", kText);
  if (QProcess::execute("chattr", {"+a", folder_}) != 0) GTEST_SKIP() << "this file system has no chattr +a";
  struct Unlock {
    QString folder;
    ~Unlock() { QProcess::execute("chattr", {"-a", folder}); }
  } unlock{folder_};
  const rt::testing::ToolRun plain = RunTool({}, {"ab", path}, cache);
  EXPECT_EQ(plain.exitCode, 0) << plain.output.toStdString();
  EXPECT_EQ(Read("a.txt"), "keep\r\nkeep too");
  EXPECT_EQ(Names(), QStringList{"a.txt"});

  Write("a.txt", kText);
  const rt::testing::ToolRun backedUp = RunTool({}, {"--backup", "ab", path}, cache);
  EXPECT_EQ(backedUp.exitCode, 0) << backedUp.output.toStdString();
  EXPECT_EQ(Read("a.txt"), "keep\r\nkeep too");
  EXPECT_EQ(Read("a.txt.bak"), kText);
  EXPECT_EQ(Names(), (QStringList{"a.txt", "a.txt.bak"}));
  struct stat st{};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_EQ(st.st_nlink, 1u);
  EXPECT_TRUE(QDir(cache + "/japanese-desktop-utilities").isEmpty());

  if (const std::string why = StraceMissing(); !why.empty()) GTEST_SKIP() << why;
  WorkIn("linked");
  const QString linked = Write("a.txt", kText);
  ASSERT_EQ(::link(QFile::encodeName(linked).constData(), QFile::encodeName(Path("other.txt")).constData()), 0);
  const rt::testing::ToolRun kept = RunTool(StraceCommand({"inject=unlink:error=EIO:when=1"}), {"ab", linked});
  const QStringList copies = Names().filter(QRegularExpression("^\\.a\\.txt\\.original-[A-Za-z0-9]{6}$"));
  ASSERT_EQ(copies.size(), 1) << Names().join(' ').toStdString();
  EXPECT_EQ(Read("other.txt"), "keep\r\nkeep too");
  EXPECT_NE(kept.output.trimmed(), QStringLiteral("でけた"));
  EXPECT_TRUE(kept.output.contains(Path(copies[0]))) << kept.output.toStdString();
  const rt::testing::ToolRun again = RunTool({}, {"ab", linked});
  EXPECT_EQ(again.output.trimmed(), QStringLiteral("でけた"));
  EXPECT_EQ(Names(), (QStringList{"a.txt", "other.txt"}));
}

TEST_F(FaultTest, AFileTheUserMayNotWriteIsNotReplaced) {
  if (!Root()) GTEST_SKIP() << "running as another user needs root";
  // A folder anyone may write to, and in it a read-only file of the user "nobody" (65534), and
  // one the user may write.
  ASSERT_EQ(::chmod(QFile::encodeName(folder_).constData(), 0777), 0);
  const QString locked = Write("locked.txt", kText);
  const QString open = Write("open.txt", kText);
  for (const QString& path : {locked, open}) ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
  ::chmod(QFile::encodeName(locked).constData(), 0444);
  ::chmod(QFile::encodeName(open).constData(), 0640);
  const QStringList asNobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  const rt::testing::ToolRun probe = RunTool(asNobody, {});
  if (probe.exitCode != 2) GTEST_SKIP() << "the user nobody cannot run the tool here (" << probe.exitCode << ")";

  const rt::testing::ToolRun outcome = RunTool(asNobody, {"ab", locked, open});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_TRUE(outcome.output.contains(locked + QStringLiteral("\r\n　書き込めません：アクセスが拒否されました。")))
      << outcome.output.toStdString();
  EXPECT_EQ(Read("locked.txt"), kText);
  EXPECT_EQ(Read("open.txt"), "keep\r\nkeep too");
  struct stat st{};
  ASSERT_EQ(::stat(QFile::encodeName(open).constData(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(), (QStringList{"locked.txt", "open.txt"}));

  // Root filtering someone else's file leaves it theirs.
  Write("open.txt", kText);
  EXPECT_TRUE(FilterFiles({open}, kAb, false, CodePage::Utf8).failures.empty());
  ASSERT_EQ(::stat(QFile::encodeName(open).constData(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
}

// What a file is besides its text stays as it was, for an ordinary user too: a file of a shared
// folder that belongs to someone else, or to a group the user is not in, and the user's own file
// in a folder the user may not write. A new file could not have them, so the text goes in place.
TEST_F(FaultTest, AFileKeepsItsOwnerAndGroupAndNeedsNoWritableFolder) {
  if (!Root()) GTEST_SKIP() << "running as another user needs root";
  // The user "nobody" (65534) in the group 4242 of the shared folder; the group 4243 is not theirs.
  ASSERT_EQ(::chmod(QFile::encodeName(base_.path()).constData(), 0755), 0);
  const QString shared = base_.filePath("shared"), locked = base_.filePath("locked"), cache = base_.filePath("cache");
  struct Folder {
    QString path;
    uid_t uid;
    gid_t gid;
    mode_t mode;
  };
  for (const Folder& f :
       {Folder{shared, 0, 4242, 02775}, Folder{locked, 0, 0, 0755}, Folder{cache, 65534, 65534, 0700}}) {
    ASSERT_TRUE(QDir().mkpath(f.path));
    ASSERT_EQ(::chown(QFile::encodeName(f.path).constData(), f.uid, f.gid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(f.path).constData(), f.mode), 0);
  }
  struct File {
    QString path;
    uid_t uid;
    gid_t gid;
    mode_t mode;
  };
  const File files[] = {{shared + "/group.txt", 0, 4242, 0664},
                        {shared + "/other.txt", 0, 4243, 0666},
                        {locked + "/own.txt", 65534, 65534, 0644}};
  auto stat = [](const QString& path) {
    struct stat st{};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
  };
  auto write = [&](const File& f) {
    QFile file(f.path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(kText);
    file.close();
    ASSERT_EQ(::chown(QFile::encodeName(f.path).constData(), f.uid, f.gid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(f.path).constData(), f.mode), 0);
  };
  auto read = [](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
  };
  auto names = [](const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  };
  std::vector<ino_t> inodes;
  for (const File& f : files) {
    write(f);
    inodes.push_back(stat(f.path).st_ino);
  }
  const QStringList asNobody = {"setpriv", "--reuid=65534", "--regid=65534", "--groups=4242"};
  if (RunTool(asNobody, {}).exitCode != 2) GTEST_SKIP() << "the user nobody cannot run the tool here";

  const rt::testing::ToolRun outcome = RunTool(asNobody, {"ab", files[0].path, files[1].path, files[2].path}, cache);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
  for (std::size_t i = 0; i < std::size(files); ++i) {
    SCOPED_TRACE(files[i].path.toStdString());
    const struct stat st = stat(files[i].path);
    EXPECT_EQ(read(files[i].path), "keep\r\nkeep too");
    EXPECT_EQ(st.st_ino, inodes[i]);
    EXPECT_EQ(st.st_uid, files[i].uid);
    EXPECT_EQ(st.st_gid, files[i].gid);
    EXPECT_EQ(st.st_mode & 07777, files[i].mode);
  }
  EXPECT_EQ(names(shared), (QStringList{"group.txt", "other.txt"}));
  EXPECT_EQ(names(locked), QStringList{"own.txt"});
  EXPECT_TRUE(names(cache + "/japanese-desktop-utilities").isEmpty())
      << names(cache + "/japanese-desktop-utilities").join(' ').toStdString();

  // With the backup, a full copy of the old text, the user's own; none can be made where the
  // folder may not be written, and that file stays as it was.
  write(files[0]);
  write(files[2]);
  const rt::testing::ToolRun backedUp = RunTool(asNobody, {"--backup", "ab", files[0].path, files[2].path}, cache);
  EXPECT_EQ(backedUp.exitCode, 1);
  EXPECT_TRUE(backedUp.output.contains(files[2].path +
                                       QStringLiteral("\r\n　バックアップを作れません：アクセスが拒否されました。")))
      << backedUp.output.toStdString();
  EXPECT_EQ(read(files[0].path), "keep\r\nkeep too");
  EXPECT_EQ(read(files[0].path + ".bak"), kText);
  EXPECT_EQ(stat(files[0].path).st_ino, inodes[0]);
  EXPECT_EQ(stat(files[0].path).st_nlink, 1u);
  EXPECT_EQ(stat(files[0].path + ".bak").st_uid, 65534u);
  EXPECT_EQ(read(files[2].path), kText);
  EXPECT_EQ(names(locked), QStringList{"own.txt"});
}

// A rewrite in place (here of a file with a second name) that fails half-way writes the old text
// back from its safety copy, and removes the copy; only when that fails too does the copy stay,
// and the report says where it is. A rewrite whose text is not what the file gives back when read
// anew has failed too.
TEST_F(FaultTest, ARewriteInPlaceThatFailsPutsTheOldTextBack) {
  if (const std::string why = StraceMissing(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    const char* what;
    const char* injection;
    bool backup;
    bool pathOnly = false;  // count only the calls on the file itself
  };
  const Case cases[] = {
      {"cutting the file to its new length", "inject=ftruncate:error=EIO:when=1", false},
      {"syncing the new text", "inject=fsync:error=EIO:when=2", false},
      {"with the backup", "inject=ftruncate:error=EIO:when=1", true},
      // The drive says it wrote the new text (14 bytes) but keeps the old bytes, as Debian 12's
      // fusefat gave zeros back: what is read back is not the new text.
      {"a drive that does not keep what it was given", "inject=pwrite64:retval=14:when=1", false, true},
  };
  const QByteArray other = QFile::encodeName(Path("other.txt"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = Write("a.txt", kText);
    ::unlink(other.constData());
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), other.constData()), 0);
    QStringList arguments = {"ab", path};
    if (c.backup) arguments.prepend(QStringLiteral("--backup"));
    const rt::testing::ToolRun outcome =
        RunTool(StraceCommand({c.injection}, c.pathOnly ? QStringList{path} : QStringList{}), arguments);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.output.contains(QStringLiteral("書き込めません：ディスクの読み書きでエラーが起きました。")))
        << outcome.output.toStdString();
    EXPECT_TRUE(outcome.output.contains(QStringLiteral("これらのファイルは元のままです。")));
    EXPECT_EQ(Read("a.txt"), kText);
    EXPECT_EQ(Read("other.txt"), kText);
    EXPECT_EQ(Names(), (QStringList{"a.txt", "other.txt"}));
  }

  const QString path = Write("a.txt", kText);
  const rt::testing::ToolRun outcome = RunTool(StraceCommand({"inject=ftruncate:error=EIO"}), {"ab", path});
  EXPECT_EQ(outcome.exitCode, 1);
  const QStringList copies = Names().filter(QRegularExpression("^\\.a\\.txt\\.original-[A-Za-z0-9]{6}$"));
  ASSERT_EQ(copies.size(), 1) << Names().join(' ').toStdString();
  EXPECT_EQ(Read(copies[0]), kText);
  EXPECT_TRUE(outcome.output.contains(QStringLiteral("元の内容は %1 にあります。").arg(Path(copies[0]))))
      << outcome.output.toStdString();
}

}  // namespace
}  // namespace strikel
