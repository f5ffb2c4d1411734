// Tests of the filter run over real files in a temporary folder: the backup, modes, failures that
// leave files as they were, symbolic links, CP932 files, and the closing report.
#include "line_filter/filter_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <cstring>

namespace strikel {
namespace {

using rt::CodePage;

const FilterOptions kAb = {"ab", "\r\n", true};

class FilterFilesTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir_.filePath(name); }
  QString Write(const QString& name, const QByteArray& bytes, mode_t mode = 0644) const {
    QFile file(Path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    ::chmod(QFile::encodeName(Path(name)).constData(), mode);
    return Path(name);
  }
  QByteArray Read(const QString& name) const {
    QFile file(Path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
  }
  struct stat Stat(const QString& name) const {
    struct stat st{};
    ::lstat(QFile::encodeName(Path(name)).constData(), &st);
    return st;
  }
  // Every name in the folder, hidden ones too: a temporary file left behind shows here.
  QStringList Names() const {
    return QDir(dir_.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  }

  QTemporaryDir dir_;
};

TEST_F(FilterFilesTest, FiltersEveryFileAndKeepsTheOldOneAsBackup) {
  const QByteArray a("ab1\r\nxy\r\nab2\r\n");
  const QString pa = Write("a.txt", a, 0640);
  const QString pb = Write("b.txt", QByteArray("k\0ept\r\n", 7));
  const QString pe = Write("empty.txt", "");
  const ino_t inode = Stat("a.txt").st_ino;

  const RunReport report = FilterFiles({pa, pb, pe}, kAb, true, CodePage::Utf8);
  EXPECT_EQ(report.filtered, 3);
  EXPECT_TRUE(report.failures.empty());
  EXPECT_EQ(Read("a.txt"), "xy\r\n");
  EXPECT_EQ(Read("b.txt"), "kept\r\n");  // rewritten without its NUL although no line went
  EXPECT_EQ(Read("empty.txt"), "");
  // The backups are the old files themselves, moved aside; the new files keep their modes.
  EXPECT_EQ(Read("a.txt.bak"), a);
  EXPECT_EQ(Stat("a.txt.bak").st_ino, inode);
  EXPECT_EQ(Read("b.txt.bak"), QByteArray("k\0ept\r\n", 7));
  EXPECT_EQ(Read("empty.txt.bak"), "");
  EXPECT_EQ(Stat("a.txt").st_mode & 07777, 0640u);
  EXPECT_NE(Stat("a.txt").st_ino, inode);
  EXPECT_EQ(Names(), (QStringList{"a.txt", "a.txt.bak", "b.txt", "b.txt.bak", "empty.txt", "empty.txt.bak"}));
}

TEST_F(FilterFilesTest, WithoutBackupAShorterResultLeavesNoTrace) {
  const QString path = Write("a.txt", "ab\r\nab\r\nab\r\nkeep", 0600);
  const RunReport report = FilterFiles({path}, kAb, false, CodePage::Utf8);
  EXPECT_EQ(report.filtered, 1);
  EXPECT_EQ(Read("a.txt"), "keep");
  EXPECT_EQ(Stat("a.txt").st_mode & 07777, 0600u);
  EXPECT_EQ(Names(), QStringList{"a.txt"});
}

TEST_F(FilterFilesTest, FilesThatCannotBeDoneStayAsTheyWere) {
  Write("taken.txt", "ab\r\n");
  Write("taken.txt.bak", "older backup");
  Write("bad.txt", "ab\r\n\xff\r\n");
  QDir(dir_.path()).mkdir("folder");
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe")).constData(), 0644), 0);
  Write("good.txt", "ab\r\nc");
  const QStringList paths = {Path("taken.txt"),   Path("bad.txt"), Path("folder"),
                             Path("missing.txt"), Path("pipe"),    Path("good.txt")};

  const RunReport report = FilterFiles(paths, kAb, true, CodePage::Utf8);
  EXPECT_EQ(report.filtered, 1);
  EXPECT_EQ(Read("good.txt"), "c");
  ASSERT_EQ(report.failures.size(), 5u);
  const Failure expected[] = {Failure::BackupExists, Failure::InvalidText, Failure::CannotRead, Failure::CannotRead,
                              Failure::CannotRead};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(report.failures[i].path, paths[i]);
    EXPECT_EQ(report.failures[i].failure, expected[i]) << i;
    EXPECT_FALSE(report.failures[i].onlyInBackup);
  }
  EXPECT_EQ(report.failures[0].backupPath, Path("taken.txt.bak"));
  EXPECT_EQ(report.failures[2].status.ErrorNumber(), EISDIR);
  EXPECT_EQ(report.failures[3].status.ErrorNumber(), ENOENT);
  EXPECT_EQ(Read("taken.txt"), "ab\r\n");
  EXPECT_EQ(Read("taken.txt.bak"), "older backup");
  EXPECT_EQ(Read("bad.txt"), "ab\r\n\xff\r\n");
  EXPECT_EQ(Names(), (QStringList{"bad.txt", "folder", "good.txt", "good.txt.bak", "pipe", "taken.txt",
                                  "taken.txt.bak"}));  // no backup of a file not filtered
}

// A file with a second name keeps it: both names show the new text, and the backup is a copy of
// its own rather than a third name of the file.
TEST_F(FilterFilesTest, AFileWithASecondNameKeepsIt) {
  for (bool backup : {false, true}) {
    SCOPED_TRACE(backup ? "with the backup" : "without the backup");
    for (const QString& name : Names()) QFile::remove(Path(name));
    const QByteArray old("ab\r\nkeep\r\n");
    const QString path = Write("a.txt", old, 0640);
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(Path("elsewhere.txt")).constData()), 0);
    const ino_t inode = Stat("a.txt").st_ino;

    const RunReport report = FilterFiles({path}, kAb, backup, CodePage::Utf8);
    EXPECT_EQ(report.filtered, 1);
    EXPECT_EQ(Read("a.txt"), "keep\r\n");
    EXPECT_EQ(Read("elsewhere.txt"), "keep\r\n");
    EXPECT_EQ(Stat("a.txt").st_ino, inode);
    EXPECT_EQ(Stat("a.txt").st_nlink, 2u);
    if (backup) {
      EXPECT_EQ(Read("a.txt.bak"), old);
      EXPECT_NE(Stat("a.txt.bak").st_ino, inode);
      EXPECT_EQ(Stat("a.txt.bak").st_mode & 07777, 0640u);
    }
    const QStringList expected =
        backup ? QStringList{"a.txt", "a.txt.bak", "elsewhere.txt"} : QStringList{"a.txt", "elsewhere.txt"};
    EXPECT_EQ(Names(), expected);
  }
}

