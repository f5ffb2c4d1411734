// Tests of the form engine's promises, driven headless on the offscreen platform: windows, focus,
// menus, timers, keys, fonts and screen readers' names (the controls' own: controls_test.cpp).
#include "runtime/forms/form.h"
#include "runtime/core/key_codes.h"
#include "runtime/forms/application.h"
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

// A screen reader names each control by its caption, or a box by the label before it; never by
// the name of its design.
TEST_F(FormTest, ControlsHaveAccessibleNames) {
  SampleForm form;
  form.Show();
  EXPECT_EQ(SpokenName(form.cmdOk), "OK");
  EXPECT_EQ(SpokenName(form.lbl), "ラベル");
  EXPECT_EQ(SpokenName(form.line), "ラベル");  // the label just above it
  EXPECT_EQ(SpokenName(form.pane), "");        // nothing names it: nameless, never "pane"
  EXPECT_EQ(SpokenName(&form.txt[0]), "");     // nor "txt(0)"
  EXPECT_EQ(SpokenName(&form.opt[1]), "一");

  // A label that names the box on its right does not also name the list below it.
  Form other({.name = "Other", .caption = "他", .clientTwips = {4800, 3600}});
  AddLabelAndBoxAndList(other);
  other.Show();
  EXPECT_EQ(SpokenName(other.TabOrder()[0]), "名前");
  EXPECT_EQ(SpokenName(other.TabOrder()[1]), "");

  // Every kind with a caption of its own keeps it, even on a label's line.
  Form captioned({.name = "Captioned", .caption = "題", .clientTwips = {7200, 1200}});
  captioned.AddLabel({.name = "lblName", .caption = "名前", .rect = {120, 120, 480, 255}});
  const std::pair<const Control*, QString> own[] = {
      {captioned.AddCommandButton({.name = "cmdGo", .caption = "実行", .rect = {720, 120, 1000, 255}}), "実行"},
      {captioned.AddCheckBox({.name = "chkAll", .caption = "全部", .rect = {1800, 120, 1000, 255}}), "全部"},
      {captioned.AddOptionButton({.name = "optOne", .caption = "一つ", .rect = {2880, 120, 1000, 255}}), "一つ"},
      {captioned.AddFrame({.name = "Frame1", .caption = "枠", .rect = {3960, 120, 1000, 255}}), "枠"},
      {captioned.AddLabel({.name = "lblMore", .caption = "続き", .rect = {5040, 120, 1000, 255}}), "続き"},
  };
  captioned.Show();
  for (const auto& [control, name] : own) EXPECT_EQ(SpokenName(control).toStdString(), name.toStdString());
}

// The converters' layout: a label over each pane, with buttons beside the labels on their line.
// The names follow the labels, the frame's caption names a box without a label, and a name the
// program gives wins over both.
TEST_F(FormTest, AccessibleNamesFollowLabelsAndFramesAndTheProgram) {
  Form form({.name = "Panes", .caption = "窓", .clientTwips = {4800, 4800}});
  form.AddCommandButton({.name = "cmdGo", .caption = "変換", .rect = {2160, 0, 1000, 255}, .tabIndex = 2});
  TextBox* left = form.AddTextBox({.name = "txtLeft", .rect = {0, 360, 2055, 2655}, .multiLine = true, .tabIndex = 0});
  TextBox* right =
      form.AddTextBox({.name = "txtRight", .rect = {2160, 360, 2055, 2655}, .multiLine = true, .tabIndex = 1});
  Label* leftLabel = form.AddLabel({.name = "lblLeft", .caption = "日本語", .rect = {0, 0, 2055, 255}});
  Label* rightLabel =
      form.AddLabel({.name = "lblRight", .caption = "タムゼル語", .rect = {2160, 0, 2055, 255}, .align = Align::Right});
  Frame* frame = form.AddFrame({.name = "Frame1", .caption = "次の文字列", .rect = {0, 3100, 4500, 600}});
  TextBox* framed = form.AddTextBox({.name = "Text1", .rect = {120, 240, 4215, 270}, .tabIndex = 3}, frame);
  ControlArray<PictureBox> tiles(form);
  tiles.Add(form.AddPictureBox({.name = "picTile", .index = 0, .rect = {0, 3800, 600, 600}}));
  form.Show();
  EXPECT_EQ(SpokenName(left), "日本語");
  EXPECT_EQ(SpokenName(right), "タムゼル語");
  EXPECT_EQ(SpokenName(framed), "次の文字列");

  rightLabel->SetCaption(QStringLiteral("ペタぽこ"));
  frame->SetCaption(QStringLiteral("含む&行"));
  EXPECT_EQ(SpokenName(right), "ペタぽこ");
  EXPECT_EQ(SpokenName(left), "日本語");
  EXPECT_EQ(SpokenName(framed), "含む行");

  left->SetAccessibleName(QStringLiteral("左の欄"));
  leftLabel->SetCaption(QStringLiteral("ひらがな"));
  EXPECT_EQ(SpokenName(left), "左の欄");
  tiles.Load(1).SetAccessibleName(QStringLiteral("タイル 2"));
  EXPECT_EQ(SpokenName(&tiles[1]), "タイル 2");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(tiles[1].Widget())->role(), QAccessible::Graphic);
  EXPECT_EQ(SpokenName(&tiles[0]), "");
}

