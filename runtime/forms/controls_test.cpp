// The controls' promises, driven headless on the offscreen platform: Change only on real changes,
// typing and input methods, long texts, panes rewritten in place, control arrays, option buttons,
// check boxes, list boxes and picture boxes.
#include "runtime/forms/controls.h"

#include "runtime/core/key_codes.h"
#include "runtime/forms/application.h"
#include "runtime/forms/form.h"
#include "runtime/testing/sample_form.h"
#include "runtime/testing/testing.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace rt {
namespace {

using namespace rt::testing;

// The first case relies on the line box starting out as 初め, which nothing here assigns.
TEST_F(FormTest, ChangeRisesOnlyOnRealChangesAndNestsInsideTheAssignment) {
  SampleForm form;
  QStringList log;
  form.line->OnChange([&] { log << "line:" + form.line->Text(); });
  // The handler logs on both sides of its own assignment, so the order of entries shows when the
  // nested Change ran. In the third case the line box goes from 次 to 入れ子, and its entry must fall
  // between "pane:" and "pane done".
  form.pane->OnChange([&] {
    log << "pane:" + form.pane->Text();
    form.line->SetText(QStringLiteral("入れ子"));  // nested: runs line's Change before returning
    log << "pane done";
  });
  struct Case {
    TextBox* box;
    QString text;
    QStringList expected;
  };
  // clang-format off
  const Case cases[] = {
      {form.line, "初め", {}},  // the same text raises nothing
      {form.line, "次", {"line:次"}},
      {form.pane, "あ\r\nい", {"pane:あ\r\nい", "line:入れ子", "pane done"}},
      {form.pane, "あ\nい", {}},       // the same lines with other breaks are the same text
      {form.pane, "あ\rい", {}},
      {form.pane, "", {"pane:", "pane done"}},  // line already holds 入れ子
  };
  // clang-format on
  for (const Case& c : cases) {
    // Only the log is reset. The boxes keep their texts from case to case, so the order of the
    // cases matters: the CR and LF cases mean something only after the CR LF one.
    log.clear();
    c.box->SetText(c.text);
    EXPECT_EQ(log, c.expected) << c.text.toStdString();
  }
  // A multi-line box reads its line breaks as CR LF, and keeps no-break spaces.
  form.pane->SetText(QStringLiteral("a\nb\u00a0c\n"));
  EXPECT_EQ(form.pane->Text(), QStringLiteral("a\r\nb\u00a0c\r\n"));
}

TEST_F(FormTest, TypingRaisesChangePerKeystrokeButNotWhileComposing) {
  SampleForm form;
  ShowActive(form);
  for (TextBox* box : {form.pane, form.line}) {
    // Emptied before the handler is attached, so that clearing the text is not counted.
    box->SetText({});
    int changes = 0;
    box->OnChange([&] { ++changes; });
    box->SetFocus();
    testing::Type(box->Widget(), QStringLiteral("かな"));
    // Two characters typed, two changes.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(box->Text(), QStringLiteral("かな"));

    // An input method composing: preedit steps raise nothing; the commit raises Change once.
    QWidget* target = box->Widget();
    QInputMethodEvent preedit1(QStringLiteral("k"), {});
    // sendEvent delivers synchronously, so the count and the text can be checked straight
    // afterwards without running the event loop.
    QCoreApplication::sendEvent(target, &preedit1);
    QInputMethodEvent preedit2(QStringLiteral("か"), {});
    QCoreApplication::sendEvent(target, &preedit2);
    QInputMethodEvent preedit3(QStringLiteral("蚊"), {});
    QCoreApplication::sendEvent(target, &preedit3);
    EXPECT_EQ(changes, 2);
    // The preedit text is shown in the widget but is no part of its text until committed.
    EXPECT_EQ(box->Text(), QStringLiteral("かな"));
    // A default-constructed event has an empty preedit string, so sending it also ends the
    // composition begun above. The commit string then goes in at the cursor, after かな.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("蚊"));
    QCoreApplication::sendEvent(target, &commit);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(box->Text(), QStringLiteral("かな蚊"));
  }
}

TEST_F(FormTest, SingleLineBoxHoldsLongTexts) {
  SampleForm form;
  // QLineEdit stops at 32767 characters unless its maximum length is raised. A text of 100000
  // would come back cut if that default were still in force.
  const QString longText(100000, u'x');
  form.line->SetText(longText);
  EXPECT_EQ(form.line->Text().size(), 100000);
  // The widget is asked as well as the box, so a text kept whole beside a shortened widget would
  // not pass.
  EXPECT_EQ(static_cast<QLineEdit*>(form.line->Widget())->text().size(), 100000);
}

TEST_F(FormTest, RewritingAPaneKeepsItsScrollPosition) {
  SampleForm form;
  form.Show();
  form.pane->SetText(Lines(400, 10));
  QScrollBar* bar = static_cast<QPlainTextEdit*>(form.pane->Widget())->verticalScrollBar();
  // A QPlainTextEdit's vertical bar counts lines, not pixels, so 200 is a line well inside both
  // the 400-line text and the 401-line one that replaces it.
  bar->setValue(200);
  form.pane->SetText(Lines(401, 10));
  EXPECT_EQ(bar->value(), 200);
  form.pane->SetText(Lines(20, 10));  // a shorter text scrolls as far as it goes
  // The old value 200 lies beyond the new range and must be brought down. The bound of 20 holds
  // whatever the pane's height, since a 20-line text cannot scroll further than its lines.
  EXPECT_LE(bar->value(), 20);
}

TEST_F(FormTest, RewritingAPaneChangesOnlyWhatDiffers) {
  SampleForm form;
  auto* edit = static_cast<QPlainTextEdit*>(form.pane->Widget());
  // Reads the document itself, to compare it with what the box reports. toRawText marks line
  // breaks as U+2029 and leaves no-break spaces alone, where toPlainText would turn them into
  // plain spaces.
  auto widgetText = [&] { return edit->document()->toRawText().replace(QChar(0x2029), QStringLiteral("\r\n")); };
  // Pairs whose common start or end meets a line break, and random ones.
  std::vector<std::pair<QString, QString>> pairs = {
      {"a\r\nb", "a\r\n\r\nb"}, {"a\r\n\r\nb", "a\r\nb"}, {"\r\n", "\r\n\r\n"}, {"\r\n\r\n", "\r\n"},
      {"ab\r\n", "ac\r\n"},     {"x\r\ny", "x\r\n"},      {"", "\r\n"},         {"\r\n", ""},
      {"あい", "あ\r\nい"},     {"あ\r\nい", "あい"},     {"abc", "abc\r\n"},   {"abc\r\n", "abc"},
  };
  // The fixed seed gives the same 300 pairs on every run, so a failure can be repeated.
  std::mt19937 random(7);
  // Four characters only, one of them a line break, so that two random texts often share a start
  // or an end and breaks often fall at the edge of the part that differs.
  const QString alphabet = QStringLiteral("ab\nあ");
  for (int i = 0; i < 300; ++i) {
    QString a, b;
    // Lengths run from 0 to 11, so empty texts come up too.
    for (int n = random() % 12; n > 0; --n) a += alphabet[random() % alphabet.size()];
    for (int n = random() % 12; n > 0; --n) b += alphabet[random() % alphabet.size()];
    pairs.emplace_back(a, b);
  }
  for (const auto& [before, after] : pairs) {
    // This is a rewrite as well, from the previous pair's second text to this one's first. The
    // loop thus also covers changes that no pair lists.
    form.pane->SetText(before);
    form.pane->SetText(after);
    QString expected = after;
    // CR LF is first reduced to LF and only then is each LF widened. Widening directly would turn
    // an existing "\r\n" into "\r\r\n".
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
    ASSERT_EQ(form.pane->Text(), expected) << before.toStdString() << " -> " << after.toStdString();
    ASSERT_EQ(widgetText(), expected) << before.toStdString() << " -> " << after.toStdString();
  }
  // The cursor stays on its character when the text changes after it; selections count CR LF as two.
  form.pane->SetText(QStringLiteral("一\r\n二\r\n三"));
  // With CR LF counted as two, 一 is at 0, the first break at 1 and 2, 二 at 3, the second break at
  // 4 and 5, and 三 at 6. Start 3 and length 4 therefore cover 二, a break and 三. Qt holds the same
  // selection as three characters, its break being the single U+2029.
  form.pane->SetSelection(3, 4);
  EXPECT_EQ(form.pane->SelStart(), 3);
  EXPECT_EQ(form.pane->SelLength(), 4);
  EXPECT_EQ(edit->textCursor().selectedText(), QStringLiteral("二\u2029三"));
  // A bare cursor in front of 二. Replacing the whole document would send it back to 0; adding 四 at
  // the end must leave it at 3.
  form.pane->SetSelection(3, 0);
  form.pane->SetText(QStringLiteral("一\r\n二\r\n三四"));
  EXPECT_EQ(form.pane->SelStart(), 3);
}

TEST_F(FormTest, ControlArrayElementsCopyElementZeroAndReportTheirIndex) {
  SampleForm form;
  form.Show();
  std::vector<int> changed;
  form.txt.OnChange([&](int index) { changed.push_back(index); });
  form.txt[0].SetText(QStringLiteral("7"));
  form.txt[0].Move(100, 200);
  // Load copies element 0 as it is now: the text 7 and the left edge 100 were both assigned after
  // the form was built.
  TextBox& second = form.txt.Load(1);
  EXPECT_EQ(second.Text(), QStringLiteral("7"));
  EXPECT_EQ(second.Left(), 100);
  EXPECT_EQ(second.Width(), 495);
  EXPECT_FALSE(second.Visible());
  // The form is already on screen, so the widget is checked too: a new element must stay hidden
  // until SetVisible.
  EXPECT_FALSE(second.Widget()->isVisible());
  EXPECT_GT(second.TabIndex(), form.txt[0].TabIndex());
  second.SetVisible(true);
  second.SetText(QStringLiteral("8"));
  // One entry for element 0's "7" and one for element 1's "8". Loading adds none, although the new
  // element receives a text.
  EXPECT_EQ(changed, (std::vector<int>{0, 1}));
  EXPECT_EQ(form.txt.UBound(), 1);
  // Index 1 was loaded just now and index 0 was there from the start; both count as loaded.
  for (int bad : {1, 0}) {
    try {
      form.txt.Load(bad);
      ADD_FAILURE() << "loaded " << bad << " twice";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.Number(), kErrAlreadyLoaded);
    }
  }
  form.txt.Unload(1);
  EXPECT_FALSE(form.txt.Exists(1));
  // Indexing an unloaded element throws and does not create it.
  EXPECT_THROW(form.txt[1], RuntimeError);
}

