// The real open-file dialog, Qt's own, as ShowOpenFile shows it: the file it hands back, a name it
// refuses, the folder it starts in, and its Japanese whatever the session's locale. The tests reach
// into the dialog by the object names Qt gives its parts (treeView, sidebar, fileNameEdit, buttonBox).
#include "runtime/forms/dialogs.h"

#include "runtime/testing/testing.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStyle>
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

namespace rt {
namespace {

// The header of a MIDI file: what the dialog's filter is for.
const QByteArray kHeader("MThd\0\0\0\x06\0\x01\0\x02\x01\xE0", 14);

// Names as the file system holds them, bytes that are not UTF-8 included.
void MakeNative(const QByteArray& path) {
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0) << path.toStdString();
  ASSERT_EQ(::write(fd, kHeader.constData(), kHeader.size()), kHeader.size());
  ::close(fd);
}

class OpenFileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::Boxes().Clear(); }

  QString Write(const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  }

  QTemporaryDir dir;
};

// Runs the real dialog and answers it with `act` as soon as it shows. `act` gets the dialog once
// its model, which reads folders on a thread of its own, has read the folder the dialog opened in.
// A dialog still open a minute later is closed as a failure, so that the test can never hang.
OpenFileOutcome RunRealDialog(std::function<void(QFileDialog*)> act) {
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
    RealDialogs() { SetDialogs(nullptr); }
    ~RealDialogs() { SetDialogs(&testing::Boxes()); }
  } real;
  const OpenFileOutcome outcome =
      ShowOpenFile({.title = QStringLiteral("ファイルを開く"), .filter = QStringLiteral("MIDI ファイル(*.mid)")});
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

TEST_F(OpenFileDialogTest, AChosenNameIsTakenOnlyWhenItNamesTheFileShown) {
  const QByteArray folder = QFile::encodeName(dir.path());
  const QString shown = dir.path() + QStringLiteral("/a\uFFFDb.mid");  // how the dialog shows a\xFFb.mid
  MakeNative(folder + "/plain.mid");
  EXPECT_EQ(ChosenPathProblem(dir.filePath("plain.mid")), QString());
  MakeNative(folder +
             "/a\xEF\xBF\xBD"
             "b.mid");  // a real U+FFFD, alone
  EXPECT_EQ(ChosenPathProblem(shown), QString());
  MakeNative(folder +
             "/a\xFF"
             "b.mid");  // and now the name it is a look-alike of
  EXPECT_TRUE(ChosenPathProblem(shown).startsWith(QStringLiteral("名前に UTF-8 として読めないバイト")));
  ASSERT_EQ(::mkdir(folder + "/\xFE", 0755), 0);  // a folder not UTF-8 on the way
  MakeNative(folder + "/\xFE/x.mid");
  EXPECT_FALSE(ChosenPathProblem(dir.path() + QStringLiteral("/\uFFFD/x.mid")).isEmpty());
}

TEST_F(OpenFileDialogTest, TheRealDialogRefusesALookAlikeName) {
  static const QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  const QString start = QDir::currentPath();
  const QByteArray folder = QFile::encodeName(dir.path());
  MakeNative(folder +
             "/a\xFF"
             "b.mid");
  MakeNative(folder +
             "/a\xEF\xBF\xBD"
             "b.mid");
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  const OpenFileOutcome picked = RunRealDialog([&](QFileDialog* d) { TypeAndOpen(d, dir.filePath("a\uFFFDb.mid")); });
  EXPECT_FALSE(picked.path);
  EXPECT_TRUE(picked.refused.startsWith(QStringLiteral("名前に UTF-8 として読めないバイト")))
      << picked.refused.toStdString();
  QDir::setCurrent(start);
}

