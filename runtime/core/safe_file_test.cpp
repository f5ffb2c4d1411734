// Tests of the safe file operations over real files in a temporary folder.
#include "runtime/core/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

namespace rt {
namespace {

class SafeFileTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir_.filePath(name); }
  void Write(const QString& name, const QByteArray& bytes) const {
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QByteArray Read(const QString& name) const {
    QByteArray bytes;
    EXPECT_TRUE(ReadWholeFile(Path(name), bytes).Ok()) << name.toStdString();
    return bytes;
  }
  // Every entry of the folder, hidden ones too: a left temporary file shows here.
  QStringList Entries() const {
    return QDir(dir_.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  }

  QTemporaryDir dir_;
};

TEST_F(SafeFileTest, RenameNeverReplaces) {
  Write("a", "A");
  Write("b", "B");
  EXPECT_EQ(RenameNoReplace(Path("a"), Path("b")).ErrorNumber(), EEXIST);
  ASSERT_EQ(::link(QFile::encodeName(Path("a")).constData(), QFile::encodeName(Path("a2")).constData()), 0);
  // Two names of one file on a file system that tells case apart: still refused, nothing moved.
  EXPECT_EQ(RenameNoReplace(Path("a"), Path("a2")).ErrorNumber(), EEXIST);
  EXPECT_EQ(RenameNoReplace(Path("missing"), Path("c")).ErrorNumber(), ENOENT);
  EXPECT_EQ(Entries(), (QStringList{"a", "a2", "b"}));
  EXPECT_EQ(Read("a"), "A");
  EXPECT_EQ(Read("b"), "B");

  EXPECT_TRUE(RenameNoReplace(Path("a"), Path("A")).Ok());
  EXPECT_TRUE(RenameNoReplace(Path("b"), Path("b")).Ok());
  EXPECT_EQ(Entries(), (QStringList{"A", "a2", "b"}));
  EXPECT_EQ(Read("A"), "A");
  EXPECT_EQ(FileStatus::Error(EEXIST).Reason(), QStringLiteral("同じ名前のファイルが既にあります。"));
}

TEST_F(SafeFileTest, ReadRefusesWhatIsNoFileAtOnce) {
  Write("empty", "");
  EXPECT_EQ(Read("empty"), "");
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe")).constData(), 0600), 0);
  QByteArray bytes;
  EXPECT_EQ(ReadWholeFile(Path("pipe"), bytes).ErrorNumber(), FileStatus::kNotRegularFile);  // no writer: no hang
  EXPECT_EQ(ReadWholeFile(dir_.path(), bytes).ErrorNumber(), EISDIR);
  EXPECT_EQ(ReadWholeFile(Path("missing"), bytes).ErrorNumber(), ENOENT);
}

TEST_F(SafeFileTest, RewriteKeepsModeAndFollowsLinks) {
  Write("text", "old");
  ASSERT_EQ(::chmod(QFile::encodeName(Path("text")).constData(), 0640), 0);
  ASSERT_TRUE(QFile::link(Path("text"), Path("link")));

  ASSERT_TRUE(RewriteFile(Path("link"), "new").Ok());
  EXPECT_EQ(Read("text"), "new");
  EXPECT_TRUE(QFileInfo(Path("link")).isSymLink());
  struct stat st;
  ASSERT_EQ(::stat(QFile::encodeName(Path("text")).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  EXPECT_EQ(RewriteFile(Path("missing"), "x").ErrorNumber(), ENOENT);
  EXPECT_EQ(RewriteFile(dir_.path(), "x").ErrorNumber(), EISDIR);
  EXPECT_EQ(Entries(), (QStringList{"link", "text"}));
}

// What a killed process left beside a file is removed by a later rewrite of that file: the
// temporary files of this user that no one holds locked and that have not changed for a while.
TEST_F(SafeFileTest, ALaterRewriteRemovesOnlyStaleTemporaries) {
  Write("text", "old");
  struct Left {
    const char* name;
    bool old;
    bool locked;
    bool removed;
  };
  const Left left[] = {
      {".text.saving-Ab12Cd", true, false, true},
      {".text.saving-Xy34Zw", false, false, false},   // new: it may be in the making right now
      {".text.saving-Lo56Ck", true, true, false},     // its process is alive
      {".text.saving-Ab12Cde", true, false, false},   // not a name these make
      {".other.saving-Ab12Cd", true, false, false},   // another file's
      {".text.renaming-Ab12Cd", true, false, false},  // a file itself, half-way through a rename
      {".text.saving-Ot78Hr", true, false, false},    // another user's (as root; else removed)
  };
  std::vector<int> locks;
  bool otherUser = false;
  for (const Left& l : left) {
    Write(l.name, "left");
    const QByteArray path = QFile::encodeName(Path(l.name));
    if (std::strcmp(l.name, ".text.saving-Ot78Hr") == 0) otherUser = ::chown(path.constData(), 65534, 65534) == 0;
    if (l.old) {
      const struct timespec past[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), past, 0), 0);
    }
    if (l.locked) {
      locks.push_back(::open(path.constData(), O_RDONLY | O_CLOEXEC));
      ASSERT_EQ(::flock(locks.back(), LOCK_EX), 0);
    }
  }
  ASSERT_TRUE(RewriteFile(Path("text"), "new").Ok());
  EXPECT_EQ(Read("text"), "new");
  for (const Left& l : left) {
    const bool removed = l.removed || (std::strcmp(l.name, ".text.saving-Ot78Hr") == 0 && !otherUser);
    EXPECT_EQ(QFileInfo::exists(Path(l.name)), !removed) << l.name;
  }
  for (int fd : locks) ::close(fd);
}

// What another program writes to the file between its reading and its rewrite stays, whether the
// file would be replaced or rewritten in place (a second name), with or without a backup, also
// where no lease tells of it.
TEST_F(SafeFileTest, AFileChangedAfterItWasReadIsLeftAsItIs) {
  // Without leases, as on a network drive: this test's own writes would wait for the lease of the
  // rewrite that waits for them.
  UseNoLeases(true);
  struct Leases {
    ~Leases() { UseNoLeases(false); }
  } leases;
  for (const bool inPlace : {false, true}) {
    for (const bool backup : {false, true}) {
      SCOPED_TRACE(std::string(inPlace ? "in place" : "replaced") + (backup ? ", with the backup" : ""));
      for (const QString& name : Entries()) QFile::remove(Path(name));
      Write("text", "old\n");
      if (inPlace) {
        ASSERT_EQ(::link(QFile::encodeName(Path("text")).constData(), QFile::encodeName(Path("second")).constData()),
                  0);
      }
      ReplacingFilter filter("new\n");
      std::optional<PreparedFile> prepared;
      ASSERT_FALSE(PrepareRewrite(Path("text"), filter, prepared));
      {
        QFile file(Path("text"));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("more\n");
      }
      const ReplaceResult result = prepared->Replace(backup ? Path("text.bak") : QString());
      EXPECT_EQ(result.status.ErrorNumber(), FileStatus::kChangedMeanwhile);
      EXPECT_TRUE(result.originalAt.isEmpty());
      EXPECT_EQ(Read("text"), "old\nmore\n");
      EXPECT_EQ(Entries(), inPlace ? (QStringList{"second", "text"}) : QStringList{"text"});
    }
  }
  EXPECT_EQ(FileStatus::Error(FileStatus::kChangedMeanwhile).Reason(),
            QStringLiteral("読み込んだ後でほかのプログラムが変更しました。"));
}

// Where the drive's times are too coarse to show a write (here they never move), a write that keeps
// the file's size is found by its contents: what was read is kept as its digest and compared
// before the file is replaced or overwritten.
TEST_F(SafeFileTest, AWriteTheTimesCannotShowIsFoundByTheContents) {
  UseNoLeases(true);  // the test's own write would wait for the rewrite's lease
  UseFrozenTimes(true);
  struct Reset {
    ~Reset() {
      UseNoLeases(false);
      UseFrozenTimes(false);
    }
  } reset;
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "replaced");
    for (const QString& name : Entries()) QFile::remove(Path(name));
    Write("text", "old\n");
    if (inPlace) {
      ASSERT_EQ(::link(QFile::encodeName(Path("text")).constData(), QFile::encodeName(Path("second")).constData()), 0);
    }
    ReplacingFilter filter("new\n");
    std::optional<PreparedFile> prepared;
    ASSERT_FALSE(PrepareRewrite(Path("text"), filter, prepared));
    {
      QFile file(Path("text"));
      ASSERT_TRUE(file.open(QIODevice::ReadWrite));  // over the old bytes, the size kept
      file.write("OLD\n");
    }
    EXPECT_EQ(prepared->Replace().status.ErrorNumber(), FileStatus::kChangedMeanwhile);
    EXPECT_EQ(Read("text"), "OLD\n");
    EXPECT_EQ(Entries(), inPlace ? (QStringList{"second", "text"}) : QStringList{"text"});
  }
  // Unchanged, it is rewritten as ever.
  EXPECT_TRUE(RewriteFile(Path("text"), "new\n").Ok());
  EXPECT_EQ(Read("second"), "new\n");
}

