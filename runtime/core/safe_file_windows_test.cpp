// Tests of the safe file operations on Windows, over real files in a temporary folder.
#include "runtime/core/safe_file.h"

#include "runtime/testing/test_printing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>
#include <windows.h>

#include <cerrno>
#include <optional>
#include <vector>

namespace rt {
namespace {

class SafeFileWindowsTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return QDir::toNativeSeparators(dir_.filePath(name)); }
  std::wstring Wide(const QString& name) const { return Path(name).toStdWString(); }
  void Write(const QString& name, const QByteArray& bytes) const {
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QByteArray Read(const QString& name) const {
    QByteArray bytes;
    const FileStatus status = ReadWholeFile(Path(name), bytes);
    EXPECT_TRUE(status.Ok()) << name.toStdString() << ": " << status.Reason().toStdString();
    return bytes;
  }
  // Every entry of the folder, hidden ones too: a left temporary file shows here.
  QStringList Entries() const {
    return QDir(dir_.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  }
  void Link(const QString& existing, const QString& name) const {
    ASSERT_TRUE(CreateHardLinkW(Wide(name).c_str(), Wide(existing).c_str(), nullptr)) << GetLastError();
  }
  // Another program's handle on a file.
  HANDLE Open(const QString& name, DWORD access, DWORD share) const {
    return CreateFileW(Wide(name).c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
  }

  QTemporaryDir dir_;
};

TEST_F(SafeFileWindowsTest, RenameNeverReplaces) {
  Write("a", "A");
  Write("b", "B");
  EXPECT_EQ(RenameNoReplace(Path("a"), Path("b")).ErrorNumber(), EEXIST);
  Link("a", "a2");
  EXPECT_EQ(RenameNoReplace(Path("a"), Path("a2")).ErrorNumber(), EEXIST);  // two names of one file
  EXPECT_EQ(RenameNoReplace(Path("missing"), Path("c")).ErrorNumber(), ENOENT);
  EXPECT_EQ(Read("a"), "A");
  EXPECT_EQ(Read("b"), "B");
  // Another letter case alone: the same file under its new spelling.
  EXPECT_TRUE(RenameNoReplace(Path("a"), Path("A")).Ok());
  EXPECT_TRUE(RenameNoReplace(Path("b"), Path("b")).Ok());
  EXPECT_EQ(Entries(), (QStringList{"A", "a2", "b"}));
  EXPECT_EQ(Read("A"), "A");
}

TEST_F(SafeFileWindowsTest, ReadRefusesWhatIsNoFileAtOnce) {
  Write("empty", "");
  EXPECT_EQ(Read("empty"), "");
  QByteArray bytes;
  for (const QString& device : {QStringLiteral("NUL"), QStringLiteral("\\\\.\\NUL"), Path("CON")}) {
    EXPECT_EQ(ReadWholeFile(device, bytes).ErrorNumber(), FileStatus::kNotRegularFile) << device.toStdString();
  }
  EXPECT_EQ(ReadWholeFile(dir_.path(), bytes).ErrorNumber(), EISDIR);
  EXPECT_EQ(ReadWholeFile(Path("missing"), bytes).ErrorNumber(), ENOENT);
}

// A rewrite keeps what Windows keeps on a file: its attributes and, where the drive has them, its
// alternate streams; a file with a second hard link is rewritten in place, so both names hold the
// new contents.
TEST_F(SafeFileWindowsTest, RewriteKeepsAttributesStreamsAndLinks) {
  Write("text", "old");
  ASSERT_TRUE(SetFileAttributesW(Wide("text").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  QFile stream(Path("text") + QStringLiteral(":note"));
  bool streams = stream.open(QIODevice::WriteOnly) && stream.write("kept") == 4;
  stream.close();
  if (Entries().contains("text:note")) {  // a file of that name: Wine has no streams
    streams = false;
    QFile::remove(Path("text:note"));
  }
  ASSERT_TRUE(RewriteFile(Path("text"), "new").Ok());
  EXPECT_EQ(Read("text"), "new");
  EXPECT_TRUE(GetFileAttributesW(Wide("text").c_str()) & FILE_ATTRIBUTE_HIDDEN);
  if (streams) {
    QFile again(Path("text") + QStringLiteral(":note"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), "kept");
  }
  Link("text", "second");
  ASSERT_TRUE(RewriteFile(Path("second"), "newer").Ok());
  EXPECT_EQ(Read("text"), "newer");
  EXPECT_EQ(Entries(), (QStringList{"second", "text"}));
  if (!streams) GTEST_SKIP() << "this drive keeps no alternate streams (Wine keeps none)";
}

// The file's security as a string ("O:BAD:P(A;;FA;;;WD)"): its owner and its own access entries.
QString Security(const std::wstring& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return {};
  }
  wchar_t* text = nullptr;
  QString said;
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr)) {
    said = QString::fromWCharArray(text);
    LocalFree(text);
  }
  LocalFree(descriptor);
  return said;
}

bool SetSecurity(const std::wstring& path, const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr)) return false;
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  PSID owner = nullptr;
  GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
  GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
  const DWORD set = SetNamedSecurityInfoW(
      const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, owner, nullptr,
      dacl, nullptr);
  LocalFree(descriptor);
  return set == ERROR_SUCCESS;
}

