// Tests of the renaming of a drop over real files in a temporary folder: list order, own folders,
// taken names, invalid names, case changes, folders, and failures that leave everything in place.
#include "renamer/rename_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime/testing/test_printing.h"

#include <sys/mount.h>
#include <cerrno>
#include <cstring>

// Readable names in failure messages.
namespace nadelix {

inline void PrintTo(FileOutcome::Result result, std::ostream* os) {
  *os << (result == FileOutcome::Result::Renamed  ? "Renamed"
          : result == FileOutcome::Result::Failed ? "Failed"
                                                  : "Unchanged");
}

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Result = FileOutcome::Result;

class NadelixRenameFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(temp.isValid()); }

  QString Path(const QString& relative) const { return temp.filePath(relative); }
  // Each file holds its own first name, so a test sees which file ended up where.
  QString Make(const QString& relative) const {
    const QString path = Path(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(relative.toUtf8());
    return path;
  }
  QString Contents(const QString& relative) const {
    QFile file(Path(relative));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("(missing)");
  }
  QStringList Names(const QString& folder = {}) const {
    return QDir(Path(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  }
  static std::vector<Result> Results(const std::vector<FileOutcome>& outcomes) {
    std::vector<Result> results;
    for (const FileOutcome& o : outcomes) results.push_back(o.result);
    return results;
  }

  QTemporaryDir temp;
};

TEST_F(NadelixRenameFilesTest, RenamesInListOrderWithinEachFolder) {
  const QStringList paths = {Make("a/IMG_0001.JPG"), Make("a/IMG_0002.JPG"), Make("b/IMG_0003.JPG"), Make("a/x.JPG")};
  const auto outcomes = RenameFiles(paths, {.cutFirst = true, .cutFirstCount = 4});
  EXPECT_THAT(Results(outcomes), ElementsAre(Result::Renamed, Result::Renamed, Result::Renamed, Result::Renamed));
  // A file dropped from another folder stays in its own: a search window's drop moves nothing.
  EXPECT_THAT(Names("a"), ElementsAre("0001.JPG", "0002.JPG", "G"));
  EXPECT_THAT(Names("b"), ElementsAre("0003.JPG"));
  EXPECT_EQ(Contents("b/0003.JPG"), "b/IMG_0003.JPG");
  EXPECT_EQ(outcomes[0].newName, "0001.JPG");
  EXPECT_EQ(FailureMessage(outcomes), "");
}

TEST_F(NadelixRenameFilesTest, LeavesUnchangedNamesAlone) {
  const QString path = Make("data.csv");
  const QDateTime changed = QFileInfo(path).metadataChangeTime();
  const auto outcomes = RenameFiles({path}, {.replace = true, .searchText = "txt", .replacementText = "csv"});
  EXPECT_THAT(Results(outcomes), ElementsAre(Result::Unchanged));
  EXPECT_EQ(QFileInfo(path).metadataChangeTime(), changed);
  EXPECT_TRUE(RenameFiles({}, {.letterCase = LetterCase::Upper}).empty());
}

TEST_F(NadelixRenameFilesTest, NeverReplacesAName) {
  // Rule: delete the last two characters. "report.txt.1" wants the name "report.txt".
  Make("report.txt.1");
  Make("report.txt");
  Make("notes.1");
  Make("notes");
  auto outcomes =
      RenameFiles({Path("report.txt.1"), Path("report.txt"), Path("notes.1")}, {.cutLast = true, .cutLastCount = 2});
  // First in the list: the name is still taken, so that file stays; the later one is renamed.
  EXPECT_THAT(Results(outcomes), ElementsAre(Result::Failed, Result::Renamed, Result::Failed));
  EXPECT_EQ(outcomes[0].reason, "同じ名前のファイルが既にあります。");
  EXPECT_THAT(Names(), ElementsAre("notes", "notes.1", "report.t", "report.txt.1"));
  EXPECT_EQ(Contents("report.t"), "report.txt");
  EXPECT_EQ(Contents("notes"), "notes");

  // The other way round, the first frees the name the second then takes.
  Make("log.1");
  Make("log.1.1");
  outcomes = RenameFiles({Path("log.1"), Path("log.1.1")}, {.cutLast = true, .cutLastCount = 2});
  EXPECT_THAT(Results(outcomes), ElementsAre(Result::Renamed, Result::Renamed));
  EXPECT_EQ(Contents("log"), "log.1");
  EXPECT_EQ(Contents("log.1"), "log.1.1");

  // Two files the rules give one name: the second is refused, not put over the first.
  Make("A.TXT");
  Make("b.txt");
  outcomes = RenameFiles({Path("A.TXT"), Path("b.txt")},
                         {.replace = true, .searchText = "b", .replacementText = "a", .letterCase = LetterCase::Lower});
  EXPECT_THAT(Results(outcomes), ElementsAre(Result::Renamed, Result::Failed));
  EXPECT_EQ(Contents("a.txt"), "A.TXT");
  EXPECT_EQ(Contents("b.txt"), "b.txt");
}

TEST_F(NadelixRenameFilesTest, RefusesNamesThatAreNoNames) {
  Make("sub/keep");
  struct Case {
    const char* what;
    RenameSettings settings;
    const char* reason;
  };
  // clang-format off
  const Case cases[] = {
      {"empty", {.cutFirst = true, .cutFirstCount = 99}, "新しい名前が空になります。"},
      {"a dot", {.cutFirst = true, .cutFirstCount = 99, .addFront = true, .frontText = "."}, "「.」と「..」は名前にできません。"},
      {"two dots", {.cutFirst = true, .cutFirstCount = 99, .addFront = true, .frontText = ".."}, "「.」と「..」は名前にできません。"},
      {"into another folder", {.addFront = true, .frontText = "sub/"}, "名前に「/」は使えません。"},
      {"up and away", {.addFront = true, .frontText = "../"}, "名前に「/」は使えません。"},
      {"a NUL", {.addEnd = true, .endText = QString(QChar(0))}, "名前に NUL 文字は使えません。"},
      {"too long", {.addEnd = true, .endText = QString(300, u'x')}, "名前が長すぎます。"},
      {"too long in bytes", {.addEnd = true, .endText = QString(90, u'あ')}, "名前が長すぎます。"},
      {"half a character", {.cutFirst = true, .cutFirstCount = 1}, "名前に使えない文字が含まれています。"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const QString path = Make(QStringLiteral("\U0001F600x.txt"));
    const auto outcomes = RenameFiles({path}, c.settings);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].result, Result::Failed) << c.what;
    EXPECT_EQ(outcomes[0].reason, c.reason) << c.what;
    EXPECT_THAT(Names(), ElementsAre("sub", "\U0001F600x.txt")) << c.what;
    EXPECT_THAT(Names("sub"), ElementsAre("keep")) << c.what;
    EXPECT_THAT(QDir(temp.path() + "/..").entryList(QDir::Files),
                ::testing::Not(::testing::Contains(QStringLiteral("\U0001F600x.txt"))));
  }
}

TEST_F(NadelixRenameFilesTest, EveryNameIsCheckedAfterOthersSucceeded) {
  const QString longName(250, u'b');
  auto outcomes = RenameFiles({Make("a"), Make(longName)}, {.addEnd = true, .endText = "_xxxxxx"});
  EXPECT_THAT(Results(outcomes), ElementsAre(Result::Renamed, Result::Failed));
  EXPECT_EQ(outcomes[1].reason, "名前が長すぎます。");
  outcomes = RenameFiles({Make("abcdefgh"), Make("\U0001F600c")}, {.cutFirst = true, .cutFirstCount = 1});
  EXPECT_THAT(Results(outcomes), ElementsAre(Result::Renamed, Result::Failed));
  EXPECT_EQ(outcomes[1].reason, "名前に使えない文字が含まれています。");
}

TEST_F(NadelixRenameFilesTest, ChangesOfCaseAloneAreRenames) {
  const auto outcomes = RenameFiles({Make("readme.txt"), Make("my FILE.TXT")}, {.letterCase = LetterCase::Capitalize});
  EXPECT_THAT(Results(outcomes), ElementsAre(Result::Renamed, Result::Renamed));
  EXPECT_THAT(Names(), ElementsAre("My File.txt", "Readme.txt"));
  EXPECT_EQ(Contents("My File.txt"), "my FILE.TXT");
}

TEST_F(NadelixRenameFilesTest, FoldersAreRenamedAndFollowed) {
  // A search window can list a folder and what lies in it; the later paths are found after the
  // folder got its new name.
  Make("old_album/old_photo.jpg");
  Make("old_album/old_inner/old_deep.jpg");
  const auto outcomes = RenameFiles({Path("old_album/"), Path("old_album/old_inner"),
                                     Path("old_album/old_inner/old_deep.jpg"), Path("old_album/old_photo.jpg")},
                                    {.cutFirst = true, .cutFirstCount = 4});
  EXPECT_THAT(Results(outcomes), ElementsAre(Result::Renamed, Result::Renamed, Result::Renamed, Result::Renamed));
  EXPECT_EQ(Contents("album/inner/deep.jpg"), "old_album/old_inner/old_deep.jpg");
  EXPECT_EQ(Contents("album/photo.jpg"), "old_album/old_photo.jpg");
  EXPECT_EQ(outcomes[0].path, Path("old_album/"));
}

TEST_F(NadelixRenameFilesTest, AFailureStopsNothingAndIsListed) {
  const QStringList paths = {Make("IMG_1.JPG"), Path("IMG_gone.JPG"), Make("IMG_2.JPG"), Make("IMG_3.JPG")};
  Make("1.JPG");
  Make("2.JPG");
  const auto outcomes = RenameFiles(paths, {.cutFirst = true, .cutFirstCount = 4});
  EXPECT_THAT(Results(outcomes), ElementsAre(Result::Failed, Result::Failed, Result::Failed, Result::Renamed));
  EXPECT_EQ(FailureMessage(outcomes),
            "次の 3 件は名前を変更できませんでした。\n\n"
            "IMG_1.JPG → 1.JPG：同じ名前のファイルが既にあります。\n"
            "IMG_gone.JPG → gone.JPG：ファイルまたはフォルダーが見つかりません。\n"
            "IMG_2.JPG → 2.JPG：同じ名前のファイルが既にあります。");
  EXPECT_THAT(Names(), ElementsAre("1.JPG", "2.JPG", "3.JPG", "IMG_1.JPG", "IMG_2.JPG"));
  EXPECT_EQ(Contents("1.JPG"), "1.JPG");
}

// What a rename killed half-way on a FAT drive left in a folder of the drop: the file under its
// temporary name goes back under its name; where another file holds that name it stays, and the
// box names it.
TEST_F(NadelixRenameFilesTest, LeftoversOfAKilledRenameArePutBackOrListed) {
  Make(".F0009.TXT.renaming-8g2CrY");
  Make(".NOTES.TXT.renaming-Ab12Cd");
  Make("NOTES.TXT");
  const std::vector<FileOutcome> outcomes = RenameFiles({Make("x.txt")}, {.letterCase = LetterCase::Upper});
  EXPECT_THAT(Results(outcomes), ElementsAre(Result::Renamed, Result::Renamed, Result::Failed));
  EXPECT_EQ(Contents("F0009.TXT"), ".F0009.TXT.renaming-8g2CrY");
  EXPECT_EQ(Contents("NOTES.TXT"), "NOTES.TXT");
  EXPECT_EQ(Names(), (QStringList{".NOTES.TXT.renaming-Ab12Cd", "F0009.TXT", "NOTES.TXT", "X.TXT"}));
  EXPECT_THAT(FailureMessage(outcomes).toStdString(),
              HasSubstr(".NOTES.TXT.renaming-Ab12Cd → NOTES.TXT：前回の名前の変更が途中で終わったファイルです。"
                        "NOTES.TXT にはほかのファイルがあるため、このままにしました。"));
}

TEST(NadelixFailureMessageTest, ListsAFewAndCountsTheRest) {
  std::vector<FileOutcome> outcomes(kListedFailures + 3,
                                    {.path = "/d/a", .newName = "", .result = Result::Failed, .reason = "理由。"});
  outcomes.push_back({.path = "/d/ok", .newName = "OK", .result = Result::Renamed});
  const QString message = FailureMessage(outcomes);
  EXPECT_TRUE(
      message.startsWith(QStringLiteral("次の %1 件は名前を変更できませんでした。\n\na → （空の名前）：理由。\n")
                             .arg(kListedFailures + 3)));
  EXPECT_EQ(message.count(QStringLiteral("a → （空の名前）：理由。")), kListedFailures);
  EXPECT_TRUE(message.endsWith(QStringLiteral("\nほか 3 件も変更できませんでした。")));
  EXPECT_THAT(message.toStdString(), ::testing::Not(HasSubstr("ok")));
}

// A read-only drive: every file fails with the system's reason, and nothing moves.
TEST_F(NadelixRenameFilesTest, ReadOnlyDriveIsReported) {
  Make("ro/a.txt");
  Make("ro/b.txt");
  const QByteArray folder = QFile::encodeName(Path("ro"));
  if (::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "cannot bind-mount a folder here (needs root): " << std::strerror(errno);
  }
  struct Unmount {
    QByteArray folder;
    ~Unmount() { ::umount2(folder.constData(), MNT_DETACH); }
  } unmount{folder};
  ASSERT_EQ(::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);
  const auto outcomes = RenameFiles({Path("ro/a.txt"), Path("ro/b.txt")}, {.letterCase = LetterCase::Upper});
  EXPECT_THAT(Results(outcomes), ElementsAre(Result::Failed, Result::Failed));
  EXPECT_EQ(outcomes[1].reason, "読み取り専用のドライブです。");
  EXPECT_THAT(Names("ro"), ElementsAre("a.txt", "b.txt"));
}

// A drive that ignores letter case (a USB stick's FAT) reports the new spelling as taken by the
// file itself; the change of case must still happen. Through FUSE where the kernel has no FAT,
// which also has no hard links and no rename that refuses to replace.
TEST_F(NadelixRenameFilesTest, CaseChangeOnACaseBlindDrive) {
  const QString mkfs = QStandardPaths::findExecutable("mkfs.vfat", {"/usr/sbin", "/sbin", "/usr/bin"});
  if (mkfs.isEmpty()) GTEST_SKIP() << "mkfs.vfat is not installed (dosfstools): no case-blind drive to try";
  const QString image = Path("fat.img"), mountPoint = Path("fat");
  QDir().mkpath(mountPoint);
  if (QProcess::execute("truncate", {"-s", "2M", image}) != 0 || QProcess::execute(mkfs, {image}) != 0 ||
      (QProcess::execute("mount", {"-o", "loop", image, mountPoint}) != 0 &&
       QProcess::execute("fusefat", {"-o", "rw+", image, mountPoint}) != 0)) {
    GTEST_SKIP() << "cannot mount a FAT image here (needs root, and vfat or fusefat)";
  }
  struct Unmount {
    QString mountPoint;
    ~Unmount() { QProcess::execute("umount", {mountPoint}); }
  } unmount{mountPoint};
  Make("fat/readme.txt");
  const auto outcomes = RenameFiles({Path("fat/readme.txt")}, {.letterCase = LetterCase::Upper});
  EXPECT_THAT(Results(outcomes), ElementsAre(Result::Renamed)) << outcomes[0].reason.toStdString();
  EXPECT_THAT(Names("fat"), ElementsAre("README.TXT"));
  EXPECT_EQ(Contents("fat/README.TXT"), "fat/readme.txt");

  // Another name, and one that is taken, which is never replaced.
  Make("fat/x.txt");
  Make("fat/y.txt");
  Make("fat/old_y.txt");
  const auto more = RenameFiles({Path("fat/x.txt"), Path("fat/y.txt")}, {.addFront = true, .frontText = "old_"});
  EXPECT_THAT(Results(more), ElementsAre(Result::Renamed, Result::Failed)) << more[0].reason.toStdString();
  EXPECT_EQ(more[1].reason, "同じ名前のファイルが既にあります。");
  EXPECT_THAT(Names("fat"), ElementsAre("README.TXT", "old_x.txt", "old_y.txt", "y.txt"));
  EXPECT_EQ(Contents("fat/old_y.txt"), "fat/old_y.txt");
}

}  // namespace
}  // namespace nadelix