// ACL entries and extended attributes stay, and an ACL that the folder hands down to new files
// does not come with the rewrite; the file is still replaced in one rename, which loses nothing.
TEST_F(FilterFilesTest, AclAndExtendedAttributesStay) {
  const QString path = Write("a.txt", "ab\r\nkeep\r\n", 0640);
  const QString plain = Write("plain.txt", "ab\r\nkeep\r\n", 0640);
  auto run = [](const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  };
  if (!run("setfacl", {"-m", "u:65534:rw", path}) || !run("setfacl", {"-d", "-m", "u:65534:r", dir_.path()}) ||
      ::setxattr(QFile::encodeName(path).constData(), "user.comment", "大事", std::strlen("大事"), 0) != 0) {
    GTEST_SKIP() << "no ACLs or user attributes here, or setfacl is missing (scripts/deps test installs acl)";
  }
  auto attribute = [this](const QString& name, const char* key) {
    char value[256];
    const ssize_t size = ::getxattr(QFile::encodeName(Path(name)).constData(), key, value, sizeof value);
    return size < 0 ? QByteArray("(none)") : QByteArray(value, size);
  };
  const QByteArray acl = attribute("a.txt", "system.posix_acl_access");
  const ino_t inode = Stat("a.txt").st_ino;

  const RunReport report = FilterFiles({path, plain}, kAb, false, CodePage::Utf8);
  EXPECT_EQ(report.filtered, 2);
  EXPECT_EQ(Read("a.txt"), "keep\r\n");
  EXPECT_NE(Stat("a.txt").st_ino, inode);
  EXPECT_EQ(attribute("a.txt", "system.posix_acl_access"), acl);
  EXPECT_EQ(attribute("a.txt", "user.comment"), "大事");
  EXPECT_EQ(Stat("a.txt").st_mode & 07777, 0660u);  // the group bits show the ACL's mask
  EXPECT_EQ(attribute("plain.txt", "system.posix_acl_access"), "(none)");
  EXPECT_EQ(Stat("plain.txt").st_mode & 07777, 0640u);
}