// A rewrite keeps who owns the file and who may do what with it: the access entries go with the
// new contents, and a file another user owns, which a new file of this user's could not be, is
// rewritten in place.
TEST_F(SafeFileWindowsTest, RewriteKeepsTheOwnerAndTheAccessEntries) {
  struct Case {
    const char* what;
    const wchar_t* security;
  };
  const Case cases[] = {
      {"the user's own, with entries of its own", L"D:P(A;;FA;;;WD)(A;;FR;;;BU)"},
      {"the administrators'", L"O:BAD:P(A;;FA;;;WD)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& name : Entries()) QFile::remove(Path(name));
    Write("text", "old");
    const QString fresh = Security(Wide("text"));
    if (!SetSecurity(Wide("text"), c.security) || Security(Wide("text")) == fresh) {
      GTEST_SKIP() << "this drive keeps no security of a file's own (" << fresh.toStdString() << ")";
    }
    const QString before = Security(Wide("text"));
    const FileStatus status = RewriteFile(Path("text"), "new");
    ASSERT_TRUE(status.Ok()) << status.Reason().toStdString();
    EXPECT_EQ(Read("text"), "new");
    EXPECT_EQ(Security(Wide("text")), before);
    EXPECT_EQ(Entries(), QStringList{"text"});
  }
}

// What Windows refuses a write to: a file with the read-only attribute, a file another program
// holds open for writing. Either stays as it was, and nothing is left beside it.
TEST_F(SafeFileWindowsTest, ARewriteIsRefusedWhatWindowsRefuses) {
  Write("readonly", "old");
  ASSERT_TRUE(SetFileAttributesW(Wide("readonly").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(RewriteFile(Path("readonly"), "new").ErrorNumber(), EACCES);
  SetFileAttributesW(Wide("readonly").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(Read("readonly"), "old");

  Write("open", "old");
  const HANDLE other = Open("open", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  const FileStatus held = RewriteFile(Path("open"), "new");
  CloseHandle(other);
  EXPECT_EQ(held.ErrorNumber(), ETXTBSY);
  EXPECT_EQ(held.Reason(), QStringLiteral("ほかのプログラムが使用中です。"));
  EXPECT_EQ(Read("open"), "old");
  EXPECT_EQ(Entries(), (QStringList{"open", "readonly"}));
}

// While a rewrite is prepared no other program can write to the file; one that moves it aside and
// puts another file in its place meanwhile keeps both as they are, whether the file would be
// replaced or rewritten in place (a second name), with or without the backup.
TEST_F(SafeFileWindowsTest, AFileChangedAfterItWasReadIsLeftAsItIs) {
  for (const bool inPlace : {false, true}) {
    for (const bool backup : {false, true}) {
      SCOPED_TRACE(std::string(inPlace ? "in place" : "replaced") + (backup ? ", with the backup" : ""));
      for (const QString& name : Entries()) QFile::remove(Path(name));
      Write("text", "old\n");
      if (inPlace) Link("text", "second");
      ReplacingFilter filter("new\n");
      std::optional<PreparedFile> prepared;
      ASSERT_FALSE(PrepareRewrite(Path("text"), filter, prepared));
      const HANDLE writer = Open("text", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
      EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
      if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
      ASSERT_TRUE(MoveFileExW(Wide("text").c_str(), Wide("aside").c_str(), 0)) << GetLastError();
      Write("text", "theirs\n");
      const ReplaceResult result = prepared->Replace(backup ? Path("text.bak") : QString());
      EXPECT_EQ(result.status.ErrorNumber(), FileStatus::kChangedMeanwhile);
      EXPECT_TRUE(result.originalAt.isEmpty());
      EXPECT_EQ(Read("text"), "theirs\n");
      EXPECT_EQ(Read("aside"), "old\n");
      prepared.reset();
      EXPECT_EQ(Entries(), inPlace ? (QStringList{"aside", "second", "text"}) : (QStringList{"aside", "text"}));
    }
  }
}

// A rewrite killed half-way leaves the file as it was and nothing beside it: the new contents wait
// in a file marked to go when its last handle closes, which the end of a process does.
TEST_F(SafeFileWindowsTest, ARewriteKilledHalfWayLeavesNothing) {
  const QByteArray old(3 << 20, 'o');  // three pieces
  Write("text", old);
  wchar_t self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  QProcess tool;  // built beside this test
  tool.start(QFileInfo(QString::fromWCharArray(self)).absolutePath() + QStringLiteral("/safe_file_windows_tool.exe"),
             {Path("text")});
  ASSERT_TRUE(tool.waitForStarted(10000)) << tool.errorString().toStdString();
  while (!tool.canReadLine() && tool.waitForReadyRead(30000)) {
  }
  ASSERT_EQ(tool.readLine().trimmed(), "writing");
  EXPECT_EQ(Entries().size(), 2) << Entries().join(u' ').toStdString();  // the file and the new contents
  tool.kill();
  ASSERT_TRUE(tool.waitForFinished(10000));
  EXPECT_EQ(Entries(), QStringList{"text"});
  EXPECT_EQ(Read("text"), old);
}

// What a rewrite cut short between its steps left beside a file is removed by a later rewrite of
// that file: the temporary files no process holds open and that have not changed for a while.
TEST_F(SafeFileWindowsTest, ALaterRewriteRemovesOnlyStaleTemporaries) {
  Write("text", "old");
  struct Left {
    const char* name;
    bool old;
    bool held;
    bool removed;
  };
  const Left left[] = {
      {".text.saving-Ab12Cd", true, false, true},
      {".text.replacing-Ef34Gh", true, false, true},  // the old file, after the replace
      {".text.saving-Xy34Zw", false, false, false},   // new: it may be in the making right now
      {".text.saving-Lo56Ck", true, true, false},     // its process is alive
      {".text.saving-Ab12Cde", true, false, false},   // not a name these make
      {".other.saving-Ab12Cd", true, false, false},   // another file's
  };
  std::vector<HANDLE> held;
  for (const Left& l : left) {
    Write(l.name, "left");
    if (l.old) {
      const HANDLE h = Open(l.name, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      FILETIME past;
      GetSystemTimeAsFileTime(&past);
      ULARGE_INTEGER t{{past.dwLowDateTime, past.dwHighDateTime}};
      t.QuadPart -= 120ULL * 10'000'000;
      past = {t.LowPart, t.HighPart};
      EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &past));
      CloseHandle(h);
    }
    if (l.held) held.push_back(Open(l.name, GENERIC_READ, FILE_SHARE_READ));
  }
  ASSERT_TRUE(RewriteFile(Path("text"), "new").Ok());
  EXPECT_EQ(Read("text"), "new");
  for (const HANDLE h : held) CloseHandle(h);
  for (const Left& l : left) EXPECT_EQ(QFileInfo::exists(Path(l.name)), !l.removed) << l.name;
}

// The backup holds the old contents and never takes an existing name, whichever way the file goes.
TEST_F(SafeFileWindowsTest, TheBackupHoldsTheOldContentsAndTakesNoExistingName) {
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "replaced");
    for (const QString& name : Entries()) QFile::remove(Path(name));
    Write("text", "old");
    if (inPlace) Link("text", "second");
    {
      ReplacingFilter filter("new");
      std::optional<PreparedFile> prepared;
      ASSERT_FALSE(PrepareRewrite(Path("text"), filter, prepared));
      const ReplaceResult result = prepared->Replace(Path("text.bak"));
      EXPECT_TRUE(result.Ok()) << result.status.Reason().toStdString();
    }
    EXPECT_EQ(Read("text"), "new");
    EXPECT_EQ(Read("text.bak"), "old");
    {
      ReplacingFilter filter("newer");
      std::optional<PreparedFile> prepared;
      ASSERT_FALSE(PrepareRewrite(Path("text"), filter, prepared));
      const ReplaceResult result = prepared->Replace(Path("text.bak"));
      EXPECT_EQ(result.status.ErrorNumber(), EEXIST);
      EXPECT_TRUE(result.backupFailed);
    }
    EXPECT_EQ(Read("text"), "new");
    EXPECT_EQ(Read("text.bak"), "old");
    EXPECT_EQ(Entries(), inPlace ? (QStringList{"second", "text", "text.bak"}) : (QStringList{"text", "text.bak"}));
  }
}

// The safety copy that a rewrite in place left when it was cut short: a later rewrite removes it
// when the file still holds its contents, and otherwise leaves both alone and names the copy the
// Windows way. One that a rewrite under way holds is not touched.
TEST_F(SafeFileWindowsTest, ACopyThatARewriteInPlaceLeftStopsTheNextOneUnlessItIsSpent) {
  Write("text", "old");
  Write(".text.original-Ab12Cd", "old");
  ASSERT_TRUE(RewriteFile(Path("text"), "new").Ok());
  EXPECT_EQ(Entries(), QStringList{"text"});

  Write(".text.original-Cd34Ef", "older");
  ReplacingFilter filter("newer");
  std::optional<PreparedFile> prepared;
  const std::optional<RewriteFailure> failed = PrepareRewrite(Path("text"), filter, prepared);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->step, RewriteStep::Unfinished);
  EXPECT_EQ(failed->originalAt, Path(".text.original-Cd34Ef"));
  EXPECT_EQ(Read("text"), "new");

  QFile::remove(Path(".text.original-Cd34Ef"));
  Write(".text.original-Ef56Gh", "new");
  const HANDLE held = Open(".text.original-Ef56Gh", GENERIC_READ, FILE_SHARE_READ);
  EXPECT_EQ(RewriteFile(Path("text"), "newer").ErrorNumber(), EBUSY);
  CloseHandle(held);
  EXPECT_EQ(Read("text"), "new");
  EXPECT_EQ(Entries(), (QStringList{".text.original-Ef56Gh", "text"}));
}

// Paths longer than the 260 characters of the plain form, in Japanese, through every operation.
TEST_F(SafeFileWindowsTest, LongJapanesePathsWork) {
  QString folder = dir_.path();
  for (int i = 0; i < 4; ++i) folder += u'/' + QString(60, u'日');
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString file = QDir::toNativeSeparators(folder + QStringLiteral("/書類.txt"));
  ASSERT_GT(file.size(), 260);
  ASSERT_TRUE(CreateNewFile(file, "old").Ok());
  EXPECT_EQ(CreateNewFile(file, "x").ErrorNumber(), EEXIST);
  const FileStatus rewritten = RewriteFile(file, "new");
  ASSERT_TRUE(rewritten.Ok()) << rewritten.Reason().toStdString();
  const QString renamed = QDir::toNativeSeparators(folder + QStringLiteral("/名前.txt"));
  ASSERT_TRUE(RenameNoReplace(file, renamed).Ok());
  QByteArray bytes;
  ASSERT_TRUE(ReadWholeFile(renamed, bytes).Ok());
  EXPECT_EQ(bytes, "new");
  EXPECT_TRUE(PathExists(renamed));
  EXPECT_FALSE(PathExists(file));
  EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("名前.txt")});
}

