// Kestrode's procedures driven through the scripted boxes and dialog: the command-line path, the
// dialog loop (pick, pick, cancel; a failing dialog), and the real dialog's options.
#include "midi_header/viewer.h"

#include "runtime/testing/testing.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <functional>
#include <memory>
#include <utility>
#include <ostream>

namespace kestrode {
namespace {

const QByteArray kHeader("MThd\0\0\0\x06\0\x01\0\x02\x01\xE0", 14);
const QString kHeaderText =
    QStringLiteral("チャンクタイプ：MThd\nデータ長：6バイト\nフォーマット：1\nトラック数：2\n時間単位：480");
const QString kNoFile = QStringLiteral("ファイルが無いです！");

// Names as the file system holds them, bytes that are not UTF-8 included.
void MakeNative(const QByteArray& path) {
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0) << path.toStdString();
  ASSERT_EQ(::write(fd, kHeader.constData(), kHeader.size()), kHeader.size());
  ::close(fd);
}

struct Box {
  QString prompt;
  rt::MsgIcon icon;
  bool operator==(const Box&) const = default;
};
void PrintTo(const Box& box, std::ostream* os) { *os << box.prompt.toStdString() << " (icon " << int(box.icon) << ")"; }

class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override { rt::testing::Boxes().Clear(); }

  QString Write(const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  }
  // The boxes shown, after checking what every one of them shares: the title and the OK button.
  static std::vector<Box> Boxes() {
    std::vector<Box> boxes;
    for (const auto& shown : rt::testing::Boxes().History()) {
      EXPECT_FALSE(shown.isInput);
      EXPECT_EQ(shown.title, QStringLiteral("Kestrode"));
      EXPECT_EQ(shown.buttons, rt::MsgButtons::Ok);
      boxes.push_back({shown.prompt, shown.icon});
    }
    return boxes;
  }

  QTemporaryDir dir;
  rt::ScriptedDialogs& dialogs = rt::testing::Boxes();  // the open-file dialog's script too
};

