// The baselines of the start-up figures: bare Qt Widgets programs that show one first window and
// nothing else of the suite.
//   startup_bare_window                 an empty main window
//   startup_bare_window --minimized     the same, shown minimized (as Vornick starts)
//   startup_bare_window --japanese      a main window with a Japanese menu and label in the suite's
//                                       fonts: Qt's own cost of a first window that shows text
//   startup_bare_window --message-box   the suite's first message box (OK and キャンセル) in Japanese
//   startup_bare_window --file-dialog   Qt's own open-file dialog in Japanese, in the current folder
//   startup_bare_window --pictures      the pictures 1.bmp to 15.bmp of the current folder, four by
//                                       four (Slidora's first window, drawn by Qt)
//   startup_bare_window --folders       minimized, the folders from the root to the current one and
//                                       its subfolders in a tree with the style's folder icons
//                                       (Vornick's first window, drawn by Qt)
// --japanese, --message-box, --file-dialog and --folders set up fonts and Qt's translation as every program of the
// suite does, so that a program compared with them shows only what its own code adds.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QStyle>
#include <QTranslator>
#include <QTreeWidget>

#include <cstring>

namespace {

void JapaneseSetUp(QTranslator& translator) {
  QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                             {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
  QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
  font.setPointSize(9);
  QApplication::setFont(font);
  if (translator.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(&translator);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const char* mode = argc > 1 ? argv[1] : "";
  QTranslator translator;
  if (std::strcmp(mode, "--message-box") == 0) {
    JapaneseSetUp(translator);
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("連立方程式"));
    box.setText(QStringLiteral("今から連立一次方程式を解いて見せましょう。"));
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok ? 0 : 1;
  }
  if (std::strcmp(mode, "--file-dialog") == 0) {
    JapaneseSetUp(translator);
    QFileDialog dialog(nullptr, QStringLiteral("ファイルを開く"), QDir::currentPath(),
                       QStringLiteral("MIDI ファイル(*.mid)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    return dialog.exec() == QDialog::Accepted ? 0 : 1;
  }
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("bare Qt window"));
  window.resize(400, 300);
  if (std::strcmp(mode, "--japanese") == 0) {
    JapaneseSetUp(translator);
    window.menuBar()->addMenu(QStringLiteral("ファイル(&F)"))->addAction(QStringLiteral("終了(&X)"));
    window.menuBar()->addMenu(QStringLiteral("変換(&C)"));
    window.setCentralWidget(new QLabel(QStringLiteral("日本語のかなとカタカナ")));
  }
  if (std::strcmp(mode, "--pictures") == 0) {
    auto* grid = new QGridLayout;
    grid->setSpacing(0);
    for (int i = 0; i < 15; ++i) {
      auto* tile = new QLabel;
      tile->setPixmap(QPixmap(QString::number(i + 1) + QStringLiteral(".bmp")));
      grid->addWidget(tile, i / 4, i % 4);
    }
    auto* board = new QWidget;
    board->setLayout(grid);
    window.setCentralWidget(board);
  }
  if (std::strcmp(mode, "--folders") == 0) {
    JapaneseSetUp(translator);
    auto* tree = new QTreeWidget;
    tree->setHeaderHidden(true);
    const QIcon open = tree->style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = tree->style()->standardIcon(QStyle::SP_DirClosedIcon);
    QTreeWidgetItem* parent = new QTreeWidgetItem(tree, {QStringLiteral("/")});
    parent->setIcon(0, open);
    for (const QString& part : QDir::currentPath().split(u'/', Qt::SkipEmptyParts)) {
      parent = new QTreeWidgetItem(parent, {part});
      parent->setIcon(0, open);
    }
    for (const QString& name : QDir::current().entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      new QTreeWidgetItem(parent, {name});
    }
    for (int i = 0; i < parent->childCount(); ++i) parent->child(i)->setIcon(0, closed);
    tree->expandAll();
    tree->setCurrentItem(parent);
    window.setCentralWidget(tree);
    window.showMinimized();
    return app.exec();
  }
  if (std::strcmp(mode, "--minimized") == 0)
    window.showMinimized();
  else
    window.show();
  return app.exec();
}