// Element 0 of an array of `design`'s kind gives back its design, and a loaded element copies it
// whole: hidden, with its own index and the next tab index, and otherwise the same in every field.
template <typename T>
void ExpectLoadCopiesEveryProperty(Form& form, const typename T::Design& design) {
  // The checks below are the same lines for every kind, so the design's name tells which one
  // failed.
  SCOPED_TRACE(design.name.toStdString());
  ControlArray<T> array(form);
  array.Add(form.template Add<T>(design));
  // The design is read back from the control, so a property lost either in building the control or
  // in reading it shows here, before any copying.
  EXPECT_TRUE(array[0].CurrentDesign() == design) << "element 0 lost a property of its design";
  typename T::Design copy = array.Load(1).CurrentDesign();
  EXPECT_EQ(copy.index, 1);
  EXPECT_FALSE(copy.visible);
  // The new element took the form's next tab index, so the one now next is one higher.
  EXPECT_EQ(copy.tabIndex, form.NextTabIndex() - 1);
  // The three fields that are meant to differ are put back, which leaves a single comparison to
  // cover all the others.
  copy.index = design.index;
  copy.visible = design.visible;
  copy.tabIndex = design.tabIndex;
  EXPECT_TRUE(copy == design) << "the loaded element differs from element 0";
}

