// Strikel's window driven headless: its design, the line-break options, the drag-over effect, and
// drops of real files with the one box that follows them.
#include "line_filter/form_main.h"

#include "runtime/testing/long_work_probe.h"
#include "runtime/testing/testing.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace strikel {
namespace {

class StrikelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::testing::Boxes().Clear();
    ASSERT_TRUE(rt::testing::ShowActive(form));
  }
  QString Write(const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  }
  QByteArray Read(const QString& name) {
    QFile file(dir.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
  }
  QStringList Names() { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
  QStringList Prompts() {
    QStringList prompts;
    for (const auto& shown : rt::testing::Boxes().History()) prompts << shown.prompt;
    return prompts;
  }
  void Type(const QString& text) {
    form.Text1->SetFocus();
    rt::testing::Type(form.Text1->Widget(), text);
  }

  FormMain form;
  QTemporaryDir dir;
};

TEST_F(StrikelTest, OpensAsDesigned) {
  EXPECT_EQ(form.Window()->windowTitle(), QStringLiteral("Strikel"));
  EXPECT_EQ(form.ScaleWidth(), 4680);
  EXPECT_EQ(form.ScaleHeight(), 3135);
  EXPECT_FALSE(form.Window()->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

  struct Row {
    rt::Control* control;
    QString caption;
    rt::Rect rect;
  };
  const Row rows[] = {
      {form.chk2, "大文字と小文字を区別", {2400, 1560, 2175, 255}},
      {form.chk, "バックアップを残す", {120, 1560, 2175, 255}},
      {form.Frame2, "改行コード", {120, 840, 4455, 615}},
      {&form.opt[3], "<BR>", {2640, 240, 735, 255}},
      {&form.opt[2], "LF", {1800, 240, 735, 255}},
      {&form.opt[1], "CR", {960, 240, 735, 255}},
      {&form.opt[0], "CRLF", {120, 240, 735, 255}},
      {form.Frame1, "次の文字列を含む行を削除する", {120, 120, 4455, 615}},
      {form.Text1, "", {120, 240, 4215, 270}},
      {form.Label1, "ここにドロップ！", {120, 1920, 4455, 1095}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.control->Name().toStdString());
    QString caption;
    if (auto* c = dynamic_cast<rt::CheckBox*>(row.control)) caption = c->Caption();
    if (auto* c = dynamic_cast<rt::Frame*>(row.control)) caption = c->Caption();
    if (auto* c = dynamic_cast<rt::OptionButton*>(row.control)) caption = c->Caption();
    if (auto* c = dynamic_cast<rt::TextBox*>(row.control)) caption = c->Text();
    if (auto* c = dynamic_cast<rt::Label*>(row.control)) caption = c->Caption();
    EXPECT_EQ(caption, row.caption);
    EXPECT_EQ(row.control->Left(), row.rect.left);
    EXPECT_EQ(row.control->Top(), row.rect.top);
    EXPECT_EQ(row.control->Width(), row.rect.width);
    EXPECT_EQ(row.control->Height(), row.rect.height);
  }
  EXPECT_EQ(form.ContainerOf(form.Text1), form.Frame1);
  EXPECT_EQ(form.ContainerOf(&form.opt[3]), form.Frame2);
  EXPECT_EQ(form.chk->Value(), 1);
  EXPECT_EQ(form.chk2->Value(), 1);
  EXPECT_TRUE(form.opt[0].Value());
  EXPECT_EQ(form.LineBreak, QStringLiteral("\r\n"));  // set by Load from the selected button
  EXPECT_EQ(form.Label1->Alignment(), rt::Align::Center);
  EXPECT_TRUE(form.Label1->CurrentDesign().border);

  // Only the label takes drops.
  EXPECT_TRUE(form.Label1->Widget()->acceptDrops());
  EXPECT_FALSE(form.Client()->acceptDrops());
  EXPECT_FALSE(form.Text1->Widget()->acceptDrops());

  QStringList order;
  for (const rt::Control* c : form.TabOrder())
    order << c->Name() + (c->Index() >= 0 ? QString::number(c->Index()) : "");
  EXPECT_EQ(order, (QStringList{"Text1", "opt0", "opt1", "opt2", "opt3", "chk", "chk2"}));
  EXPECT_TRUE(form.Text1->HasFocus());
}

// The text box is heard by its frame's caption.
TEST_F(StrikelTest, AScreenReaderHearsTheBoxByItsFrame) {
  EXPECT_EQ(rt::testing::SpokenNameFaults(form), QStringList());
  EXPECT_EQ(QAccessible::queryAccessibleInterface(form.Text1->Widget())->text(QAccessible::Name),
            "次の文字列を含む行を削除する");
}

TEST_F(StrikelTest, OptionButtonsChooseTheLineBreak) {
  const QString expected[] = {"\r\n", "\r", "\n", "<BR>"};
  for (int index : {3, 1, 2, 0}) {
    QTest::mouseClick(form.opt[index].Widget(), Qt::LeftButton);
    EXPECT_TRUE(form.opt[index].Value());
    EXPECT_EQ(form.LineBreak, expected[index]) << index;
  }
}

TEST_F(StrikelTest, DragOverTheLabelShowsTheMoveEffectWhateverIsDragged) {
  for (const rt::DropData& data : {rt::DropData({"/tmp/a.txt"}), rt::DropData()}) {
    for (rt::DragState state : {rt::DragState::Enter, rt::DragState::Over, rt::DragState::Leave}) {
      EXPECT_EQ(form.Label1->DragOver(data, state, 30, 40), rt::kDropMove);
    }
  }
}

TEST_F(StrikelTest, DropFiltersTheFilesAsTheControlsSay) {
  const QString a = Write("a.txt", "ab1\r\nxy\r\nab2\r\n");
  const QString b = Write("b.txt", "a<br>b<BR>c");
  Type(QStringLiteral("ab"));
  form.Label1->Drop(rt::DropData({a}));
  EXPECT_EQ(Read("a.txt"), "xy\r\n");
  EXPECT_EQ(Read("a.txt.bak"), "ab1\r\nxy\r\nab2\r\n");
  EXPECT_EQ(Prompts(), QStringList{"でけた"});
  EXPECT_EQ(rt::testing::Boxes().History().back().icon, rt::MsgIcon::None);

  // Case-blind, no backup, "<BR>" lines: two files, then one box.
  rt::testing::Boxes().Clear();
  form.Text1->SetText(QStringLiteral("B"));
  form.chk2->SetValue(0);
  form.chk->SetValue(0);
  QTest::mouseClick(form.opt[3].Widget(), Qt::LeftButton);
  Write("a.txt", "AB keep");
  form.Label1->Drop(rt::DropData({b, a}));
  EXPECT_EQ(Read("b.txt"), "a<BR>c");
  EXPECT_EQ(Read("a.txt"), "");  // one line, and it holds b
  EXPECT_EQ(Names(), (QStringList{"a.txt", "a.txt.bak", "b.txt"}));
  EXPECT_EQ(Prompts(), QStringList{"でけた"});
}

// A file whose lines end in another break than the chosen one is a single line; where it holds
// the search text it would go whole: it is left as it was, and the box says which break it has.
TEST_F(StrikelTest, FileWithAnotherLineBreakIsLeftAsItWas) {
  const QByteArray lf("ab1\nxy\n");
  const QString a = Write("a.txt", lf);
  const QString b = Write("b.txt", "ab1\r\nxy\r\n");
  Type(QStringLiteral("ab"));
  form.chk->SetValue(0);
  form.Label1->Drop(rt::DropData({a, b}));
  EXPECT_EQ(Read("a.txt"), lf);
  EXPECT_EQ(Read("b.txt"), "xy\r\n");
  EXPECT_EQ(Names(), (QStringList{"a.txt", "b.txt"}));
  ASSERT_EQ(Prompts().size(), 1);
  EXPECT_TRUE(Prompts()[0].contains(a + QStringLiteral("\r\n　改行コードが違います。このファイルの改行は LF で、")))
      << Prompts()[0].toStdString();
  EXPECT_TRUE(Prompts()[0].contains(QStringLiteral("これらのファイルは元のままです。")));
}

TEST_F(StrikelTest, EmptySearchTouchesNoFileAndSaysNothing) {
  const QString a = Write("a.txt", "ab\r\n");
  form.Label1->Drop(rt::DropData({a}));
  EXPECT_EQ(Names(), QStringList{"a.txt"});
  EXPECT_TRUE(rt::testing::Boxes().History().empty());
}

TEST_F(StrikelTest, DropWithoutFilesOnlySaysDone) {
  Type(QStringLiteral("ab"));
  form.Label1->Drop(rt::DropData());
  EXPECT_EQ(Prompts(), QStringList{"でけた"});
}

TEST_F(StrikelTest, FilesNotDoneAreListedInOneBox) {
  const QString a = Write("a.txt", "ab\r\nc");
  Write("a.txt.bak", "older");
  const QString b = Write("b.txt", "ab\r\nc");
  Type(QStringLiteral("ab"));
  form.Label1->Drop(rt::DropData({a, b}));
  EXPECT_EQ(Read("a.txt"), "ab\r\nc");
  EXPECT_EQ(Read("a.txt.bak"), "older");
  EXPECT_EQ(Read("b.txt"), "c");
  ASSERT_EQ(rt::testing::Boxes().History().size(), 1u);
  const auto& box = rt::testing::Boxes().History().front();
  EXPECT_EQ(box.icon, rt::MsgIcon::Exclamation);
  EXPECT_TRUE(
      box.prompt.contains(a + QStringLiteral("\r\n　バックアップ ") + a + QStringLiteral(".bak が既にあります。")))
      << box.prompt.toStdString();
  EXPECT_TRUE(box.prompt.contains(QStringLiteral("ほかの 1 件のファイルは処理しました。")));
  EXPECT_FALSE(box.prompt.contains(QStringLiteral("でけた")));
}

// A drop of large or many files runs while the window shows how far it has got: the run is held
// at its first file until the test has seen the progress window (shown at once here), and a
// second drop meanwhile is refused; the box at the end is the same as ever and comes once the
// progress window and the wait cursor are gone.
TEST_F(StrikelTest, ALongRunShowsItsProgressAndTakesNoSecondDrop) {
  const QString a = Write("a.txt", "ab1\r\nxy\r\n");
  const QString b = Write("b.txt", "ab\r\nc");
  const QString c = Write("c.txt", "ab\r\nc");
  Type(QStringLiteral("ab"));
  int secondDragEffect = -1;
  const QStringList expected = {QStringLiteral("ファイルを処理しています… (1 / 2)"), QStringLiteral("a.txt")};
  // Held once the first file's size is known.
  rt::testing::LongWorkProbe probe([](const rt::WorkProgress::Now& now) { return now.amount > 0; }, expected,
                                   [&] {
                                     secondDragEffect = form.Label1->DragOver(rt::DropData({c}));
                                     form.Label1->Drop(rt::DropData({c}));
                                   });
  form.Label1->Drop(rt::DropData({a, b}));

  EXPECT_EQ(probe.texts, expected);
  EXPECT_EQ(probe.bar, 0);
  EXPECT_EQ(secondDragEffect, rt::kDropNone);
  EXPECT_EQ(Read("c.txt"), "ab\r\nc") << "the second drop was refused";
  EXPECT_EQ(Read("a.txt"), "xy\r\n");
  EXPECT_EQ(Read("b.txt"), "c");
  EXPECT_EQ(Prompts(), QStringList{"でけた"});
  EXPECT_FALSE(probe.windowAtTheEnd);
  EXPECT_FALSE(probe.cursorAtTheEnd);
  EXPECT_EQ(form.Label1->DragOver(rt::DropData({c})), rt::kDropMove);
}

}  // namespace
}  // namespace strikel