TEST_F(FormTest, MoveKeepsTwipsAndRefusesNegativeSizes) {
  SampleForm form;
  Label& lbl = *form.lbl;
  struct Case {
    std::optional<double> left, top, width, height;
    bool fails;
    Rect expected;
  };
  // clang-format off
  const Case cases[] = {
      {100, 200, 300, 400, false, {100, 200, 300, 400}},
      {7, {}, {}, {}, false, {7, 200, 300, 400}},         // omitted arguments stay
      {7, 8, {}, {}, false, {7, 8, 300, 400}},
      {7, 8, -1, {}, true, {7, 8, 300, 400}},             // a negative width changes nothing
      {0, 0, 0, -0.5, true, {7, 8, 300, 400}},
      {1.5, 22.5, 0, 0, false, {1.5, 22.5, 0, 0}},        // fractions read back as written
  };
  // clang-format on
  for (const Case& c : cases) {
    if (c.fails) {
      try {
        lbl.Move(*c.left, c.top, c.width, c.height);
        ADD_FAILURE() << "no error for width " << c.width.value_or(0);
      } catch (const RuntimeError& e) {
        EXPECT_EQ(e.Number(), kErrInvalidProperty);
      }
    } else {
      lbl.Move(*c.left, c.top, c.width, c.height);
    }
    EXPECT_EQ(lbl.Left(), c.expected.left);
    EXPECT_EQ(lbl.Top(), c.expected.top);
    EXPECT_EQ(lbl.Width(), c.expected.width);
    EXPECT_EQ(lbl.Height(), c.expected.height);
  }
  lbl.Move(2310, 255, 2317, 7);  // 154 px, 17 px, 154.47 px, 0.47 px
  EXPECT_EQ(lbl.Widget()->geometry(), QRect(154, 17, 154, 0));
}

TEST_F(FormTest, WindowOpensWithItsDesignClientSizeUnderTheMenu) {
  SampleForm form;
  int loads = 0;
  std::vector<std::pair<double, double>> resizes;
  form.OnLoad([&] {
    ++loads;
    EXPECT_FALSE(form.IsVisible());  // Load runs before the window is seen, with its sizes known
    EXPECT_EQ(form.ScaleWidth(), 4800);
    EXPECT_EQ(form.ScaleHeight(), 3600);
  });
  form.OnResize([&] { resizes.emplace_back(form.ScaleWidth(), form.ScaleHeight()); });
  form.Show();
  EXPECT_EQ(loads, 1);
  ASSERT_EQ(resizes.size(), 1u);  // the first showing raises Resize once
  EXPECT_EQ(resizes[0], std::make_pair(4800.0, 3600.0));
  EXPECT_EQ(form.Window()->windowTitle(), QStringLiteral("試験"));
  EXPECT_GE(form.Height(), form.ScaleHeight() + 15);  // the menu bar is outside the client area

  form.Window()->resize(400, 300);
  ASSERT_EQ(resizes.size(), 2u);
  EXPECT_EQ(resizes[1].first, 6000.0);

  form.SetWindowState(WindowState::Minimized);  // a state change alone also raises Resize
  EXPECT_EQ(form.WindowState(), WindowState::Minimized);
  EXPECT_EQ(resizes.size(), 3u);
  form.SetWindowState(WindowState::Normal);
  EXPECT_EQ(resizes.size(), 4u);
  form.Show();  // showing again loads nothing
  EXPECT_EQ(loads, 1);
}