// The safety copy that a rewrite in place left when it was cut short: a later rewrite of the file
// removes it when the file still holds exactly its contents, and otherwise leaves the file and the
// copy alone and names the copy, however often it is tried. A copy that a rewrite under way holds
// locked is not touched.
TEST_F(SafeFileTest, ACopyThatARewriteInPlaceLeftStopsTheNextOneUnlessItIsSpent) {
  Write("text", "old");
  Write(".text.original-Ab12Cd", "old");
  ASSERT_TRUE(RewriteFile(Path("text"), "new").Ok());
  EXPECT_EQ(Read("text"), "new");
  EXPECT_EQ(Entries(), QStringList{"text"});

  Write(".text.original-Cd34Ef", "older");
  for (int run = 0; run < 2; ++run) {
    ReplacingFilter filter("newer");
    std::optional<PreparedFile> prepared;
    const std::optional<RewriteFailure> failed = PrepareRewrite(Path("text"), filter, prepared);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->step, RewriteStep::Unfinished);
    EXPECT_EQ(failed->status.ErrorNumber(), FileStatus::kUnfinishedRewrite);
    EXPECT_EQ(failed->originalAt, Path(".text.original-Cd34Ef"));
  }
  EXPECT_EQ(RewriteFile(Path("text"), "newer").ErrorNumber(), FileStatus::kUnfinishedRewrite);
  EXPECT_EQ(Read("text"), "new");
  EXPECT_EQ(Read(".text.original-Cd34Ef"), "older");

  QFile::remove(Path(".text.original-Cd34Ef"));
  Write(".text.original-Ef56Gh", "new");
  const int lock = ::open(QFile::encodeName(Path(".text.original-Ef56Gh")).constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  EXPECT_EQ(RewriteFile(Path("text"), "newer").ErrorNumber(), EBUSY);
  ::close(lock);
  EXPECT_EQ(Read("text"), "new");
  EXPECT_EQ(Entries(), (QStringList{".text.original-Ef56Gh", "text"}));
}