TEST_F(ViewerTest, ACommandLinePathIsShownOnceWithoutADialog) {
  const QString song = Write("song.mid", kHeader);
  struct Case {
    QByteArray path;
    Box box;
  };
  const Case cases[] = {
      {QFile::encodeName(song), {kHeaderText, rt::MsgIcon::Information}},
      {"\"" + QFile::encodeName(song) + "\"", {kNoFile, rt::MsgIcon::Exclamation}},  // quotes are part of the name
      {QFile::encodeName(dir.path()), {kNoFile, rt::MsgIcon::Exclamation}},
      // A regular file whose read fails: the process's own memory at address 0, never mapped.
      {"/proc/self/mem", {QStringLiteral("ファイル読み込みに失敗..."), rt::MsgIcon::Exclamation}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    rt::testing::Boxes().Clear();
    EXPECT_EQ(RunKestrode(c.path), 0);
    EXPECT_EQ(Boxes(), std::vector<Box>{c.box});
    EXPECT_TRUE(dialogs.OpenFileHistory().empty());
  }
}

TEST_F(ViewerTest, ACommandLinePathIsTakenAsItsBytes) {
  // A name that is not UTF-8 beside its look-alike: the command line names the one it names.
  const QByteArray folder = QFile::encodeName(dir.path());
  Write(QStringLiteral("a\uFFFDb.mid"), QByteArray("RIFF\0\0\0\x01\0\0\0\0\0\0", 14));
  const QByteArray path = folder + "/a\xFF" "b.mid";
  MakeNative(path);
  EXPECT_EQ(RunKestrode(path), 0);
  EXPECT_EQ(Boxes(), (std::vector<Box>{{kHeaderText, rt::MsgIcon::Information}}));
}

TEST_F(ViewerTest, CommandLineArgumentsJoinIntoOnePath) {
  const QString song = Write("my new song.mid", kHeader);
  const QByteArray folder = QFile::encodeName(dir.path());
  const QByteArray first = folder + "/my", second = "new", third = "song.mid";
  const char* argv[] = {"Kestrode", first.constData(), second.constData(), third.constData()};
  EXPECT_EQ(PathFromArguments(4, argv), QFile::encodeName(song));
  EXPECT_EQ(PathFromArguments(1, argv), QByteArray());
  EXPECT_EQ(RunKestrode(PathFromArguments(4, argv)), 0);
  EXPECT_EQ(Boxes(), (std::vector<Box>{{kHeaderText, rt::MsgIcon::Information}}));
}

TEST_F(ViewerTest, TheDialogAsksAgainAfterEveryFileUntilCancelled) {
  const QString song = Write("song.mid", kHeader);
  const QString other = Write("other.MID", QByteArray("RIFF\0\0\0\x01", 8));
  dialogs.QueueOpenFile({.path = song});
  dialogs.QueueOpenFile({.path = dir.filePath("gone.mid")});  // chosen, then removed before it was read
  dialogs.QueueOpenFile({.refused = QStringLiteral("開きません。")});
  dialogs.QueueOpenFile({.path = other});
  dialogs.QueueOpenFile({});              // cancelled
  dialogs.QueueOpenFile({.path = song});  // never reached
  EXPECT_EQ(RunKestrode({}), 0);
  EXPECT_EQ(
      Boxes(),
      (std::vector<Box>{
          {kHeaderText, rt::MsgIcon::Information},
          {kNoFile, rt::MsgIcon::Exclamation},
          {QStringLiteral("開きません。"), rt::MsgIcon::Exclamation},
          {QStringLiteral("チャンクタイプ：RIFF\nデータ長：1バイト\nフォーマット：0\nトラック数：0\n"
                          "時間単位：0\n（ファイルが 8 バイトしかないため、足りない部分は 0 として表示しています）"),
           rt::MsgIcon::Information},
      }));
  ASSERT_EQ(dialogs.OpenFileHistory().size(), 5u);
  for (const rt::OpenFileRequest& request : dialogs.OpenFileHistory()) {
    EXPECT_EQ(request.title, QStringLiteral("ファイルを開く"));
    EXPECT_EQ(request.filter, QStringLiteral("MIDI ファイル(*.mid)"));
  }
}

TEST_F(ViewerTest, CancellingTheFirstDialogEndsSilentlyAndAFailingOneShowsItsCode) {
  dialogs.QueueOpenFile({});
  EXPECT_EQ(RunKestrode({}), 0);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(dialogs.OpenFileHistory().size(), 1u);

  dialogs.Clear();
  dialogs.QueueOpenFile({.path = Write("song.mid", kHeader)});
  dialogs.QueueOpenFile({.errorCode = 0x3002});  // the code of a name the dialog takes for invalid
  dialogs.QueueOpenFile({.path = dir.filePath("song.mid")});  // the loop has ended by then
  EXPECT_EQ(RunKestrode({}), 0);
  EXPECT_EQ(Boxes(), (std::vector<Box>{{kHeaderText, rt::MsgIcon::Information},
                                       {QStringLiteral("12290"), rt::MsgIcon::Exclamation}}));
  EXPECT_EQ(dialogs.PendingAnswers(), 1);
}

// Runs the real dialog and answers it with `act` as soon as it shows. `act` gets the dialog once
// its model, which reads folders on a thread of its own, has read the folder the dialog opened in.
// A dialog still open a minute later is closed as a failure, so that the test can never hang.
rt::OpenFileOutcome RunRealDialog(std::function<void(QFileDialog*)> act) {
  // The dialog shows before its event loop runs, so no news from the model's thread can have been
  // handled yet: watching for the end of the folder from here on misses nothing.
  class WhenShown : public QObject {
   public:
    std::function<void(QFileDialog*)> shown;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Show && shown) {
        if (auto* dialog = qobject_cast<QFileDialog*>(watched)) std::exchange(shown, nullptr)(dialog);
      }
      return false;
    }
  } whenShown;
  whenShown.shown = [&act](QFileDialog* dialog) {
    QTimer::singleShot(60000, dialog, [dialog] {
      ADD_FAILURE() << "the dialog was still open";
      dialog->reject();
    });
    auto* model = dialog->findChild<QFileSystemModel*>();
    if (!model) {
      ADD_FAILURE() << "the dialog has no file system model";
      dialog->reject();
      return;
    }
    const QDir folder = dialog->directory();
    auto read = std::make_shared<bool>(false);
    QObject::connect(model, &QFileSystemModel::directoryLoaded, dialog, [read, folder](const QString& path) {
      if (QDir(path) == folder) *read = true;
    });
    QTimer::singleShot(0, dialog, [dialog, read, &act] {
      if (!QTest::qWaitFor([&] { return *read; }, 30000)) ADD_FAILURE() << "the dialog never read its folder";
      act(dialog);
    });
  };
  qApp->installEventFilter(&whenShown);
  // The real dialogs for this one dialog, the scripted ones again afterwards.
  struct RealDialogs {
    RealDialogs() { rt::SetDialogs(nullptr); }
    ~RealDialogs() { rt::SetDialogs(&rt::testing::Boxes()); }
  } real;
  const rt::OpenFileOutcome outcome =
      rt::ShowOpenFile({.title = QStringLiteral("ファイルを開く"), .filter = QStringLiteral("MIDI ファイル(*.mid)")});
  qApp->removeEventFilter(&whenShown);
  return outcome;
}