// Every field off its default, so that a property left out anywhere on the way shows.
TEST_F(FormTest, ALoadedElementCopiesEveryPropertyOfEveryKind) {
  Form form({.name = "Arrays", .caption = "配列", .clientTwips = {4800, 3600}});
  const Rect rect{120, 240, 1500, 495};
  const FontSpec font{.name = "ＭＳ ゴシック", .size = 12, .bold = true, .italic = true, .underline = true};
  QImage image(4, 3, QImage::Format_RGB32);
  // A new QImage's pixels are uninitialised until filled.
  image.fill(Qt::blue);
  // clang-format off
  ExpectLoadCopiesEveryProperty<Label>(
      form, {.name = "lbl", .index = 0, .caption = "札", .rect = rect, .align = Align::Center, .border = true,
             .tabIndex = 7, .enabled = false, .font = font, .dropTarget = true});
  // A multi-line box reads its breaks as CR LF, so the text is given that way; with a bare LF the
  // design read back would not equal the one passed in.
  ExpectLoadCopiesEveryProperty<TextBox>(
      form, {.name = "txt", .index = 0, .text = "一\r\n二", .rect = rect, .multiLine = true,
             .scrollBars = ScrollBars::Both, .align = Align::Right, .locked = true, .tabIndex = 8, .enabled = false,
             .font = font});
  ExpectLoadCopiesEveryProperty<CommandButton>(
      form, {.name = "cmd", .index = 0, .caption = "押す", .rect = rect, .isDefault = true, .isCancel = true,
             .tabIndex = 9, .enabled = false, .font = font});
  ExpectLoadCopiesEveryProperty<CheckBox>(
      form, {.name = "chk", .index = 0, .caption = "印", .rect = rect, .value = 2, .tabIndex = 10, .enabled = false,
             .font = font});
  ExpectLoadCopiesEveryProperty<OptionButton>(
      form, {.name = "opt", .index = 0, .caption = "選択", .rect = rect, .tabIndex = 11, .enabled = false, .font = font});
  ExpectLoadCopiesEveryProperty<Frame>(
      form, {.name = "fra", .index = 0, .caption = "枠", .rect = rect, .tabIndex = 12, .enabled = false, .font = font});
  ExpectLoadCopiesEveryProperty<ListBox>(
      form, {.name = "lst", .index = 0, .rect = rect, .sorted = true, .tabIndex = 13, .enabled = false, .font = font});
  ExpectLoadCopiesEveryProperty<PictureBox>(
      form, {.name = "pic", .index = 0, .rect = rect, .border = false, .autoRedraw = true, .picture = Picture(image),
             .tabIndex = 14, .enabled = false, .font = font});
  // clang-format on
}