// The longest names still leave room for the names of temporary files and safety copies, which
// are cut at the start of a character: as a plain rewrite on a drive without unnamed files, and
// as a rewrite in place (a file with a second name).
TEST_F(SafeFileTest, TheLongestNamesCanBeRewritten) {
  const QString name(85, u'あ');  // 255 bytes in UTF-8
  Write(name, "old");
  UseNamedTemporariesOnly(true);
  const FileStatus named = RewriteFile(Path(name), "new");
  UseNamedTemporariesOnly(false);
  EXPECT_TRUE(named.Ok()) << named.Reason().toStdString();
  EXPECT_EQ(Read(name), "new");

  ASSERT_EQ(::link(QFile::encodeName(Path(name)).constData(), QFile::encodeName(Path("second")).constData()), 0);
  const FileStatus inPlace = RewriteFile(Path(name), "newer");
  EXPECT_TRUE(inPlace.Ok()) << inPlace.Reason().toStdString();
  EXPECT_EQ(Read("second"), "newer");
  EXPECT_EQ(Entries(), (QStringList{"second", name}));
}

// What killed runs left on a drive without hard links (FAT), of any name in the folder: a file
// half-way through a change of case goes back under its name, also over the empty file that held
// that name; so do new contents over such an empty file. A leftover whose name holds another file
// stays, and is listed; what a live run holds is left alone.
TEST_F(SafeFileTest, LeftoversOfKilledRunsArePutBackOrListed) {
  struct Left {
    const char* name;
    QByteArray bytes;
    const char* holder;  // what else is there: a file of this name
    QByteArray holderBytes;
    bool locked;
    const char* after;  // the name that holds `bytes` afterwards
    bool listed;
    bool putBack;
  };
  const Left left[] = {
      {".F0009.TXT.renaming-8g2CrY", "twenty-two bytes here.", nullptr, {}, false, "F0009.TXT", true, true},
      {".NOTES.TXT.renaming-Ab12Cd", "notes", "NOTES.TXT", "", false, "NOTES.TXT", true, true},
      {".SS001.bmp.saving-Xy34Zw", "BM picture", "SS001.bmp", "", false, "SS001.bmp", true, true},
      {".a.txt.renaming-Qw12Er", "mine", "a.txt", "another", false, ".a.txt.renaming-Qw12Er", true, false},
      {".b.txt.renaming-Lo56Ck", "in the making", nullptr, {}, true, ".b.txt.renaming-Lo56Ck", false, false},
      {".SS002.bmp.saving-Lo78Ck", "BM live", "SS002.bmp", "", true, ".SS002.bmp.saving-Lo78Ck", false, false},
      // The empty file that held the temporary name, the rename killed before it began.
      {".c.txt.renaming-Em12Pt", "", "c.txt", "text", false, nullptr, false, false},
      {".SS003.bmp.saving-Ot90Hr", "BM other", "SS003.bmp", "theirs", false, ".SS003.bmp.saving-Ot90Hr", false, false},
  };
  std::vector<int> locks;
  for (const Left& l : left) {
    Write(l.name, l.bytes);
    if (l.holder) Write(l.holder, l.holderBytes);
    if (l.locked) {
      locks.push_back(::open(QFile::encodeName(Path(l.name)).constData(), O_RDONLY | O_CLOEXEC));
      ASSERT_EQ(::flock(locks.back(), LOCK_EX), 0);
    }
  }
  const std::vector<Leftover> found = RecoverLeftovers(dir_.path());
  for (const Left& l : left) {
    SCOPED_TRACE(l.name);
    const auto it = std::find_if(found.begin(), found.end(), [&](const Leftover& f) { return f.path == Path(l.name); });
    EXPECT_EQ(it != found.end(), l.listed);
    if (it != found.end()) {
      EXPECT_EQ(it->putBackAs, l.putBack ? Path(l.after) : QString());
    }
    if (l.after) {
      EXPECT_EQ(Read(l.after), l.bytes);
    } else {
      EXPECT_FALSE(QFileInfo::exists(Path(l.name)));
    }
  }
  EXPECT_EQ(Read("a.txt"), "another");
  EXPECT_EQ(Read("c.txt"), "text");
  EXPECT_EQ(Read("SS003.bmp"), "theirs");
  for (int fd : locks) ::close(fd);
  EXPECT_EQ(found.size(), 4u);
}