// The names the dialog offers in the folder it shows: a name its filter rejects is not listed, or
// greyed out.
QStringList OfferedNames(QFileDialog* d) {
  auto* model = d->findChild<QFileSystemModel*>();
  const QModelIndex root = model->index(d->directory().absolutePath());
  QStringList offered;
  for (int row = 0; row < model->rowCount(root); ++row) {
    const QModelIndex item = model->index(row, 0, root);
    if (model->flags(item) & Qt::ItemIsEnabled) offered << item.data().toString();
  }
  offered.sort();
  return offered;
}

// Chooses a file as the user does who types its path and presses the open button. The button is
// enabled only once the dialog's model has found the file typed, and a click on it before then is
// lost, so the click waits for that.
void TypeAndOpen(QFileDialog* d, const QString& path) {
  auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  auto* buttons = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
  if (!name || !open) {
    ADD_FAILURE() << "the dialog has no file name box or no open button";
    return;
  }
  name->setText(path);
  if (!QTest::qWaitFor([&] { return open->isEnabled(); }, 30000)) {
    ADD_FAILURE() << "the open button stayed disabled for " << path.toStdString();
  }
  open->click();
}

TEST_F(ViewerTest, AChosenNameIsTakenOnlyWhenItNamesTheFileShown) {
  const QByteArray folder = QFile::encodeName(dir.path());
  const QString shown = dir.path() + QStringLiteral("/a\uFFFDb.mid");  // how the dialog shows a\xFFb.mid
  MakeNative(folder + "/plain.mid");
  EXPECT_EQ(rt::ChosenPathProblem(dir.filePath("plain.mid")), QString());
  MakeNative(folder + "/a\xEF\xBF\xBD" "b.mid");  // a real U+FFFD, alone
  EXPECT_EQ(rt::ChosenPathProblem(shown), QString());
  MakeNative(folder + "/a\xFF" "b.mid");  // and now the name it is a look-alike of
  EXPECT_TRUE(rt::ChosenPathProblem(shown).startsWith(QStringLiteral("名前に UTF-8 として読めないバイト")));
  ASSERT_EQ(::mkdir(folder + "/\xFE", 0755), 0);  // a folder not UTF-8 on the way
  MakeNative(folder + "/\xFE/x.mid");
  EXPECT_FALSE(rt::ChosenPathProblem(dir.path() + QStringLiteral("/\uFFFD/x.mid")).isEmpty());
}