TEST_F(FilterFilesTest, SymbolicLinkWritesThroughToTheFileItNames) {
  QDir(dir_.path()).mkdir("real");
  Write("real/notes.txt", "ab\r\nc", 0640);
  ASSERT_EQ(::symlink("real/notes.txt", QFile::encodeName(Path("link.txt")).constData()), 0);
  ASSERT_EQ(::symlink("nowhere.txt", QFile::encodeName(Path("dangling.txt")).constData()), 0);

  const RunReport report = FilterFiles({Path("link.txt"), Path("dangling.txt")}, kAb, true, CodePage::Utf8);
  EXPECT_EQ(report.filtered, 1);
  EXPECT_TRUE(S_ISLNK(Stat("link.txt").st_mode));
  EXPECT_EQ(Read("link.txt"), "c");
  EXPECT_EQ(Read("real/notes.txt.bak"), "ab\r\nc");  // beside the file itself
  EXPECT_EQ(Stat("real/notes.txt").st_mode & 07777, 0640u);
  ASSERT_EQ(report.failures.size(), 1u);
  EXPECT_EQ(report.failures[0].failure, Failure::CannotRead);
  EXPECT_EQ(Names(), (QStringList{"dangling.txt", "link.txt", "real"}));
}

TEST_F(FilterFilesTest, Cp932FilesWithBytesThatLookLikeAscii) {
  // ソ and 表 end in the byte of '\'; ①..⑳ are NEC rows that come back as themselves, while
  // the NEC-selected copy of 纊 (ED 40) would come back as the IBM one (FA 5C).
  const QString good = Write("sjis.txt", "\x83\x5c\r\n\x95\x5c\r\nx\\y\r\n\x87\x40");
  const QString odd = Write("odd.txt", "x\\y\r\n\xed\x40");
  const RunReport report = FilterFiles({good, odd}, {"\\", "\r\n", true}, false, CodePage::Cp932);
  EXPECT_EQ(report.filtered, 1);
  EXPECT_EQ(Read("sjis.txt"), "\x83\x5c\r\n\x95\x5c\r\n\x87\x40");
  ASSERT_EQ(report.failures.size(), 1u);
  EXPECT_EQ(report.failures[0].failure, Failure::NoRoundTrip);
  EXPECT_EQ(Read("odd.txt"), "x\\y\r\n\xed\x40");
}

