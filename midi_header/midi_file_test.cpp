// Tests of reading a file's first bytes: files of every length, read-only files, and the names
// that are no regular file (missing, folder, named pipe, device), which must never block.
#include "midi_header/midi_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <chrono>
#include <functional>
#include <future>

namespace kestrode {
namespace {

using Status = HeaderRead::Status;

class MidiFileTest : public ::testing::Test {
 protected:
  QByteArray PathOf(const char* name) const { return QFile::encodeName(dir.filePath(name)); }
  QByteArray Write(const char* name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return PathOf(name);
  }

  QTemporaryDir dir;
};

TEST_F(MidiFileTest, ReadsUpToFourteenBytesOfARegularFile) {
  const QByteArray header("MThd\0\0\0\x06\0\x01\0\x02\x01\xE0", 14);
  struct Case {
    const char* name;
    QByteArray content;
    QByteArray expected;
  };
  const Case cases[] = {
      {"song.mid", header + QByteArray("MTrk\0\0\0\x04", 8), header},
      {"exact.mid", header, header},
      {"short.mid", QByteArray("MTh"), QByteArray("MTh")},
      {"empty.mid", QByteArray(), QByteArray()},
      {"名前 に 空白.MID", header, header},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HeaderRead read = ReadHeaderBytes(Write(c.name, c.content));
    EXPECT_EQ(read.status, Status::Ok);
    EXPECT_EQ(read.bytes, c.expected);
  }
#ifndef _WIN32  // a symbolic link on Windows takes a privilege most users lack
  // Through a symbolic link, the file it points to.
  ASSERT_EQ(::symlink(PathOf("song.mid").constData(), PathOf("link.mid").constData()), 0);
  EXPECT_EQ(ReadHeaderBytes(PathOf("link.mid")).bytes, header);
#endif
}

#ifdef _WIN32
TEST_F(MidiFileTest, AReadOnlyFileCanBeRead) {
  const QByteArray path = Write("readonly.mid", "MThd");
  ASSERT_TRUE(SetFileAttributesA(path.constData(), FILE_ATTRIBUTE_READONLY));
  const HeaderRead read = ReadHeaderBytes(path);
  SetFileAttributesA(path.constData(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(read.status, Status::Ok);
  EXPECT_EQ(read.bytes, "MThd");
}

// Windows opens a device by its name in any folder; none is opened.
TEST_F(MidiFileTest, WhatIsNoFileOnADriveCannotBeOpened) {
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.mid"));
  const QByteArray cases[] = {PathOf("missing.mid"), PathOf("folder.mid"), "NUL", "CON",
                              PathOf("COM1.mid"),    "\\\\.\\NUL",         "",    "\"" + PathOf("missing.mid") + "\""};
  for (const QByteArray& path : cases) {
    SCOPED_TRACE(path.toStdString());
    const HeaderRead read = ReadHeaderBytes(path);
    EXPECT_EQ(read.status, Status::CannotOpen);
    EXPECT_TRUE(read.bytes.isEmpty());
  }
}
#else

// Runs `check` in a child process as an ordinary user: the user running the test, or nobody when
// that is root, whom permissions do not stop. Gives kPassed, kFailed, or kNoOrdinaryUser when root
// could not become nobody.
enum ChildResult { kPassed = 0, kFailed = 1, kNoOrdinaryUser = 77 };
int AsOrdinaryUser(const std::function<bool()>& check) {
  const pid_t child = ::fork();
  if (child < 0) return kFailed;
  if (child == 0) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(kNoOrdinaryUser);
    }
    ::_exit(check() ? kPassed : kFailed);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return kFailed;
  return WEXITSTATUS(status);
}

TEST_F(MidiFileTest, AReadOnlyFileCanBeRead) {
  const QByteArray path = Write("readonly.mid", "MThd");
  ASSERT_EQ(::chmod(path.constData(), 0444), 0);
  EXPECT_EQ(ReadHeaderBytes(path).status, Status::Ok);
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
  const int result = AsOrdinaryUser([&] {
    const HeaderRead read = ReadHeaderBytes(path);
    return read.status == Status::Ok && read.bytes == "MThd";
  });
  if (result == kNoOrdinaryUser) GTEST_SKIP() << "cannot drop from root to an ordinary user here";
  EXPECT_EQ(result, kPassed) << "the file could not be read without the right to write it";
}

// The file is there, so it is no missing file: it is one that cannot be read.
TEST_F(MidiFileTest, AFileTheUserMayNotReadIsAFailedRead) {
  const QByteArray path = Write("secret.mid", "MThd");
  ASSERT_EQ(::chmod(path.constData(), 0200), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
  const int result = AsOrdinaryUser([&] {
    const HeaderRead read = ReadHeaderBytes(path);
    return read.status == Status::ReadFailed && read.bytes.isEmpty();
  });
  if (result == kNoOrdinaryUser) GTEST_SKIP() << "cannot drop from root to an ordinary user here";
  EXPECT_EQ(result, kPassed) << "a file that may not be read was not told apart from a missing one";
}

TEST_F(MidiFileTest, WhatIsNoRegularFileCannotBeOpened) {
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.mid"));
  const QByteArray missing = PathOf("missing.mid");
  const QByteArray cases[] = {missing, PathOf("folder.mid"), "/dev/null", "", "\"" + missing + "\""};
  for (const QByteArray& path : cases) {
    SCOPED_TRACE(path.toStdString());
    const HeaderRead read = ReadHeaderBytes(path);
    EXPECT_EQ(read.status, Status::CannotOpen);
    EXPECT_TRUE(read.bytes.isEmpty());
  }
}

TEST_F(MidiFileTest, ANamedPipeIsRefusedAtOnce) {
  const QByteArray fifo = PathOf("pipe.mid");
  ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
  auto reading = std::async(std::launch::async, [&] { return ReadHeaderBytes(fifo); });
  if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Blocked waiting for a writer: be one for a moment so the test ends.
    const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    ADD_FAILURE() << "reading a named pipe blocked";
  }
  EXPECT_EQ(reading.get().status, Status::CannotOpen);
}

TEST_F(MidiFileTest, AFailedReadIsToldApartFromAFailedOpen) {
  // A regular file whose read fails: the process's own memory at address 0, which is never mapped.
  if (::access("/proc/self/mem", R_OK) != 0) GTEST_SKIP() << "/proc/self/mem is not readable here";
  EXPECT_EQ(ReadHeaderBytes("/proc/self/mem").status, Status::ReadFailed);
}
#endif

}  // namespace
}  // namespace kestrode