TEST_F(FormTest, OptionButtonsOfOneContainerExcludeEachOther) {
  SampleForm form;
  std::vector<int> clicks;
  form.opt.OnClick([&](int index) { clicks.push_back(index); });
  EXPECT_FALSE(form.opt[0].Value());
  EXPECT_FALSE(form.opt[1].Value());  // a group may start with none selected
  form.opt[1].SetValue(true);
  form.opt[0].SetValue(true);
  EXPECT_TRUE(form.opt[0].Value());
  EXPECT_FALSE(form.opt[1].Value());
  // Clearing the selected button must leave the group with none selected. Qt's auto-exclusive
  // buttons refuse to be unchecked this way.
  form.opt[0].SetValue(false);
  EXPECT_FALSE(form.opt[0].Value());
  // Only becoming selected raises Click. Button 1 losing its selection to button 0 adds nothing,
  // nor does clearing button 0 from code.
  EXPECT_EQ(clicks, (std::vector<int>{1, 0}));
}

TEST_F(FormTest, CheckBoxAndListBoxReportWhatTheUserDid) {
  SampleForm form;
  CheckBox* check = form.AddCheckBox({.name = "Check1", .caption = "確認", .rect = {120, 120, 1500, 255}, .value = 1});
  ListBox* list = form.AddListBox({.name = "lst", .rect = {120, 600, 1500, 1500}});
  form.Show();
  int clicks = 0;
  check->OnClick([&] { ++clicks; });
  // The box starts at 1, so the user's click clears it to 0 and counts as the first Click; the
  // first SetValue(1) is the second, since a change made by code raises Click too.
  QTest::mouseClick(check->Widget(), Qt::LeftButton, {}, QPoint(5, 8));
  EXPECT_EQ(check->Value(), 0);
  check->SetValue(1);
  check->SetValue(1);  // no change, no Click
  EXPECT_EQ(clicks, 2);

  for (const char* item : {"一", "二", "三"}) list->AddItem(item);
  list->AddItem("零", 0);
  // The list is now 零, 一, 二, 三, so index 2 is 二, and 零, 一, 三 remain.
  list->RemoveItem(2);
  EXPECT_EQ(list->ListCount(), 3);
  EXPECT_EQ(list->List(0), QStringLiteral("零"));
  EXPECT_EQ(list->List(2), QStringLiteral("三"));
  EXPECT_EQ(list->ListIndex(), -1);
  // The last index is 2, so 3 is the first one out of range.
  EXPECT_THROW(list->RemoveItem(3), RuntimeError);
}