// A file whose lines end in another break than the chosen one is a single line. Where it holds
// the search text, that line would go and the file would be emptied: it is refused and left as
// it was, without a backup. Where it does not, it is written back as it was, like any file in
// which no line holds the text, and keeps its backup.
TEST_F(FilterFilesTest, AnotherLineBreakIsRefusedOnlyWhereTheFileWouldBeEmptied) {
  struct Kind {
    QString lineBreak;
    QString name;
  };
  const Kind kinds[] = {{"\r\n", "CRLF"}, {"\r", "CR"}, {"\n", "LF"}, {"<BR>", "<BR>"}};
  for (const Kind& chosen : kinds) {
    for (const Kind& inFile : kinds) {
      // CR LF lines hold a CR and an LF, and split at either: no other kind there.
      if (inFile.lineBreak == chosen.lineBreak || inFile.lineBreak.contains(chosen.lineBreak)) continue;
      for (bool present : {true, false}) {
        for (bool backup : {true, false}) {
          SCOPED_TRACE(QStringLiteral("%1 chosen, %2 in the file, the text %3, %4")
                           .arg(chosen.name, inFile.name, present ? "there" : "absent",
                                backup ? "with the backup" : "without it")
                           .toStdString());
          for (const QString& name : Names()) QFile::remove(Path(name));
          const QByteArray old =
              (QStringList{"keep", present ? "ab here" : "xy here", "keep", ""}.join(inFile.lineBreak)).toUtf8();
          const QString path = Write("a.txt", old);
          const ino_t inode = Stat("a.txt").st_ino;

          const RunReport report = FilterFiles({path}, {"ab", chosen.lineBreak, true}, backup, CodePage::Utf8);
          EXPECT_EQ(Read("a.txt"), old);
          if (present) {
            EXPECT_EQ(report.filtered, 0);
            ASSERT_EQ(report.failures.size(), 1u);
            EXPECT_EQ(report.failures[0].failure, Failure::OtherLineBreak);
            EXPECT_EQ(report.failures[0].found, inFile.name);
            EXPECT_EQ(Stat("a.txt").st_ino, inode);
            EXPECT_EQ(Names(), QStringList{"a.txt"});
          } else {
            EXPECT_EQ(report.filtered, 1);
            EXPECT_TRUE(report.failures.empty());
            if (backup) {
              EXPECT_EQ(Read("a.txt.bak"), old);
              EXPECT_EQ(Stat("a.txt.bak").st_ino, inode);  // the old file itself, moved aside
            }
            const QStringList names = backup ? QStringList{"a.txt", "a.txt.bak"} : QStringList{"a.txt"};
            EXPECT_EQ(Names(), names);
          }
        }
      }
    }
  }
}

TEST_F(FilterFilesTest, AnEmptySearchTouchesNothing) {
  const QString path = Write("a.txt", "ab\r\n");
  const RunReport report = FilterFiles({path}, {"", "\r\n", true}, true, CodePage::Utf8);
  EXPECT_EQ(report.filtered, 0);
  EXPECT_TRUE(report.failures.empty());
  EXPECT_EQ(Names(), QStringList{"a.txt"});
}

// The window shows how far a run has got: each file is told before it is opened, then its size
// and its bytes as they are read, up to the whole file; a file that cannot be read only its turn.
TEST_F(FilterFilesTest, ProgressTellsEachFileInTurnAndItsBytesUpToItsSize) {
  QByteArray big;
  for (int i = 0; big.size() < (3 << 20); ++i) big += (i % 7 ? "keep this line\r\n" : "ab drop it\r\n");
  const QString a = Write("big.txt", big);
  const QString b = Write("b.txt", "ab\r\nc");
  struct Call {
    qsizetype file;
    qint64 read, size;
  };
  std::vector<Call> calls;
  const RunReport report =
      FilterFiles({a, Path("missing.txt"), b}, kAb, false, CodePage::Utf8,
                  [&](qsizetype file, qint64 read, qint64 size) { calls.push_back({file, read, size}); });
  EXPECT_EQ(report.filtered, 2);
  EXPECT_EQ(Read("b.txt"), "c");
  std::vector<std::vector<Call>> byFile(3);
  for (const Call& call : calls) byFile.at(static_cast<std::size_t>(call.file)).push_back(call);
  // In the order of the drop, each file once it is the next.
  for (std::size_t i = 1; i < calls.size(); ++i) EXPECT_LE(calls[i - 1].file, calls[i].file);
  for (const std::vector<Call>& file : byFile) {
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.front().read, 0);
    EXPECT_EQ(file.front().size, 0);
  }
  EXPECT_EQ(byFile[1].size(), 1u) << "nothing to read in a missing file";
  for (std::size_t f : {std::size_t{0}, std::size_t{2}}) {
    const qint64 size = f == 0 ? big.size() : 5;
    EXPECT_EQ(byFile[f].back().read, size);
    for (std::size_t i = 1; i < byFile[f].size(); ++i) {
      EXPECT_EQ(byFile[f][i].size, size);
      EXPECT_LE(byFile[f][i - 1].read, byFile[f][i].read);
    }
  }
  EXPECT_GT(byFile[0].size(), 3u) << "a large file is told piece by piece";
}

