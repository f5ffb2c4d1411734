// Nadelix's window driven headless: its design, the drag effect, and drops over real files that
// read the rules from the controls and report what could not be renamed.
#include "renamer/form_main.h"

#include "runtime/testing/long_work_probe.h"
#include "runtime/testing/testing.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime/testing/test_printing.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace nadelix {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class NadelixWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::testing::Boxes().Clear();
    ASSERT_TRUE(temp.isValid());
    ASSERT_TRUE(rt::testing::ShowActive(form));
  }
  QString Make(const QString& name) {
    QFile file(temp.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(name.toUtf8());
    return file.fileName();
  }
  QStringList Names() const { return QDir(temp.path()).entryList(QDir::Files, QDir::Name); }
  // A drop as the desktop delivers it: the drag comes over the window, then lets go.
  void DropFiles(const QStringList& paths) {
    const rt::DropData data(paths);
    form.DragOver(data, rt::DragState::Enter);
    form.DragOver(data, rt::DragState::Over, 3000, 3000);
    form.Drop(data, 3000, 3000);
  }

  QTemporaryDir temp;
  FormMain form;
};

QString Spoken(const rt::Control* control) {
  return QAccessible::queryAccessibleInterface(control->Widget())->text(QAccessible::Name);
}

// Each box stands inside its rule's sentence; a screen reader says what it holds.
TEST_F(NadelixWindowTest, AScreenReaderHearsWhatEachBoxHolds) {
  EXPECT_EQ(rt::testing::SpokenNameFaults(form), QStringList());
  const std::pair<const rt::Control*, QString> names[] = {
      {form.Text1, "最初に削除する文字数"}, {form.Text2, "最後に削除する文字数"}, {form.Text3, "最初に追加する文字列"},
      {form.Text4, "最後に追加する文字列"}, {form.Text5, "変換前の文字列"},       {form.Text6, "変換後の文字列"},
  };
  for (const auto& [box, name] : names) EXPECT_EQ(Spoken(box), name);
}