TEST_F(FormTest, FixedWindowAtItsPlaceTakesItsSizeOnlyFromTheProgram) {
  Form form({.name = "Form1",
             .caption = "固定",
             .clientTwips = {3000, 1500},
             .position = Point{1320, 1530},
             .border = Border::FixedSingle,
             .minButton = false,
             .maxButton = false});
  form.Show();
  EXPECT_EQ(form.Left(), 1320);
  EXPECT_EQ(form.Top(), 1530);
  EXPECT_EQ(form.ScaleWidth(), 3000);
  EXPECT_EQ(form.Window()->minimumSize(), form.Window()->maximumSize());  // the user cannot resize it
  EXPECT_FALSE(form.Window()->windowFlags() & Qt::WindowMaximizeButtonHint);
  // Outer sizes: the frame (if the platform draws one) comes off before the client area is sized.
  const double frameWidth = form.Width() - form.ScaleWidth();
  const double frameHeight = form.Height() - form.ScaleHeight();
  form.Move(form.Left(), form.Top(), frameWidth + 4 * 1560, frameHeight + 4 * 1560);
  EXPECT_EQ(form.ScaleWidth(), 4 * 1560);
  EXPECT_EQ(form.ScaleHeight(), 4 * 1560);
}

TEST_F(FormTest, UnloadRunsOnceHowEverTheWindowCloses) {
  for (int way = 0; way < 3; ++way) {
    SampleForm form;
    int unloads = 0;
    form.OnUnload([&] { ++unloads; });
    form.Show();
    if (way == 0) form.Unload();
    if (way == 1) form.Window()->close();  // the close button
    if (way == 2) {
      form.Unload();
      form.Window()->close();
    }
    EXPECT_EQ(unloads, 1) << "way " << way;
    EXPECT_FALSE(form.IsLoaded());
    EXPECT_FALSE(form.IsVisible());
  }
}

TEST_F(FormTest, ShowModalReturnsAfterUnloadAndEachShowingStartsFromTheDesign) {
  for (int round = 0; round < 2; ++round) {
    SampleForm form;
    EXPECT_EQ(form.line->Text(), QStringLiteral("初め"));
    form.OnLoad([&] {
      form.line->SetText(QStringLiteral("入力"));
      QTimer::singleShot(0, form.Window(), [&] { form.Unload(); });
    });
    QString atUnload;
    form.OnUnload([&] { atUnload = form.line->Text(); });
    form.ShowModal();
    EXPECT_EQ(atUnload, QStringLiteral("入力"));
    EXPECT_FALSE(form.IsLoaded());
  }
}

TEST_F(FormTest, FocusStartsAtLowestTabIndexThatCanTakeItAndTabMovesOn) {
  SampleForm form;
  ShowActive(form);
  // hidden (0) is invisible and lbl (3) is a label: line (1) first, then pane (2), cmdOk (4)...
  EXPECT_TRUE(form.line->HasFocus());
  QTest::keyClick(form.line->Widget(), Qt::Key_Tab);
  EXPECT_TRUE(form.pane->HasFocus());
  QTest::keyClick(form.pane->Widget(), Qt::Key_Tab);  // Tab leaves a multi-line box
  EXPECT_TRUE(form.cmdOk->HasFocus());
  EXPECT_EQ(form.pane->Text(), QString());
  try {
    form.lbl->SetFocus();
    ADD_FAILURE() << "a label took the focus";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Number(), kErrInvalidCall);
  }
}

TEST_F(FormTest, EnterPressesTheDefaultButtonOrTheFocusedOneAndEscTheCancelButton) {
  SampleForm form;
  QStringList pressed;
  form.cmdOk->OnClick([&] { pressed << "ok"; });
  form.cmdOther->OnClick([&] { pressed << "other"; });
  ShowActive(form);
  struct Case {
    Control* focus;
    Qt::Key key;
    QString expected;
  };
  // clang-format off
  const Case cases[] = {
      {form.line, Qt::Key_Return, "ok"},
      {form.pane, Qt::Key_Enter, "ok"},  // also from a multi-line box
      {form.cmdOther, Qt::Key_Return, "other"},
      {form.line, Qt::Key_Escape, "other"},
  };
  // clang-format on
  for (const Case& c : cases) {
    pressed.clear();
    c.focus->SetFocus();
    QTest::keyClick(QApplication::focusWidget(), c.key);
    EXPECT_EQ(pressed, QStringList{c.expected}) << c.focus->Name().toStdString();
  }
  EXPECT_EQ(form.pane->Text(), QString());  // Enter inserted no line
}