// A short caption in a wide design rectangle: a click right of the text, where Qt's own buttons
// take none, ticks the box and selects the option.
TEST_F(FormTest, CheckBoxesAndOptionButtonsTakeClicksAnywhereInTheirRectangle) {
  SampleForm form;
  CheckBox* check = form.AddCheckBox({.name = "chk2", .caption = "確認", .rect = {120, 120, 2295, 255}});
  form.Show();
  const auto clickNearRightEdge = [](QWidget* widget) {
    // Three pixels in from the right edge and halfway down: still inside the widget, but far from
    // a two-character caption at 15 twips to the pixel, where 2295 twips make 153 pixels.
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() - 3, widget->height() / 2));
  };
  clickNearRightEdge(check->Widget());
  EXPECT_EQ(check->Value(), 1);
  clickNearRightEdge(form.opt[1].Widget());
  EXPECT_TRUE(form.opt[1].Value());
}

TEST_F(FormTest, PictureBoxShowsALoadedPictureAndReportsMousePresses) {
  SampleForm form;
  ControlArray<PictureBox> tiles(form);
  tiles.Add(form.AddPictureBox({.name = "picPanel", .index = 0, .rect = {0, 0, 1560, 1560}}));
  form.Show();
  const QString dir = QDir::tempPath() + QStringLiteral("/rt_picture_test");
  // mkpath also succeeds when the folder already exists.
  QDir().mkpath(dir);
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(dir + "/1.bmp", "BMP"));
  ASSERT_TRUE(image.save(dir + "/2.bmp", "PNG"));  // a PNG under a .bmp name still loads
  QFile text(dir + "/3.bmp");
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a picture");
  // Closing writes out the buffered bytes, so that the load below meets the text and not an empty
  // file.
  text.close();
  const Picture picture = LoadPicture(dir + "/1.bmp");
  // Sizes are in twips, 15 to the pixel: 40 by 30 pixels give 600 by 450.
  EXPECT_EQ(picture.Width(), 600);
  EXPECT_EQ(picture.Height(), 450);
  EXPECT_EQ(LoadPicture(dir + "/2.bmp").Width(), 600);
  // The two failures are told apart: 3.bmp exists but holds no image, while 9.bmp was never
  // written.
  const std::pair<QString, int> failures[] = {{dir + "/3.bmp", kErrInvalidPicture}, {dir + "/9.bmp", kErrFileNotFound}};
  for (const auto& [path, number] : failures) {
    try {
      LoadPicture(path);
      ADD_FAILURE() << path.toStdString();
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.Number(), number);
    }
  }
  tiles[0].SetPicture(picture);
  PictureBox& second = tiles.Load(1);
  EXPECT_EQ(second.GetPicture().Width(), 600);  // a new element copies element 0's picture too
  second.SetVisible(true);
  // Only the left edge is given, which puts the tile just right of element 0, whose width is 1560.
  second.Move(1560);
  std::vector<std::array<double, 5>> presses;
  tiles.OnMouseDown([&](int index, int button, int shift, double x, double y) {
    presses.push_back({double(index), double(button), double(shift), x, y});
  });
  QTest::mousePress(second.Widget(), Qt::RightButton, Qt::ShiftModifier, QPoint(10, 20));
  // An ASSERT, since the next line reads the first entry and must not run on an empty list.
  ASSERT_EQ(presses.size(), 1u);
  // Index 1, the right button and the Shift mask, then the position in twips: pixel (10, 20) times
  // 15 is (150, 300), measured from the tile's own corner and not the form's.
  EXPECT_EQ(presses[0], (std::array<double, 5>{1, kRightButton, kShiftMask, 150, 300}));
  QDir(dir).removeRecursively();
}

}  // namespace
}  // namespace rt
