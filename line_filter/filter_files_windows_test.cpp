// Tests of Strikel's filter run on Windows: what Windows refuses, and paths named the Windows way.
#include "line_filter/filter_files.h"

#include "runtime/testing/test_printing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <windows.h>

#include <cerrno>

namespace strikel {
namespace {

using rt::CodePage;

// Runs FilterFiles over real files in a temporary folder on Windows, then checks the report, the
// bytes and the names left behind. The fixture addresses files by bare name, and each test gets a
// folder of its own, so Names() can be compared exactly. One test follows a successful run with
// its backup. The other passes four paths that fail for different reasons and hands the resulting
// report to ReportText.
const FilterOptions kAb = {"ab", "\r\n", true};

class FilterFilesWindowsTest : public ::testing::Test {
 protected:
  // As Qt gives a dropped file's path: with forward slashes.
  QString Path(const QString& name) const { return dir_.filePath(name); }
  QString Shown(const QString& name) const { return QDir::toNativeSeparators(Path(name)); }
  // The file is closed when `file` goes out of scope, so no write handle of the test's own is left
  // when the filter opens it.
  QString Write(const QString& name, const QByteArray& bytes) const {
    QFile file(Path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return Path(name);
  }
  // The marker keeps a file that cannot be opened apart from an empty one.
  QByteArray Read(const QString& name) const {
    QFile file(Path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
  }
  QStringList Names() const {
    return QDir(dir_.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  }

  QTemporaryDir dir_;
};

TEST_F(FilterFilesWindowsTest, FiltersAndKeepsTheOldFileAsBackup) {
  // The first line holds "ab" and goes together with its CR LF, which leaves "xy\r\n".
  const QString path = Write("a.txt", "ab1\r\nxy\r\n");
  const RunReport report = FilterFiles({path}, kAb, true, CodePage::Cp932);
  EXPECT_EQ(report.filtered, 1);
  EXPECT_EQ(Read("a.txt"), "xy\r\n");
  EXPECT_EQ(Read("a.txt.bak"), "ab1\r\nxy\r\n");
  EXPECT_EQ(Names(), (QStringList{"a.txt", "a.txt.bak"}));
}

// Every path of the closing report in one form, the Windows one, the backup's too; a file with the
// read-only attribute and one another program holds open for writing stay as they were.
TEST_F(FilterFilesWindowsTest, WhatWindowsRefusesIsReportedWithWindowsPaths) {
  const QString taken = Write("taken.txt", "ab\r\n");
  Write("taken.txt.bak", "older backup");
  const QString readOnly = Write("readonly.txt", "ab\r\n");
  ASSERT_TRUE(SetFileAttributesW(QDir::toNativeSeparators(readOnly).toStdWString().c_str(), FILE_ATTRIBUTE_READONLY));
  const QString open = Write("open.txt", "ab\r\n");
  // The handle shares reading and writing but not deletion, and must stay open until FilterFiles
  // returns.
  const HANDLE other = CreateFileW(QDir::toNativeSeparators(open).toStdWString().c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  // NUL is a device name, so no file is written for it.
  const RunReport report = FilterFiles({taken, readOnly, open, Path("NUL")}, kAb, true, CodePage::Cp932);
  CloseHandle(other);
  // Windows refuses to delete a read-only file, so the attribute goes before dir_ removes the
  // folder.
  SetFileAttributesW(QDir::toNativeSeparators(readOnly).toStdWString().c_str(), FILE_ATTRIBUTE_NORMAL);
  // Failures follow the order of the paths; stopping here keeps the indexes below in range.
  ASSERT_EQ(report.failures.size(), 4u);
  EXPECT_EQ(report.failures[0].failure, Failure::BackupExists);
  EXPECT_EQ(report.failures[1].failure, Failure::CannotWrite);
  EXPECT_EQ(report.failures[1].status.ErrorNumber(), EACCES);
  EXPECT_EQ(report.failures[2].status.ErrorNumber(), ETXTBSY);
  EXPECT_EQ(report.failures[3].status.ErrorNumber(), rt::FileStatus::kNotRegularFile);
  const QString text = ReportText(report, CodePage::Cp932);
  EXPECT_TRUE(text.contains(Shown("taken.txt") + QStringLiteral("\r\n　バックアップ ") + Shown("taken.txt.bak") +
                            QStringLiteral(" が既にあります。")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(Shown("open.txt") + QStringLiteral("\r\n　読み込めません：ほかのプログラムが使用中です。")))
      << text.toStdString();
  EXPECT_FALSE(text.contains(u'/')) << text.toStdString();
  EXPECT_EQ(Read("taken.txt"), "ab\r\n");
  EXPECT_EQ(Read("readonly.txt"), "ab\r\n");
  EXPECT_EQ(Read("open.txt"), "ab\r\n");
  // The only backup is the older one: refused files gain none.
  EXPECT_EQ(Names(), (QStringList{"open.txt", "readonly.txt", "taken.txt", "taken.txt.bak"}));
}

}  // namespace
}  // namespace strikel