TEST_F(ViewerTest, TheRealDialogRefusesALookAlikeName) {
  static const QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  const QString start = QDir::currentPath();
  const QByteArray folder = QFile::encodeName(dir.path());
  MakeNative(folder + "/a\xFF" "b.mid");
  MakeNative(folder + "/a\xEF\xBF\xBD" "b.mid");
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  const rt::OpenFileOutcome picked =
      RunRealDialog([&](QFileDialog* d) { TypeAndOpen(d, dir.filePath("a\uFFFDb.mid")); });
  EXPECT_FALSE(picked.path);
  EXPECT_TRUE(picked.refused.startsWith(QStringLiteral("名前に UTF-8 として読めないバイト"))) << picked.refused.toStdString();
  QDir::setCurrent(start);
}

// The real dialog speaks Japanese in every word and number it shows, whatever the session's
// locale: the columns of its list, the sizes and dates, and the places on the left, none cut
// short. TheRealDialogSpeaksJapaneseInEveryLocale runs this test again under other locales.
TEST_F(ViewerTest, TheRealDialogSpeaksJapanese) {
  static const QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  {
    // The places as narrow as a user may have left them: the dialog keeps their width.
    QSettings state(QSettings::UserScope, QStringLiteral("QtProject"));
    state.setValue("FileDialog/sidebarWidth", 40);
    state.setValue("FileDialog/shortcuts",
                   QStringList{"file:", QUrl::fromLocalFile(QDir::homePath()).toString()});  // Qt's own places
  }
  // As the program's start sets it (rt::Application): the names of file types come from it.
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  if (const QByteArray expected = qgetenv("KESTRODE_TEST_LOCALE"); !expected.isEmpty()) {
    EXPECT_EQ(QByteArray(std::setlocale(LC_TIME, nullptr)), expected) << "the C library did not take the locale";
    EXPECT_EQ(QLocale::system().name().toStdString(), qgetenv("KESTRODE_TEST_QT_LOCALE").toStdString());
  }
  const QString start = QDir::currentPath();
  ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
  Write("a.mid", kHeader);
  ASSERT_TRUE(QDir::setCurrent(dir.path()));

  QStringList headers, rows, clipped;
  RunRealDialog([&](QFileDialog* d) {
    auto* view = d->findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* sidebar = d->findChild<QListView*>(QStringLiteral("sidebar"));
    ASSERT_TRUE(view && sidebar);
    const QAbstractItemModel* shown = view->model();
    for (int column = 0; column < 4; ++column) headers << shown->headerData(column, Qt::Horizontal).toString();
    for (int row = 0; row < shown->rowCount(view->rootIndex()); ++row) {
      QStringList cells;
      for (int column = 0; column < 4; ++column) cells << shown->index(row, column, view->rootIndex()).data().toString();
      rows << cells.join(u'|');
    }
    const QAbstractItemModel* places = sidebar->model();
    for (int row = 0; row < places->rowCount(); ++row) {
      const QModelIndex place = places->index(row, 0);
      if (sidebar->sizeHintForIndex(place).width() > sidebar->viewport()->width()) clipped << place.data().toString();
    }
    d->reject();
  });
  QDir::setCurrent(start);

  const QRegularExpression japanese(QStringLiteral("[\\p{Hiragana}\\p{Katakana}\\p{Han}]"));
  for (const QString& header : headers) EXPECT_TRUE(header.contains(japanese)) << header.toStdString();
  ASSERT_EQ(rows.size(), 2) << rows.join(u'\n').toStdString();
  rows.sort();
  const QRegularExpression folder(QStringLiteral("^sub\\|\\|フォルダ\\|\\d{4}/\\d{2}/\\d{2} \\d{1,2}:\\d{2}$"));
  const QRegularExpression file(QStringLiteral("^a\\.mid\\|14 バイト\\|[^|]*[\\p{Katakana}\\p{Han}][^|]*\\|\\d{4}/\\d{2}/\\d{2} \\d{1,2}:\\d{2}$"));
  EXPECT_TRUE(file.match(rows[0]).hasMatch()) << rows[0].toStdString();
  EXPECT_TRUE(folder.match(rows[1]).hasMatch()) << rows[1].toStdString();
  EXPECT_TRUE(clipped.isEmpty()) << "cut short on the left: " << clipped.join(u", ").toStdString();
}