TEST_F(SafeFileTest, CreateNewTakesNoExistingName) {
  Write("taken", "mine");
  EXPECT_EQ(CreateNewFile(Path("taken"), "theirs").ErrorNumber(), EEXIST);
  EXPECT_EQ(Read("taken"), "mine");
  ASSERT_TRUE(CreateNewFile(Path("new"), "data").Ok());
  EXPECT_EQ(Read("new"), "data");
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st;
  ASSERT_EQ(::stat(QFile::encodeName(Path("new")).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  EXPECT_EQ(CreateNewFile(Path("no/such/folder"), "x").ErrorNumber(), ENOENT);
  EXPECT_EQ(Entries(), (QStringList{"new", "taken"}));
}

TEST_F(SafeFileTest, FileNames) {
  struct Case {
    QString name;
    int error;
  };
  const Case cases[] = {
      {"写真 001.jpg", 0},
      {QString(255, u'a'), 0},
      {QString(256, u'a'), ENAMETOOLONG},
      {QString(85, u'あ'), 0},             // 255 bytes in UTF-8
      {QString(86, u'あ'), ENAMETOOLONG},  // 258
      {"", EINVAL},
      {".", EINVAL},
      {"..", EINVAL},
      {"a/b", EINVAL},
      {QStringLiteral("a") + QChar(0), EINVAL},
      {QString(QChar(0xD800)), EILSEQ},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckFileName(dir_.path(), c.name).ErrorNumber(), c.error) << c.name.toStdString();
  }
}

// New contents made from each piece as it is read, in the filter's one buffer, which the next
// piece overwrites: every letter in capitals.
class Capitals : public RewriteFilter {
 public:
  char* Room(qsizetype size) override {
    piece_.resize(size);
    return piece_.data();
  }
  std::optional<QByteArrayView> Take(qsizetype count) override {
    for (qsizetype i = 0; i < count; ++i) {
      piece_[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(piece_[i])));
    }
    return QByteArrayView(piece_.constData(), count);
  }
  std::optional<QByteArrayView> Finish() override { return QByteArrayView(); }

 private:
  QByteArray piece_;
};