TEST_F(NadelixWindowTest, OpensAsDesigned) {
  EXPECT_EQ(form.Caption(), "Nadelix");
  EXPECT_EQ(form.ScaleWidth(), 5175);
  EXPECT_EQ(form.ScaleHeight(), 3945);
  EXPECT_TRUE(QFile::exists(":/nadelix/nadelix.svg"));  // the window's icon is built in

  struct Row {
    const rt::Control* control;
    QString text;  // caption or text
    rt::Rect rect;
    const rt::Frame* frame;
  };
  const QString gap(9, u' ');
  // clang-format off
  const Row rows[] = {
      {form.Frame2, "", {120, 1440, 4935, 975}, nullptr},
      {form.Option4, "全て小文字に", {2520, 600, 2295, 255}, form.Frame2},
      {form.Option3, "全て大文字に", {120, 600, 2295, 255}, form.Frame2},
      {form.Option2, "単語の先頭を大文字に", {2520, 240, 2295, 255}, form.Frame2},
      {form.Option1, "変換しない", {120, 240, 2295, 255}, form.Frame2},
      {form.Frame1, "", {120, 120, 4935, 1335}, nullptr},
      {form.Text6, "", {1080, 960, 495, 270}, form.Frame1},
      {form.Text5, "", {360, 960, 495, 270}, form.Frame1},
      {form.Check5, gap + "を" + gap + "に変換", {120, 960, 4695, 255}, form.Frame1},
      {form.Text4, "", {3360, 600, 495, 270}, form.Frame1},
      {form.Text2, "0", {3360, 240, 495, 270}, form.Frame1},
      {form.Text3, "", {960, 600, 495, 270}, form.Frame1},
      {form.Text1, "0", {960, 240, 495, 270}, form.Frame1},
      {form.Check1, "最初の" + gap + "文字を削除", {120, 240, 2295, 255}, form.Frame1},
      {form.Check2, "最後の" + gap + "文字を削除", {2520, 240, 2295, 255}, form.Frame1},
      {form.Check3, "最初に" + gap + "を追加", {120, 600, 2295, 255}, form.Frame1},
      {form.Check4, "最後に" + gap + "を追加", {2520, 600, 2295, 255}, form.Frame1},
  };
  // clang-format on
  for (const Row& row : rows) {
    const rt::Control* c = row.control;
    QString text;
    if (auto* box = dynamic_cast<const rt::TextBox*>(c)) text = box->Text();
    if (auto* check = dynamic_cast<const rt::CheckBox*>(c)) {
      text = check->Caption();
      EXPECT_EQ(check->Value(), 0) << c->Name().toStdString();
    }
    if (auto* option = dynamic_cast<const rt::OptionButton*>(c)) {
      text = option->Caption();
      EXPECT_FALSE(option->Value()) << c->Name().toStdString();
    }
    if (auto* frame = dynamic_cast<const rt::Frame*>(c)) text = frame->Caption();
    EXPECT_EQ(text, row.text) << c->Name().toStdString();
    EXPECT_EQ(c->Top(), row.rect.top) << c->Name().toStdString();
    // The boxes keep their line, their height and at most their width; their places in the
    // line follow the caption's gaps (EveryWordOfTheRulesStaysInSight).
    if (dynamic_cast<const rt::TextBox*>(c)) {
      EXPECT_LE(c->Width(), row.rect.width) << c->Name().toStdString();
    } else {
      EXPECT_EQ(c->Left(), row.rect.left) << c->Name().toStdString();
      EXPECT_EQ(c->Width(), row.rect.width) << c->Name().toStdString();
    }
    EXPECT_EQ(c->Height(), row.rect.height) << c->Name().toStdString();
    EXPECT_EQ(form.ContainerOf(c), row.frame) << c->Name().toStdString();
  }

  // The boxes lie in front of the gaps of their rule's caption.
  for (const rt::TextBox* box : {form.Text1, form.Text2, form.Text3, form.Text4, form.Text5, form.Text6}) {
    const QPoint middle = box->Widget()->geometry().center();
    QWidget* top = form.Frame1->Widget()->childAt(middle);
    EXPECT_TRUE(top == box->Widget() || box->Widget()->isAncestorOf(top)) << box->Name().toStdString();
  }

  std::vector<QString> order;
  for (const rt::Control* c : form.TabOrder()) order.push_back(c->Name());
  EXPECT_THAT(order, ElementsAreArray({"Text4", "Check4", "Text3", "Check3", "Text2", "Check2", "Text1", "Check1",
                                       "Option1", "Option2", "Option3", "Option4", "Check5", "Text5", "Text6"}));
  EXPECT_TRUE(form.Text4->HasFocus());
}

// Each box stands in a gap of its rule's caption and hides no stroke of the caption's characters,
// in the fonts the program uses and at any scale (this test also runs with QT_SCALE_FACTOR=2):
// the caption is drawn alone and the columns its ink takes are compared with the boxes' places.
TEST_F(NadelixWindowTest, EveryWordOfTheRulesStaysInSight) {
  const struct {
    const rt::CheckBox* rule;
    std::vector<const rt::TextBox*> boxes;
  } rules[] = {{form.Check1, {form.Text1}},
               {form.Check2, {form.Text2}},
               {form.Check3, {form.Text3}},
               {form.Check4, {form.Text4}},
               {form.Check5, {form.Text5, form.Text6}}};
  for (const auto& rule : rules) {
    QWidget* check = rule.rule->Widget();
    const QImage image = check->grab().toImage();
    const double scale = image.devicePixelRatio();
    QStyleOptionButton option;
    option.initFrom(check);
    const QRect indicator = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
    const QRgb background = image.pixel(image.width() - 1, 0);
    std::vector<bool> ink(static_cast<std::size_t>(image.width()));
    for (int x = static_cast<int>(std::ceil((indicator.right() + 1) * scale)); x < image.width(); ++x) {
      for (int y = 0; y < image.height(); ++y) {
        if (qGray(image.pixel(x, y)) < qGray(background) - 48) ink[static_cast<std::size_t>(x)] = true;
      }
    }
    ASSERT_TRUE(std::count(ink.begin(), ink.end(), true) > 0) << "no caption drawn";
    for (const rt::TextBox* box : rule.boxes) {
      const QRect place = box->Widget()->geometry().translated(-check->pos());
      EXPECT_GE(place.width(), 20) << box->Name().toStdString() << ": too narrow to type in";
      EXPECT_GT(place.left(), indicator.right()) << box->Name().toStdString();
      int hidden = -1;
      for (int x = static_cast<int>(place.left() * scale); x < static_cast<int>((place.right() + 1) * scale); ++x) {
        if (x < image.width() && ink[static_cast<std::size_t>(x)] && hidden < 0) hidden = x;
      }
      EXPECT_EQ(hidden, -1) << box->Name().toStdString() << " hides the caption's ink at x = " << hidden / scale;
    }
  }
}