// The session's locale as a Japanese user may well have it, in English or none at all. A locale
// this machine lacks is made for the test in a folder of its own (glibc's localedef and LOCPATH).
TEST_F(ViewerTest, TheRealDialogSpeaksJapaneseInEveryLocale) {
  struct Locale {
    const char* name;
    const char* qtName;
    const char* source;  // localedef's input and character map, "en_US" "UTF-8"
  };
  const Locale locales[] = {{"C.UTF-8", "C", "C"}, {"en_US.UTF-8", "en_US", "en_US"}};
  QStringList skipped;
  for (const Locale& locale : locales) {
    SCOPED_TRACE(locale.name);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"LANGUAGE", "LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_MESSAGES", "LOCPATH"}) {
      environment.remove(QString::fromLatin1(variable));
    }
    environment.insert("LANG", locale.name);
    environment.insert("LC_ALL", locale.name);
    environment.insert("KESTRODE_TEST_LOCALE", locale.name);
    environment.insert("KESTRODE_TEST_QT_LOCALE", locale.qtName);
    // Does the C library know the locale? Otherwise make it here.
    QProcess check;
    check.setProcessEnvironment(environment);
    check.start("locale", {"-k", "LC_TIME"});
    check.waitForFinished(60000);
    const bool known = check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0 &&
                       check.readAllStandardError().trimmed().isEmpty();
    const QString made = dir.filePath(QStringLiteral("locales"));
    if (!known) {
      QDir().mkpath(made);
      const int status = QProcess::execute("localedef", {"-i", locale.source, "-f", "UTF-8", made + '/' + locale.name});
      if (status != 0 && !QFileInfo::exists(made + '/' + locale.name + "/LC_TIME")) {
        skipped << QStringLiteral("%1 (localedef failed: scripts/deps test installs locales)").arg(locale.name);
        continue;
      }
      environment.insert("LOCPATH", made);
    }
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ViewerTest.TheRealDialogSpeaksJapanese"});
    ASSERT_TRUE(child.waitForFinished(300000)) << "the test under " << locale.name << " did not end";
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
  }
  if (!skipped.isEmpty()) GTEST_SKIP() << "no such locale here: " << skipped.join(", ").toStdString();
}

TEST_F(ViewerTest, TheRealDialogShowsMidiFilesOfAnyCaseAndMovesToTheChosenFolder) {
  // The dialog keeps its last folder and its layout in the user's settings: keep the user's own
  // out of the test, and the test's out of them.
  static const QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  const QString start = QDir::currentPath();
  ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
  Write("a.mid", kHeader);
  Write("B.MID", kHeader);
  Write("c.txt", kHeader);
  const QString chosen = Write("sub/x.mid", kHeader);
  ASSERT_TRUE(QDir::setCurrent(dir.path()));

  QStringList offered;
  const rt::OpenFileOutcome picked = RunRealDialog([&](QFileDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("ファイルを開く"));
    EXPECT_EQ(d->nameFilters(), QStringList{"MIDI ファイル(*.mid)"});
    EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(d->directory().absolutePath(), QDir(dir.path()).absolutePath());
    EXPECT_EQ(d->parentWidget(), nullptr);
    offered = OfferedNames(d);
    TypeAndOpen(d, chosen);
  });
  EXPECT_EQ(offered, (QStringList{"B.MID", "a.mid", "sub"}));
  EXPECT_EQ(picked.path.value_or("(none)").toStdString(), chosen.toStdString());
  EXPECT_EQ(picked.errorCode, 0);
  EXPECT_EQ(QDir::currentPath().toStdString(), QDir(dir.filePath("sub")).absolutePath().toStdString());

  // The next dialog starts there; closing it is a cancel, not a failure.
  const rt::OpenFileOutcome cancelled = RunRealDialog([&](QFileDialog* d) {
    EXPECT_EQ(d->directory().absolutePath(), QDir(dir.filePath("sub")).absolutePath());
    d->reject();
  });
  EXPECT_FALSE(cancelled.path);
  EXPECT_EQ(cancelled.errorCode, 0);
  QDir::setCurrent(start);
}

}  // namespace
}  // namespace kestrode