TEST(ReportTextTest, SaysDoneOnlyWhenEveryFileWasDone) {
  EXPECT_EQ(ReportText({}, CodePage::Utf8), QStringLiteral("でけた"));
  EXPECT_EQ(ReportText({.filtered = 3}, CodePage::Utf8), QStringLiteral("でけた"));

  RunReport report{.filtered = 2};
  report.failures.push_back({"/d/a.txt", Failure::BackupExists, {}, "/d/a.txt.bak"});
  report.failures.push_back({"/d/b.txt", Failure::InvalidText, {}, {}});
  report.failures.push_back({"/d/c.txt", Failure::CannotWrite, rt::FileStatus::Error(ENOSPC), {}});
  EXPECT_EQ(ReportText(report, CodePage::Utf8),
            QStringLiteral("次のファイルは処理できませんでした。\r\n"
                           "\r\n/d/a.txt\r\n　バックアップ /d/a.txt.bak が既にあります。"
                           "\r\n/d/b.txt\r\n　文字コード UTF-8 のテキストとして正しくないバイト列があります。"
                           "\r\n/d/c.txt\r\n　書き込めません：ディスクの空き領域が足りません。\r\n"
                           "\r\nこれらのファイルは元のままです。"
                           "\r\nほかの 2 件のファイルは処理しました。"));

  // A long list is cut short; a file whose text is only in its backup is said so.
  RunReport many;
  for (int i = 0; i < kListedFailures + 5; ++i) many.failures.push_back({QString::number(i), Failure::TooLarge});
  many.failures.back() = {"last", Failure::CannotWrite, rt::FileStatus::Error(EIO), "last.bak", true};
  const QString text = ReportText(many, CodePage::Cp932);
  EXPECT_TRUE(text.contains(QStringLiteral("ほか 4 件")));
  EXPECT_TRUE(text.contains(QStringLiteral(
      "\r\nlast\r\n　書き込めません：ディスクの読み書きでエラーが起きました。元の内容は last.bak にあります。")));
  EXPECT_FALSE(text.contains(QStringLiteral("\r\n") + QString::number(kListedFailures) + QStringLiteral("\r\n")));
  EXPECT_FALSE(text.contains(QStringLiteral("元のままです")));

  // A file that another program changed meanwhile, one that an earlier run left half-written, and
  // a file that was done but whose safety copy stayed: each says where the old text is.
  RunReport odd{.filtered = 1};
  odd.failures.push_back({"/d/a.txt", Failure::ChangedMeanwhile});
  odd.failures.push_back({"/d/b.txt", Failure::Unfinished, {}, "/d/.b.txt.original-Ab12Cd", true});
  odd.leftCopies.push_back({"/d/c.txt", "/d/.c.txt.original-Xy34Zw"});
  EXPECT_EQ(ReportText(odd, CodePage::Utf8),
            QStringLiteral("次のファイルは処理できませんでした。\r\n"
                           "\r\n/d/a.txt\r\n　読み込んだ後でほかのプログラムが変更しました。その変更を消さないよう、"
                           "そのままにしました。"
                           "\r\n/d/b.txt\r\n　前回の書き換えが途中で終わっています。書き換える前の内容は "
                           "/d/.b.txt.original-Ab12Cd にあります。\r\n"
                           "\r\nほかの 1 件のファイルは処理しました。"
                           "\r\n\r\n次のファイルは処理しましたが、書き換える前の内容のコピーを削除できませんでした。"
                           "次にそのファイルを処理するときに削除します。"
                           "\r\n/d/c.txt\r\n　/d/.c.txt.original-Xy34Zw"));
  RunReport done{.filtered = 1};
  done.leftCopies.push_back({"/d/c.txt", "/d/.c.txt.original-Xy34Zw"});
  EXPECT_TRUE(
      ReportText(done, CodePage::Utf8).startsWith(QStringLiteral("でけた\r\n\r\n次のファイルは処理しましたが")));
}

}  // namespace
}  // namespace strikel