// The real dialog speaks Japanese in every word and number it shows, whatever the session's
// locale: the columns of its list, the sizes and dates, and the places on the left, none cut
// short. TheRealDialogSpeaksJapaneseInEveryLocale runs this test again under other locales.
TEST_F(OpenFileDialogTest, TheRealDialogSpeaksJapanese) {
  static const QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  {
    // The places as narrow as a user may have left them: the dialog keeps their width.
    QSettings state(QSettings::UserScope, QStringLiteral("QtProject"));
    state.setValue("FileDialog/sidebarWidth", 40);
    state.setValue("FileDialog/shortcuts",
                   QStringList{"file:", QUrl::fromLocalFile(QDir::homePath()).toString()});  // Qt's own places
  }
  // As the program's start sets it (Application): the names of file types come from it.
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  if (const QByteArray expected = qgetenv("OPEN_FILE_TEST_LOCALE"); !expected.isEmpty()) {
    EXPECT_EQ(QByteArray(std::setlocale(LC_TIME, nullptr)), expected) << "the C library did not take the locale";
    EXPECT_EQ(QLocale::system().name().toStdString(), qgetenv("OPEN_FILE_TEST_QT_LOCALE").toStdString());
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
      for (int column = 0; column < 4; ++column)
        cells << shown->index(row, column, view->rootIndex()).data().toString();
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
  const QRegularExpression file(QStringLiteral(
      "^a\\.mid\\|14 バイト\\|[^|]*[\\p{Katakana}\\p{Han}][^|]*\\|\\d{4}/\\d{2}/\\d{2} \\d{1,2}:\\d{2}$"));
  EXPECT_TRUE(file.match(rows[0]).hasMatch()) << rows[0].toStdString();
  EXPECT_TRUE(folder.match(rows[1]).hasMatch()) << rows[1].toStdString();
  EXPECT_TRUE(clipped.isEmpty()) << "cut short on the left: " << clipped.join(u", ").toStdString();
}

// The session's locale as a Japanese user may well have it, in English or none at all. A locale
// this machine lacks is made for the test in a folder of its own (glibc's localedef and LOCPATH).
TEST_F(OpenFileDialogTest, TheRealDialogSpeaksJapaneseInEveryLocale) {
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
    environment.insert("OPEN_FILE_TEST_LOCALE", locale.name);
    environment.insert("OPEN_FILE_TEST_QT_LOCALE", locale.qtName);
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
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=OpenFileDialogTest.TheRealDialogSpeaksJapanese"});
    ASSERT_TRUE(child.waitForFinished(300000)) << "the test under " << locale.name << " did not end";
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
  }
  if (!skipped.isEmpty()) GTEST_SKIP() << "no such locale here: " << skipped.join(", ").toStdString();
}

// The type of a MIDI file reads whole in the list at the dialog's first size.
TEST_F(OpenFileDialogTest, TheTypeColumnShowsWholeTypes) {
  static const QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  const QString start = QDir::currentPath();
  Write("a.mid", kHeader);
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  QString type;
  int shown = 0, needed = 0;
  RunRealDialog([&](QFileDialog* d) {
    auto* view = d->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_TRUE(view);
    const QModelIndex cell = view->model()->index(0, 2, view->rootIndex());
    type = cell.data().toString();
    shown = view->header()->sectionSize(2);
    needed = view->fontMetrics().horizontalAdvance(type) + 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin);
    d->reject();
  });
  QDir::setCurrent(start);
  EXPECT_FALSE(type.isEmpty());
  EXPECT_GE(shown, needed) << type.toStdString();
}

TEST_F(OpenFileDialogTest, TheRealDialogShowsMidiFilesOfAnyCaseAndMovesToTheChosenFolder) {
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
  const OpenFileOutcome picked = RunRealDialog([&](QFileDialog* d) {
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
  const OpenFileOutcome cancelled = RunRealDialog([&](QFileDialog* d) {
    EXPECT_EQ(d->directory().absolutePath(), QDir(dir.filePath("sub")).absolutePath());
    d->reject();
  });
  EXPECT_FALSE(cancelled.path);
  EXPECT_EQ(cancelled.errorCode, 0);
  QDir::setCurrent(start);
}
}  // namespace
}  // namespace rt