TEST_F(FormTest, MenuCheckMarksStayUnderTheProgramsControl) {
  SampleForm form;
  int clicks = 0;
  form.mnuMark->OnClick([&] { ++clicks; });  // a handler that leaves the mark alone
  form.mnuFlip->OnClick([&] { form.mnuFlip->SetChecked(!form.mnuFlip->Checked()); });
  form.mnuMark->SetChecked(true);
  ShowActive(form);
  const std::function<void(MenuItem*)> ways[] = {
      [](MenuItem* m) { m->Action()->trigger(); },
      [&](MenuItem* m) { QTest::keySequence(form.Window(), m->Action()->shortcut()); },
      [](MenuItem* m) { m->Click(); },
  };
  int expectedClicks = 0;
  bool flip = false;
  for (const auto& choose : ways) {
    choose(form.mnuMark);
    EXPECT_EQ(++expectedClicks, clicks);
    EXPECT_TRUE(form.mnuMark->Checked());
    EXPECT_TRUE(form.mnuMark->Action()->isChecked());
    choose(form.mnuFlip);
    flip = !flip;
    EXPECT_EQ(form.mnuFlip->Checked(), flip);
    EXPECT_EQ(form.mnuFlip->Action()->isChecked(), flip);
  }
  EXPECT_TRUE(form.mnuSep->Action()->isSeparator());
  EXPECT_EQ(form.mnuFile->Action()->menu()->actions().size(), 3);
}