TEST_F(NadelixWindowTest, EveryDragShowsTheCopyEffect) {
  const rt::DropData files({temp.filePath("a.txt")}), text;
  for (const rt::DropData& data : {files, text}) {
    EXPECT_EQ(form.DragOver(data, rt::DragState::Enter, 0, 0), rt::kDropCopy);
    EXPECT_EQ(form.DragOver(data, rt::DragState::Over, 5000, 3800), rt::kDropCopy);
  }
  form.Drop(text);  // a drop of text renames nothing and says nothing
  EXPECT_TRUE(rt::testing::Boxes().History().empty());
}

TEST_F(NadelixWindowTest, TheDesignSettingsRenameNothing) {
  DropFiles({Make("IMG_0001.JPG"), Make("readme.txt")});
  EXPECT_THAT(Names(), ElementsAre("IMG_0001.JPG", "readme.txt"));
  EXPECT_TRUE(rt::testing::Boxes().History().empty());
}

TEST_F(NadelixWindowTest, DropsUseTheRulesAsTheControlsStand) {
  struct Step {
    std::function<void(FormMain&)> set;
    QString name;
    QString expected;
  };
  // clang-format off
  const Step steps[] = {
      {[](FormMain& f) { f.Text1->SetText("4"); }, "IMG_0001.JPG", "IMG_0001.JPG"},   // typed, not ticked
      {[](FormMain& f) { f.Check1->SetValue(1); }, "IMG_0002.JPG", "0002.JPG"},
      {[](FormMain& f) { f.Text1->SetText("2.9"); }, "ab_1.txt", "_1.txt"},
      {[](FormMain& f) { f.Text1->SetText("0.5"); }, "cd_2.txt", "cd_2.txt"},
      {[](FormMain& f) { f.Text1->SetText(""); }, "ef_3.txt", "ef_3.txt"},
      {[](FormMain& f) { f.Check1->SetValue(0); f.Check2->SetValue(1); f.Text2->SetText("4");
                         f.Check4->SetValue(1); f.Text4->SetText(".png"); }, "photo.jpg", "photo.png"},
      {[](FormMain& f) { f.Check2->SetValue(0); f.Check4->SetValue(0); f.Check5->SetValue(1);
                         f.Text5->SetText("aa"); f.Text6->SetText("b"); }, "aaa.txt", "ba.txt"},
      {[](FormMain& f) { f.Text6->SetText(""); }, "aa.txt", "aa.txt"},
      {[](FormMain& f) { f.Check5->SetValue(0); f.Option3->SetValue(true); }, "readme.txt", "README.TXT"},
      {[](FormMain& f) { f.Option4->SetValue(true); }, "LOUD.TXT", "loud.txt"},
      {[](FormMain& f) { f.Option2->SetValue(true); f.Check3->SetValue(1); f.Text3->SetText("my "); },
       "FILE.TXT", "My File.txt"},
      {[](FormMain& f) { f.Option1->SetValue(true); f.Text3->SetText(" "); }, "x", " x"},
  };
  // clang-format on
  for (const Step& step : steps) {
    step.set(form);
    DropFiles({Make(step.name)});
    EXPECT_TRUE(QFile::exists(temp.filePath(step.expected)))
        << step.name.toStdString() << " → " << step.expected.toStdString();
    EXPECT_EQ(Names().size(), 1) << step.name.toStdString();
    QFile::remove(temp.filePath(step.expected));
  }
  EXPECT_TRUE(rt::testing::Boxes().History().empty());
}

