// The filter run under faults from outside: a full disk, a read-only drive, injected I/O errors,
// a kill in the middle and a user without write permission. Every time the file keeps its old
// text under its own name (or, during a backup, under the backup's too) and no temporary file is
// left. These need root (mounts, strace, other users) and skip with the reason where it is missing.
#include "filter_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace strikel {
namespace {

using rt::CodePage;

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

  struct Outcome {
    int exitCode = -1;
    QString report;
  };
  // Runs the filter tool, under `wrapper` (strace or setpriv and their arguments) if given.
  static Outcome RunTool(QStringList wrapper, const QStringList& toolArguments) {
    QStringList arguments = toolArguments;
    QString program = QStringLiteral(STRIKEL_FILTER_TOOL);
    if (!wrapper.isEmpty()) {
      arguments = wrapper.mid(1) + QStringList{program} + toolArguments;
      program = wrapper.front();
    }
    QProcess process;
    process.setProcessEnvironment(ToolEnvironment());
    process.start(program, arguments);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput())};
  }
  // The leak checker of a sanitized build cannot work under strace, and is not what these test.
  static QProcessEnvironment ToolEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    return environment;
  }
  // Whether strace can trace here (a container may forbid ptrace).
  static bool StraceWorks(std::string& why) {
    QProcess probe;
    probe.start(QStringLiteral("strace"), {"-o", "/dev/null", "true"});
    if (!probe.waitForFinished(20000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
      why = "strace is missing or may not trace here (scripts/deps test installs it)";
      return false;
    }
    return true;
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
  folder_ = base_.filePath("files");
  QDir().mkpath(folder_);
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
  std::string why;
  if (!StraceWorks(why)) GTEST_SKIP() << why;
  struct Case {
    const char* name;
    QStringList injections;  // strace -e arguments
    bool backup;
    bool pathOnly;  // count only the calls on the file itself
    const char* reason;
  };
  const Case cases[] = {
      {"reading the file", {"inject=read:error=EIO:when=1"}, true, true, "読み込めません：ディスクの読み書き"},
      {"writing the new text", {"inject=write:error=EIO:when=1"}, true, false, "書き込めません：ディスクの読み書き"},
      {"a full disk", {"inject=write:error=ENOSPC:when=1"}, false, false, "ディスクの空き領域が足りません"},
      {"flushing it to disk", {"inject=fsync:error=EIO:when=1"}, true, false, "書き込めません"},
      // The backup is made, then the new text cannot take the name: the backup goes again.
      {"giving it the name", {"inject=rename:error=EIO:when=1"}, true, false, "書き込めません"},
      // No second names here: the file moves aside, the new text cannot take the name, the file
      // moves back.
      {"a drive without hard links",
       {"inject=link:error=EPERM:when=1", "inject=renameat2:error=EIO:when=2"},
       true,
       false,
       "書き込めません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Write("a.txt", kText);
    QStringList strace = {"strace", "-f", "-o", "/dev/null"};
    if (c.pathOnly) strace << "-P" << path;
    for (const QString& injection : c.injections) strace << "-e" << injection;
    QStringList arguments = {"ab", path};
    if (c.backup) arguments.prepend(QStringLiteral("--backup"));
    const Outcome outcome = RunTool(strace, arguments);
    EXPECT_EQ(outcome.exitCode, 1) << outcome.report.toStdString();
    EXPECT_TRUE(outcome.report.contains(QString::fromUtf8(c.reason))) << outcome.report.toStdString();
    EXPECT_TRUE(outcome.report.contains(QStringLiteral("これらのファイルは元のままです。")));
    EXPECT_EQ(Read("a.txt"), kText);
    EXPECT_EQ(Names(), QStringList{"a.txt"});
  }

  // On a drive without hard links the backup still works, by moving the file aside.
  const QString path = Write("a.txt", kText);
  const Outcome outcome =
      RunTool({"strace", "-f", "-o", "/dev/null", "-e", "inject=link:error=EPERM:when=1"}, {"--backup", "ab", path});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.report.toStdString();
  EXPECT_EQ(Read("a.txt"), "keep\r\nkeep too");
  EXPECT_EQ(Read("a.txt.bak"), kText);
}

// The pid of the one process that strace (pid `tracer`) runs.
pid_t TracedChild(qint64 tracer) {
  QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(tracer));
  if (!children.open(QIODevice::ReadOnly)) return 0;
  return static_cast<pid_t>(children.readAll().trimmed().split(' ').value(0).toInt());
}

TEST_F(FaultTest, KillInTheMiddleLeavesTheOldText) {
  std::string why;
  if (!StraceWorks(why)) GTEST_SKIP() << why;
  // Held up while writing the new text, or just before it takes the file's name (the backup
  // made by then), and killed there.
  for (const char* held : {"inject=write:delay_enter=20000000:when=1", "inject=rename:delay_enter=20000000:when=1"}) {
    SCOPED_TRACE(held);
    folder_ = base_.filePath(QString::fromLatin1(held).section(':', 0, 0).section('=', 1));
    QDir().mkpath(folder_);
    const QString path = Write("a.txt", kText);
    QProcess tracer;
    tracer.setProcessEnvironment(ToolEnvironment());
    tracer.start(QStringLiteral("strace"),
                 {"-f", "-o", "/dev/null", "-e", held, STRIKEL_FILTER_TOOL, "--backup", "ab", path});
    ASSERT_TRUE(tracer.waitForStarted());
    // Wait until the new text's temporary file is there: the tool is then held up.
    bool heldUp = false;
    for (int i = 0; i < 200 && !heldUp; ++i) {
      QThread::msleep(25);
      heldUp = Names().size() >= 2 && (QByteArray(held).contains("write") || Names().contains("a.txt.bak"));
    }
    ASSERT_TRUE(heldUp) << Names().join(' ').toStdString();
    const pid_t child = TracedChild(tracer.processId());
    ASSERT_GT(child, 0);
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    tracer.kill();  // strace itself may sit out the delay; the tool is gone already
    ASSERT_TRUE(tracer.waitForFinished(20000));
    EXPECT_EQ(Read("a.txt"), kText);
    if (Names().contains("a.txt.bak")) {
      EXPECT_EQ(Read("a.txt.bak"), kText);
    }
  }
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
  const Outcome probe = RunTool(asNobody, {});
  if (probe.exitCode != 2) GTEST_SKIP() << "the user nobody cannot run the tool here (" << probe.exitCode << ")";

  const Outcome outcome = RunTool(asNobody, {"ab", locked, open});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_TRUE(outcome.report.contains(locked + QStringLiteral("\r\n　書き込めません：アクセスが拒否されました。")))
      << outcome.report.toStdString();
  EXPECT_EQ(Read("locked.txt"), kText);
  EXPECT_EQ(Read("open.txt"), "keep\r\nkeep too");
  struct stat st {};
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

}  // namespace
}  // namespace strikel
