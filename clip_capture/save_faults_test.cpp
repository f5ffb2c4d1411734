// The save on a drive without hard links or a rename that never replaces (FAT through FUSE), where
// an empty file of the save's own holds the name until the picture takes it: stopped there, a
// program that writes to that name keeps what it wrote, and a save killed there leaves a picture
// that the next save puts back under its name.
#include "runtime/testing/strace_probe.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>

namespace vornick {
namespace {

class PlaceholderTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir_.filePath(name); }
  QByteArray Read(const QString& name) const {
    QFile file(Path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
  }
  QStringList Entries() const {
    return QDir(dir_.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  }

  // Starts the save tool as on such a drive, stopped right after it has made the empty file that
  // holds SS001.bmp; false where that cannot be done here.
  bool StartHeld(QProcess& tracer, const QString& trace) {
    const QString held = Path("SS001.bmp");
    tracer.setProcessEnvironment(rt::testing::ToolEnvironment());
    tracer.start("strace", {"-f", "-o", trace, "-P", held, "-e", "trace=openat,link,renameat2", "-e",
                            "inject=link:error=EPERM", "-e", "inject=renameat2:error=EINVAL", "-e",
                            "inject=openat:signal=STOP:when=1", VORNICK_SAVE_TOOL, "--named-temporaries", dir_.path()});
    if (!tracer.waitForStarted()) return false;
    auto stopped = [&] {
      QFile file(trace);
      return file.open(QIODevice::ReadOnly) && file.readAll().contains("--- stopped by SIGSTOP ---");
    };
    for (int i = 0; i < 2000 && !stopped(); ++i) QThread::msleep(25);
    return stopped() && rt::testing::TracedChild(tracer.processId()) > 0;
  }

  QTemporaryDir dir_;
};

TEST_F(PlaceholderTest, AProgramThatWritesToTheHeldNameKeepsWhatItWrote) {
  if (const std::string why = rt::testing::StraceMissing(); !why.empty()) GTEST_SKIP() << why;
  QProcess tracer;
  ASSERT_TRUE(StartHeld(tracer, dir_.filePath("trace")));
  EXPECT_EQ(Read("SS001.bmp"), "");
  {
    QFile theirs(Path("SS001.bmp"));
    ASSERT_TRUE(theirs.open(QIODevice::WriteOnly | QIODevice::Truncate));
    theirs.write("theirs");
  }
  ::kill(rt::testing::TracedChild(tracer.processId()), SIGCONT);
  ASSERT_TRUE(tracer.waitForFinished(60000));
  EXPECT_EQ(tracer.exitCode(), 0) << tracer.readAllStandardOutput().toStdString();
  EXPECT_EQ(Read("SS001.bmp"), "theirs");
  EXPECT_EQ(Read("SS002.bmp"), "BM picture");
  EXPECT_EQ(Entries(), (QStringList{"SS001.bmp", "SS002.bmp", "trace"}));
}

TEST_F(PlaceholderTest, APictureThatAKilledSaveLeftIsPutBackByTheNextSave) {
  if (const std::string why = rt::testing::StraceMissing(); !why.empty()) GTEST_SKIP() << why;
  QProcess tracer;
  ASSERT_TRUE(StartHeld(tracer, dir_.filePath("trace")));
  const pid_t child = rt::testing::TracedChild(tracer.processId());
  ::kill(child, SIGKILL);
  tracer.kill();
  ASSERT_TRUE(tracer.waitForFinished(20000));
  // Until the killed tool has let go of its files and locks: it is gone, or a zombie.
  auto gone = [&] {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray fields = stat.readAll();
    const qsizetype end = fields.lastIndexOf(')');
    return end < 0 || end + 2 >= fields.size() || fields[end + 2] == 'Z' || fields[end + 2] == 'X';
  };
  for (int i = 0; i < 3000 && !gone(); ++i) QThread::msleep(10);
  ASSERT_TRUE(gone());
  const QStringList hidden = Entries().filter(QStringLiteral(".SS001.bmp.saving-"));
  ASSERT_EQ(hidden.size(), 1) << Entries().join(' ').toStdString();
  EXPECT_EQ(Read("SS001.bmp"), "");
  const rt::testing::ToolRun next = rt::testing::RunWrapped({}, VORNICK_SAVE_TOOL, {dir_.path()});
  EXPECT_EQ(next.exitCode, 0) << next.output.toStdString();
  EXPECT_EQ(Read("SS001.bmp"), "BM picture");
  EXPECT_EQ(Read("SS002.bmp"), "BM picture");
  EXPECT_EQ(Entries(), (QStringList{"SS001.bmp", "SS002.bmp", "trace"}));
}

}  // namespace
}  // namespace vornick