// A separator written "-" is the same plain line as one with an empty caption: no hyphen drawn in
// it, no taller row, and nothing for a screen reader to say.
TEST_F(FormTest, EverySeparatorIsAPlainLine) {
  SampleForm form;
  // Items between them: Qt hides a separator next to another one or at the end.
  MenuItem* empty = form.AddMenu({.name = "mnuEmpty", .caption = ""}, form.mnuFile);
  form.AddMenu({.name = "mnuMiddle", .caption = "中"}, form.mnuFile);
  MenuItem* renamed = form.AddMenu({.name = "mnuLater", .caption = "後で"}, form.mnuFile);
  form.AddMenu({.name = "mnuLast", .caption = "末"}, form.mnuFile);
  renamed->SetCaption(QStringLiteral("-"));
  ShowActive(form);
  QMenu* menu = form.mnuFile->Action()->menu();
  menu->popup(form.Window()->mapToGlobal(QPoint(0, 0)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  const int plainHeight = menu->actionGeometry(empty->Action()).height();
  for (MenuItem* separator : {form.mnuSep, renamed}) {
    EXPECT_TRUE(separator->Action()->isSeparator());
    EXPECT_EQ(separator->Action()->text(), QString());
    EXPECT_EQ(menu->actionGeometry(separator->Action()).height(), plainHeight);
  }
  EXPECT_LT(plainHeight, menu->actionGeometry(form.mnuMark->Action()).height());
  renamed->SetCaption(QStringLiteral("戻る"));
  EXPECT_FALSE(renamed->Action()->isSeparator());
  EXPECT_EQ(renamed->Action()->text(), QStringLiteral("戻る"));
  menu->close();
}

TEST_F(FormTest, ShortcutsWorkWhileTypingInAPane) {
  SampleForm form;
  int marks = 0;
  int flips = 0;
  form.mnuMark->OnClick([&] { ++marks; });
  form.mnuFlip->OnClick([&] { ++flips; });
  ShowActive(form);
  form.pane->SetFocus();
  QTest::keyClick(form.pane->Widget(), Qt::Key_F2);
  QTest::keyClick(form.pane->Widget(), Qt::Key_H, Qt::ControlModifier);
  EXPECT_EQ(marks, 1);
  EXPECT_EQ(flips, 1);
  EXPECT_EQ(form.pane->Text(), QString());
}

TEST_F(FormTest, TimerTicksDoNotReenterAHandlerThatShowsABox) {
  SampleForm form;
  Timer* timer = form.AddTimer({.name = "Timer1", .interval = 200, .enabled = true});
  int ticks = 0;
  timer->OnTimer([&] {
    ++ticks;
    MsgBox(QStringLiteral("失敗しました。"));
  });
  Boxes().WhileShown([&](const ScriptedDialogs::Shown&) { timer->Tick(); });  // a tick while the box is open
  timer->Tick();
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(Boxes().History().size(), 1u);
  timer->SetEnabled(false);
  EXPECT_FALSE(timer->Enabled());
}

TEST_F(FormTest, KeysHeldDownAndShiftedReportTheKeyOfTheirPress) {
  SampleForm form;
  std::vector<std::pair<int, int>> downs, ups;
  form.OnKeyDown([&](int key, int shift) { downs.emplace_back(key, shift); });
  form.OnKeyUp([&](int key, int shift) { ups.emplace_back(key, shift); });
  auto send = [&](QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers mods, bool repeat) {
    QKeyEvent event(type, key, mods, QString(), repeat);
    QCoreApplication::sendEvent(form.Window(), &event);
  };
  send(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, false);
  send(QEvent::KeyRelease, Qt::Key_1, Qt::NoModifier, true);  // auto-repeat: no KeyUp
  send(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, true);    // but a further KeyDown
  send(QEvent::KeyRelease, Qt::Key_1, Qt::NoModifier, false);
  send(QEvent::KeyPress, Qt::Key_Exclam, Qt::ShiftModifier, false);  // Shift+1
  send(QEvent::KeyRelease, Qt::Key_Exclam, Qt::ShiftModifier, false);
  send(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, false);
  send(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, false);
  EXPECT_EQ(downs, (std::vector<std::pair<int, int>>{{'1', 0}, {'1', 0}, {'1', kShiftMask}, {'A', kShiftMask}}));
  EXPECT_EQ(ups, (std::vector<std::pair<int, int>>{{'1', 0}, {'1', kShiftMask}, {'A', 0}}));
}

// A key with a key code of the keyboard is known by that code, whatever Qt makes of it: twins on
// both sides of the keyboard and the two Enter keys stay apart, and Shift changes nothing. The
// window has no button, which Enter would press instead.
TEST_F(FormTest, KeysFromTheKeyboardAreKnownByTheirPhysicalKey) {
  Form form({.name = "KeyForm", .caption = "鍵", .clientTwips = {3000, 2000}});
  std::vector<int> downs;
  form.OnKeyDown([&](int key, int) { downs.push_back(key); });
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    quint32 scan;
  } presses[] = {
      {Qt::Key_Semicolon, Qt::NoModifier, 47},  {Qt::Key_Colon, Qt::ShiftModifier, 47},
      {Qt::Key_At, Qt::ShiftModifier, 11},      {Qt::Key_Return, Qt::NoModifier, 36},
      {Qt::Key_Enter, Qt::KeypadModifier, 104}, {Qt::Key_Shift, Qt::NoModifier, 50},
      {Qt::Key_Shift, Qt::NoModifier, 62},      {Qt::Key_Minus, Qt::KeypadModifier, 82},
  };
  for (const auto& p : presses) {
    QKeyEvent event(QEvent::KeyPress, p.key, p.mods, p.scan, 0, 0);
    QCoreApplication::sendEvent(form.Window(), &event);
  }
  EXPECT_EQ(downs, (std::vector<int>{186, 186, '2', 13, kUncodedKey + 104, 16, 161, 109}));
}

TEST_F(FormTest, AnErrorEscapingAHandlerIsReportedAndTheProgramGoesOn) {
  SampleForm form;
  form.cmdOk->OnClick([&] { form.lbl->Move(0, 0, -1); });
  ShowActive(form);
  QTest::mouseClick(form.cmdOk->Widget(), Qt::LeftButton);
  ASSERT_EQ(Boxes().History().size(), 1u);
  EXPECT_EQ(Boxes().History()[0].prompt, QStringLiteral("実行時エラー '380':\r\n\r\nプロパティの値が不正です。"));
  EXPECT_EQ(Boxes().History()[0].icon, MsgIcon::Critical);
  EXPECT_EQ(Boxes().History()[0].title, QCoreApplication::applicationName());
  EXPECT_TRUE(form.IsLoaded());
}

TEST(Fonts, WindowsJapaneseFacesResolveToJapaneseFonts) {
  const std::pair<QString, QStringList> cases[] = {
      {QStringLiteral("ＭＳ Ｐゴシック"), {"IPAPGothic", "Noto Sans CJK JP"}},
      {QStringLiteral("ＭＳ ゴシック"), {"IPAGothic", "Noto Sans Mono CJK JP"}},
  };
  for (const auto& [face, wanted] : cases) {
    const QString family = QFontInfo(QFont(face, 12)).family();
    EXPECT_TRUE(wanted.contains(family)) << face.toStdString() << " gave " << family.toStdString();
  }
  EXPECT_EQ(QApplication::font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
}

}  // namespace
}  // namespace rt