// A file of many pieces, whose new contents are written while the next pieces are read, or come
// whole at the end (as a file of one long line gives them): they arrive whole and in order, and a
// write that fails on the way (the file-size limit, as a full disk would) stops the rewrite with
// its error and leaves the file as it was, with nothing beside it, in an unnamed temporary file or
// a named one.
TEST_F(SafeFileTest, ALargeRewriteArrivesWholeOrNotAtAll) {
  QByteArray text;
  std::uint32_t seed = 7;
  while (text.size() < 9 * 1000 * 1000) {
    seed = seed * 1103515245 + 12345;
    text += (seed >> 16) % 23 == 0 ? '\n' : static_cast<char>('a' + (seed >> 16) % 26);
  }
  const QByteArray capitals = text.toUpper();
  Capitals pieces;
  ReplacingFilter whole(capitals);
  struct Reset {
    ~Reset() { UseNamedTemporariesOnly(false); }
  } reset;
  for (const bool named : {false, true}) {
    for (RewriteFilter* filter : {static_cast<RewriteFilter*>(&pieces), static_cast<RewriteFilter*>(&whole)}) {
      SCOPED_TRACE(std::string(named ? "named temporary" : "unnamed temporary") +
                   (filter == &whole ? ", whole" : ", in pieces"));
      UseNamedTemporariesOnly(named);
      Write("text", text);
      std::optional<PreparedFile> prepared;
      ASSERT_FALSE(PrepareRewrite(Path("text"), *filter, prepared));
      ASSERT_TRUE(prepared->Replace().Ok());
      EXPECT_TRUE(Read("text") == capitals);  // not shown: megabytes
      EXPECT_EQ(Entries(), QStringList{"text"});

      Write("text", text);
      struct rlimit old{};
      ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
      const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
      struct rlimit small = old;
      small.rlim_cur = 3 * 1000 * 1000;
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
      std::optional<PreparedFile> cut;
      const std::optional<RewriteFailure> failed = PrepareRewrite(Path("text"), *filter, cut);
      ::setrlimit(RLIMIT_FSIZE, &old);
      std::signal(SIGXFSZ, oldSignal);
      ASSERT_TRUE(failed);
      EXPECT_EQ(failed->step, RewriteStep::Write);
      EXPECT_EQ(failed->status.ErrorNumber(), EFBIG);
      EXPECT_TRUE(Read("text") == text);
      EXPECT_EQ(Entries(), QStringList{"text"});
    }
  }
}

// The atomic rewrite on a disk that fills up: the original must survive whole. Needs a small
// tmpfs of its own, which takes root.
TEST_F(SafeFileTest, RewriteOnAFullDiskLeavesTheOriginal) {
  const QByteArray mountPoint = QFile::encodeName(Path("small"));
  ASSERT_EQ(::mkdir(mountPoint.constData(), 0700), 0);
  if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
  }
  const QString file = Path("small/text");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(20000, 'o'));
  }
  const FileStatus status = RewriteFile(file, QByteArray(100000, 'n'));
  QByteArray after;
  ReadWholeFile(file, after);
  const QStringList left = QDir(Path("small")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  ::umount(mountPoint.constData());
  EXPECT_EQ(status.ErrorNumber(), ENOSPC);
  EXPECT_EQ(after, QByteArray(20000, 'o'));
  EXPECT_EQ(left, QStringList{"text"});
}

}  // namespace
}  // namespace rt
