// Tests of the directory list box over a temporary folder tree, driven headless.
#include "runtime/forms/controls/dir_list.h"

#include "runtime/forms/form.h"
#include "runtime/testing/testing.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace rt {
namespace {

// Runs the event loop until the condition holds, for five seconds at most.
bool Eventually(const std::function<bool()>& condition) {
  for (int waited = 0; !condition(); waited += 10) {
    if (waited > 5000) return false;
    QTest::qWait(10);
  }
  return true;
}

class DirListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::Boxes().Clear();
    top_ = QDir::cleanPath(dir_.path());
    for (const char* folder : {"a/b", "a/c", "a/.hidden", "a/写真", "a/Photo10", "a/Photo2", "a/b/deep"}) {
      ASSERT_TRUE(QDir(top_).mkpath(folder));
    }
    QFile file(Path("a/file.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    list_ = form_.Add<DirListBox>({.name = "Dir1", .rect = {0, 0, 3000, 2400}, .path = Path("a")});
    list_->OnChange([this] { changes_ << list_->Path(); });
    form_.Show();
  }
  QString Path(const QString& relative) const { return top_ + u'/' + relative; }
  // The folders from the root down to `path`.
  static QStringList Chain(const QString& path) {
    QStringList chain{"/"};
    QString at;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) chain << (at += u'/' + part);
    return chain;
  }
  QTreeWidget* Tree() const { return static_cast<QTreeWidget*>(list_->Widget()); }
  QTreeWidgetItem* ItemAt(int entry) const {
    for (QTreeWidgetItemIterator it(Tree()); *it; ++it) {
      if ((*it)->data(0, Qt::UserRole).toInt() == entry) return *it;
    }
    return nullptr;
  }

  QTemporaryDir dir_;
  QString top_;
  Form form_{{.name = "Form1", .caption = "フォルダー", .clientTwips = {3000, 2400}}};
  DirListBox* list_ = nullptr;
  QStringList changes_;
};

TEST_F(DirListTest, ShowsTheChainFromTheRootThenTheSubfolders) {
  EXPECT_EQ(list_->Path(), Path("a"));
  // Hidden folders and files are left out; numbers sort as numbers, letter case does not count.
  const QStringList subfolders{Path("a/b"), Path("a/c"), Path("a/Photo2"), Path("a/Photo10"), Path("a/写真")};
  EXPECT_EQ(list_->Entries(), Chain(Path("a")) + subfolders);
  EXPECT_EQ(list_->ListIndex(), Chain(Path("a")).size() - 1);

  // Each folder of the chain sits one level below the one above; the subfolders below the current.
  EXPECT_EQ(ItemAt(0)->text(0), "/");
  const int current = list_->ListIndex();
  EXPECT_EQ(ItemAt(current)->text(0), "a");
  EXPECT_EQ(ItemAt(current)->parent(), ItemAt(current - 1));
  EXPECT_EQ(ItemAt(current + 1)->text(0), "b");
  EXPECT_EQ(ItemAt(current + 1)->parent(), ItemAt(current));

  list_->SetPath("/");
  EXPECT_EQ(list_->Path(), "/");
  EXPECT_EQ(list_->Entries().first(), "/");
  EXPECT_TRUE(list_->Entries().contains("/tmp"));
  EXPECT_EQ(list_->ListIndex(), 0);
}

TEST_F(DirListTest, SetPathNormalizesAndRaisesChangeOnlyOnADifference) {
  list_->SetPath(Path("a/b/"));
  list_->SetPath(Path("a/b"));
  list_->SetPath(Path("a/b/deep/.."));
  list_->SetPath(Path("a//c"));
  EXPECT_EQ(changes_, (QStringList{Path("a/b"), Path("a/c")}));

  const QString before = QDir::currentPath();
  QDir::setCurrent(Path("a"));
  list_->SetPath("写真");
  QDir::setCurrent(before);
  EXPECT_EQ(list_->Path(), Path("a/写真"));

  for (const QString& bad : {Path("missing"), Path("a/file.txt"), QString()}) {
    try {
      list_->SetPath(bad);
      ADD_FAILURE() << "accepted " << bad.toStdString();
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.Number(), kErrPathNotFound);
    }
  }
  EXPECT_EQ(list_->Path(), Path("a/写真"));
  EXPECT_EQ(changes_.size(), 3);
}

TEST_F(DirListTest, OpeningAnEntryMakesItCurrent) {
  // Enter on a selected subfolder.
  list_->SetListIndex(static_cast<int>(list_->Entries().indexOf(Path("a/b"))));
  EXPECT_EQ(list_->Path(), Path("a")) << "selecting alone opens nothing";
  list_->SetFocus();
  QTest::keyClick(Tree(), Qt::Key_Return);
  EXPECT_TRUE(Eventually([&] { return list_->Path() == Path("a/b"); })) << list_->Path().toStdString();
  EXPECT_EQ(list_->Entries().last(), Path("a/b/deep"));

  // A double click on a folder of the chain goes back up.
  QTreeWidgetItem* top = ItemAt(static_cast<int>(list_->Entries().indexOf(top_)));
  const QPoint at = Tree()->visualItemRect(top).center();
  // As the window system delivers a double click: a click, then the second press as a double click.
  QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(Tree()->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(Tree()->viewport(), Qt::LeftButton, {}, at);
  EXPECT_TRUE(Eventually([&] { return list_->Path() == top_; })) << list_->Path().toStdString();
  EXPECT_EQ(changes_, (QStringList{Path("a/b"), top_}));
  EXPECT_TRUE(testing::Boxes().History().empty());
}

TEST_F(DirListTest, FollowsFoldersThatComeAndGo) {
  const int selected = static_cast<int>(list_->Entries().indexOf(Path("a/c")));
  list_->SetListIndex(selected);

  // A new file changes nothing; a new folder shows, and the selection stays on its folder.
  QFile file(Path("a/new.bmp"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  ASSERT_TRUE(QDir(top_).mkdir("a/Album"));
  EXPECT_TRUE(Eventually([&] { return list_->Entries().contains(Path("a/Album")); }));
  EXPECT_EQ(list_->Entries().value(list_->ListIndex()), Path("a/c"));

  // Opening a folder that vanished since it was listed stays where it is, without it.
  ASSERT_TRUE(QDir(Path("a/Photo2")).removeRecursively());
  list_->SetListIndex(static_cast<int>(list_->Entries().indexOf(Path("a/Photo2"))));
  list_->SetFocus();
  QTest::keyClick(Tree(), Qt::Key_Return);
  EXPECT_TRUE(Eventually([&] { return !list_->Entries().contains(Path("a/Photo2")); }));
  EXPECT_EQ(list_->Path(), Path("a"));
  EXPECT_TRUE(changes_.isEmpty());
  EXPECT_TRUE(testing::Boxes().History().empty());
}

TEST_F(DirListTest, MovesAndCopiesItsDesign) {
  list_->Move(150, 300, 1500, 900);
  EXPECT_EQ(Tree()->geometry(), QRect(10, 20, 100, 60));
  const DirListBox::Design design = list_->CurrentDesign();
  EXPECT_EQ(design.path, Path("a"));
  EXPECT_EQ(design.rect.width, 1500);
  EXPECT_TRUE(list_->TakesFocus());
}

}  // namespace
}  // namespace rt
