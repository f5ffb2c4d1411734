// The real Vornick under an X server (run inside scripts/with-xvfb): xclip copies a text and a
// PNG picture; the text stays, the picture becomes SS001.bmp with the same pixels and leaves the
// clipboard.
//   vornick_end_to_end_test PATH_TO_VORNICK
// Vornick saves into the folder that holds its program file, so the test runs a copy of it placed
// in a fresh temporary folder.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

QString vornickProgram;

bool Eventually(const std::function<bool()>& condition, int milliseconds = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > milliseconds) return false;
    QThread::msleep(50);
  }
  return true;
}

QByteArray RunTool(const QString& tool, const QStringList& args, int* exitCode = nullptr) {
  QProcess process;
  process.start(tool, args);
  process.waitForFinished(10000);
  if (exitCode) *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return process.readAllStandardOutput();
}

QStringList Targets() {
  return QString::fromUtf8(RunTool("xclip", {"-selection", "clipboard", "-t", "TARGETS", "-o"}))
      .split(u'\n', Qt::SkipEmptyParts);
}

class VornickEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    program_ = dir_.filePath("Vornick");
    ASSERT_TRUE(QFile::copy(vornickProgram, program_));
    ASSERT_TRUE(QFile::setPermissions(program_, QFile::permissions(vornickProgram)));
    vornick_.setProcessChannelMode(QProcess::ForwardedChannels);
    vornick_.start(program_, {});
    ASSERT_TRUE(vornick_.waitForStarted());
    // Its window is up, so its timer runs.
    int code = 0;
    RunTool("xdotool", {"search", "--sync", "--name", "^Vornick$"}, &code);
    ASSERT_EQ(code, 0) << "no Vornick window";
  }
  void TearDown() override {
    for (QProcess* process : {&vornick_, &text_, &picture_}) {
      if (process->state() == QProcess::NotRunning) continue;
      process->terminate();
      if (!process->waitForFinished(5000)) process->kill();
      process->waitForFinished();
    }
  }

  // xclip takes the clipboard and serves it in the foreground until it loses it.
  static void Copy(QProcess& xclip, const QByteArray& bytes, const QStringList& type = {}) {
    xclip.start("xclip", QStringList{"-selection", "clipboard", "-quiet"} + type);
    ASSERT_TRUE(xclip.waitForStarted());
    xclip.write(bytes);
    xclip.waitForBytesWritten(5000);  // there is no event loop here to do it
    xclip.closeWriteChannel();
    ASSERT_TRUE(Eventually([] { return !Targets().isEmpty(); }));
  }
  QStringList Entries() const {
    return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }

  QTemporaryDir dir_;
  QString program_;
  QProcess vornick_;
  QProcess text_;
  QProcess picture_;
};

TEST_F(VornickEndToEnd, SavesAPictureFromTheClipboardAndLeavesTextAlone) {
  Copy(text_, "コピーした文字");
  QThread::msleep(1500);  // several looks at the clipboard
  EXPECT_EQ(RunTool("xclip", {"-selection", "clipboard", "-o"}), "コピーした文字");
  EXPECT_EQ(text_.state(), QProcess::Running) << "the text was taken off the clipboard";
  EXPECT_EQ(Entries(), QStringList{"Vornick"});

  QImage image(64, 48, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(4 * x, 5 * y, (x ^ y) * 3));
  }
  const QString png = QDir(QDir::tempPath()).filePath(QStringLiteral("vornick-e2e-%1.png").arg(getpid()));
  ASSERT_TRUE(image.save(png, "PNG"));
  QFile file(png);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray pngBytes = file.readAll();
  file.close();
  QFile::remove(png);
  Copy(picture_, pngBytes, {"-t", "image/png"});

  const QString saved = dir_.filePath("SS001.bmp");
  ASSERT_TRUE(Eventually([&] { return QFile::exists(saved); })) << "no SS001.bmp";
  EXPECT_TRUE(picture_.waitForFinished(5000)) << "xclip still holds the picture";
  EXPECT_TRUE(Eventually([] { return Targets().isEmpty(); })) << Targets().join(' ').toStdString();
  const QImage back(saved, "BMP");
  EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image);
  QFile bmp(saved);
  ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
  EXPECT_TRUE(bmp.read(2) == "BM");
  EXPECT_EQ(Entries(), (QStringList{"SS001.bmp", "Vornick"}));
  EXPECT_EQ(vornick_.state(), QProcess::Running);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  for (const char* tool : {"xclip", "xdotool"}) {
    if (QStandardPaths::findExecutable(tool).isEmpty()) {
      std::printf("SKIP: %s is not installed (scripts/deps test)\n", tool);
      return 77;
    }
  }
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::printf("SKIP: needs an X server (run inside scripts/with-xvfb)\n");
    return 77;
  }
  if (argc < 2) {
    std::printf("usage: vornick_end_to_end_test PATH_TO_VORNICK\n");
    return 2;
  }
  vornickProgram = QString::fromLocal8Bit(argv[1]);
  return RUN_ALL_TESTS();
}