TEST_F(SafeFileWindowsTest, CreateNewTakesNoExistingName) {
  Write("taken", "mine");
  EXPECT_EQ(CreateNewFile(Path("taken"), "theirs").ErrorNumber(), EEXIST);
  EXPECT_EQ(Read("taken"), "mine");
  ASSERT_TRUE(CreateNewFile(Path("new"), "data").Ok());
  EXPECT_EQ(Read("new"), "data");
  EXPECT_EQ(CreateNewFile(Path("no/such/folder"), "x").ErrorNumber(), ENOENT);
  EXPECT_EQ(Entries(), (QStringList{"new", "taken"}));
}

TEST_F(SafeFileWindowsTest, FileNames) {
  struct Case {
    QString name;
    int error;
  };
  const Case cases[] = {
      {"写真 001.jpg", 0},
      {QString(255, u'a'), 0},
      {QString(256, u'a'), ENAMETOOLONG},
      {QString(255, u'あ'), 0},  // Windows counts UTF-16 units, not bytes
      {"", EINVAL},
      {".", EINVAL},
      {"..", EINVAL},
      {"a/b", EINVAL},
      {"a\\b", EINVAL},
      {"a:b", EINVAL},
      {"a?", EINVAL},
      {"a.", EINVAL},  // the system would drop the dot
      {"a ", EINVAL},
      {"con", EINVAL},
      {"NUL.txt", EINVAL},
      {"COM1", EINVAL},
      {"console", 0},
      {QStringLiteral("a") + QChar(0), EINVAL},
      {QString(QChar(0xD800)), EILSEQ},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckFileName(dir_.path(), c.name).ErrorNumber(), c.error) << c.name.toStdString();
  }
}

}  // namespace
}  // namespace rt