TEST_F(NadelixWindowTest, OneBoxListsWhatWasNotRenamed) {
  Make("1.JPG");
  form.Check1->SetValue(1);
  form.Text1->SetText("4");
  DropFiles({Make("IMG_1.JPG"), Make("IMG_2.JPG"), temp.filePath("IMG_3.JPG")});
  EXPECT_THAT(Names(), ElementsAre("1.JPG", "2.JPG", "IMG_1.JPG"));
  const auto& boxes = rt::testing::Boxes().History();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].prompt,
            "次の 2 件は名前を変更できませんでした。\n\n"
            "IMG_1.JPG → 1.JPG：同じ名前のファイルが既にあります。\n"
            "IMG_3.JPG → 3.JPG：ファイルまたはフォルダーが見つかりません。");
  EXPECT_EQ(boxes[0].icon, rt::MsgIcon::Exclamation);
}

// A name the drop could not carry byte for byte is left alone, and the same box says so.
TEST_F(NadelixWindowTest, ARefusedNameIsListedWithWhatWasNotRenamed) {
  form.Check4->SetValue(1);
  form.Text4->SetText("_x");
  const QByteArray folder = QUrl::fromLocalFile(temp.path()).toEncoded();
  Make(QStringLiteral("a\uFFFDb.txt"));  // the look-alike of a%FFb.txt
  const rt::DropData data = rt::DropDataFromUriList(folder + "/a%FFb.txt\r\n" + folder + "/ok.txt\r\n");
  Make("ok.txt");
  form.DragOver(data, rt::DragState::Enter);
  form.Drop(data);
  EXPECT_THAT(Names(), ElementsAre("a\uFFFDb.txt", "ok.txt_x"));
  const auto& boxes = rt::testing::Boxes().History();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].prompt.startsWith(
      QStringLiteral("ドロップされた次の 1 件には触れませんでした。\n\n%1/a\uFFFDb.txt：名前に UTF-8")
          .arg(temp.path())))
      << boxes[0].prompt.toStdString();
  EXPECT_EQ(boxes[0].icon, rt::MsgIcon::Exclamation);
}

TEST_F(NadelixWindowTest, ACountBeyondAnyNumberRenamesNothing) {
  form.Check2->SetValue(1);
  form.Text2->SetText("1e999");
  form.Check4->SetValue(1);
  form.Text4->SetText("_x");
  DropFiles({Make("a.txt")});
  EXPECT_THAT(Names(), ElementsAre("a.txt"));
  const auto& boxes = rt::testing::Boxes().History();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].prompt, "「最後の … 文字を削除」の文字数が大きすぎます。名前は変更しませんでした。");
}

// Many files are renamed while the window shows how far it has got: the renaming is held at its
// second file until the test has seen the progress window (shown at once here), and a second drop
// meanwhile is refused; the box at the end is the same as ever and comes once the progress
// window and the wait cursor are gone.
TEST_F(NadelixWindowTest, ALongDropShowsItsProgressAndTakesNoSecondDrop) {
  Make("1.JPG");
  const QStringList paths = {Make("IMG_1.JPG"), Make("IMG_2.JPG"), Make("IMG_3.JPG")};
  const QString other = Make("IMG_4.JPG");
  form.Check1->SetValue(1);
  form.Text1->SetText("4");
  int secondDragEffect = -1;
  const QStringList expected = {QStringLiteral("名前を変更しています… (2 / 3)"), QStringLiteral("IMG_2.JPG")};
  rt::testing::LongWorkProbe probe([](const rt::WorkProgress::Now& now) { return now.item == 2; }, expected,
                                   [&] {
                                     secondDragEffect = form.DragOver(rt::DropData({other}), rt::DragState::Enter);
                                     form.Drop(rt::DropData({other}));
                                   });
  DropFiles(paths);

  EXPECT_EQ(probe.texts, expected);
  EXPECT_EQ(probe.bar, 1000 / 3);
  EXPECT_EQ(secondDragEffect, rt::kDropNone);
  EXPECT_THAT(Names(), ElementsAre("1.JPG", "2.JPG", "3.JPG", "IMG_1.JPG", "IMG_4.JPG"));
  const auto& boxes = rt::testing::Boxes().History();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].prompt,
            "次の 1 件は名前を変更できませんでした。\n\nIMG_1.JPG → 1.JPG：同じ名前のファイルが既にあります。");
  EXPECT_FALSE(probe.windowAtTheEnd);
  EXPECT_FALSE(probe.cursorAtTheEnd);
  EXPECT_EQ(form.DragOver(rt::DropData({other}), rt::DragState::Enter), rt::kDropCopy);
}

}  // namespace
}  // namespace nadelix
