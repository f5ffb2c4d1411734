// Pelvaro's whole dialogue through the scripted boxes: the ways of ending, the refused counts,
// the accepted ones, singular and solved systems, and new systems after Yes.
#include "equations/module1.h"

#include "runtime/testing/testing.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace pelvaro {
namespace {

using rt::MsgButtons;
using rt::MsgResult;
using rt::testing::Boxes;

const QString kBeforeEntry = QStringLiteral("これからあなたに連立方程式の定数項を入力してもらいます。");

// A box as the user sees it; every one carries the title "連立方程式" and no icon.
struct Box {
  bool isInput;
  QString prompt;
  MsgButtons buttons;
  bool operator==(const Box&) const = default;
};
const Box kOpening{false, "今から連立一次方程式を解いて見せましょう。", MsgButtons::OkCancel};
const Box kCount{true, "何元の方程式にしますか？", MsgButtons::OkCancel};
const Box kBefore{false, kBeforeEntry, MsgButtons::Ok};
const Box kSolved{false, "解けました。", MsgButtons::Ok};
const Box kRepeat{false, "まだ続けるつもりですか？", MsgButtons::YesNo};
const Box kRefusal{false, "おまえは本当に連立方程式を解かせる気があるのか？", MsgButtons::YesNo};
Box Result(const QString& text) { return {false, text, MsgButtons::Ok}; }

// What the user saw of one entry window.
struct EntryWindow {
  int boxes = 0;
  int labels = 0;
  bool fresh = false;  // every box held "1" when it opened
};

// Plays the user: answers the boxes from the script, and at each entry window types the next
// list of entries (box by box, row by row) and closes it. A window with no entries left is
// closed untouched. A question with no answer left is answered No, so a test cannot loop.
class PelvaroDialogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Boxes().Clear();
    rt::testing::EndCount() = 0;
    Boxes().WhileShown([this](const rt::ScriptedDialogs::Shown& shown) {
      if (shown.prompt == kBeforeEntry) QTimer::singleShot(0, qApp, [this] { FillAndClose(); });
      if (shown.buttons == MsgButtons::YesNo && Boxes().PendingAnswers() == 0) {
        ADD_FAILURE() << "no answer left for " << shown.prompt.toStdString();
        Boxes().Queue(MsgResult::No);
      }
    });
  }
  void TearDown() override { Boxes().Clear(); }

  void Run() {
    module.Main();
    EXPECT_EQ(rt::testing::EndCount(), 1);
    EXPECT_EQ(Boxes().PendingAnswers(), 0);
    EXPECT_TRUE(entries.empty());
  }

  std::vector<Box> Shown() const {
    std::vector<Box> shown;
    for (const auto& s : Boxes().History()) {
      EXPECT_EQ(s.title, QStringLiteral("連立方程式"));
      EXPECT_EQ(s.icon, rt::MsgIcon::None);
      if (s.isInput) {
        EXPECT_EQ(s.defaultText, QStringLiteral("2"));
      }
      shown.push_back({s.isInput, s.prompt, s.buttons});
    }
    return shown;
  }

  void FillAndClose() {
    QMainWindow* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == QStringLiteral("Form1") && w->isVisible()) window = qobject_cast<QMainWindow*>(w);
    }
    ASSERT_NE(window, nullptr);
    // The boxes in reading order: row by row, left to right.
    QList<QLineEdit*> lines = window->findChildren<QLineEdit*>(QStringLiteral("Text1"));
    std::sort(lines.begin(), lines.end(),
              [](QLineEdit* a, QLineEdit* b) { return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x()); });
    EntryWindow seen{static_cast<int>(lines.size()), 0, true};
    for (QLabel* label : window->findChildren<QLabel*>(QStringLiteral("Label1")))
      seen.labels += label->isVisibleTo(window);
    for (QLineEdit* line : lines) seen.fresh = seen.fresh && line->text() == QStringLiteral("1");
    windows.push_back(seen);
    if (!entries.empty()) {
      const std::vector<QString> typed = entries.front();
      entries.pop_front();
      EXPECT_EQ(typed.size(), static_cast<size_t>(lines.size()));
      for (size_t i = 0; i < typed.size() && i < static_cast<size_t>(lines.size()); ++i) lines[i]->setText(typed[i]);
    }
    window->close();
  }

  Module1 module;
  std::deque<std::vector<QString>> entries;  // one list for each entry window
  std::vector<EntryWindow> windows;
};

TEST_F(PelvaroDialogueTest, CancelAtTheOpeningEnds) {
  Boxes().Queue(MsgResult::Cancel);
  Run();
  EXPECT_EQ(Shown(), (std::vector<Box>{kOpening}));
}

TEST_F(PelvaroDialogueTest, RefusedCountsLeadToTheRefusalQuestion) {
  const std::optional<QString> answers[] = {"1",  "0",   "11", "10.5",  "1.2",       "1.4999",
                                            "-2", "abc", "",   "1e400", std::nullopt};
  for (const std::optional<QString>& answer : answers) {
    SCOPED_TRACE(answer.value_or("(cancelled)").toStdString());
    SetUp();
    Boxes().Queue(MsgResult::Ok);
    Boxes().QueueInput(answer);
    Boxes().Queue(MsgResult::No);
    Run();
    EXPECT_EQ(Shown(), (std::vector<Box>{kOpening, kCount, kRefusal}));
    EXPECT_TRUE(windows.empty());
  }
}

TEST_F(PelvaroDialogueTest, YesToTheRefusalAsksAgainFromTwo) {
  Boxes().Queue(MsgResult::Ok);
  for (const char* answer : {"1", "11"}) {
    Boxes().QueueInput(QString(answer));
    Boxes().Queue(MsgResult::Yes);
  }
  Boxes().QueueInput(std::nullopt);
  Boxes().Queue(MsgResult::No);
  Run();
  EXPECT_EQ(Shown(), (std::vector<Box>{kOpening, kCount, kRefusal, kCount, kRefusal, kCount, kRefusal}));
}

// Every accepted answer opens a window of its size; closed untouched, all its rows are equal and
// the system is refused.
TEST_F(PelvaroDialogueTest, AcceptedCountsOpenAWindowOfThatSize) {
  const std::pair<QString, int> answers[] = {{"2", 2},    {"10", 10}, {"1.5", 2},  {"2.5", 2},
                                             {"9.5", 10}, {"  3", 3}, {"3abc", 3}, {"４", 4}};
  for (const auto& [answer, n] : answers) {
    SCOPED_TRACE(answer.toStdString());
    SetUp();
    windows.clear();
    Boxes().Queue(MsgResult::Ok);
    Boxes().QueueInput(answer);
    Boxes().Queue(MsgResult::Ok);
    Boxes().Queue(MsgResult::No);
    Run();
    EXPECT_EQ(Shown(), (std::vector<Box>{kOpening, kCount, kBefore, kRefusal}));
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].boxes, n * (n + 1));
    EXPECT_EQ(windows[0].labels, n * n);
    EXPECT_EQ(module.UnknownCount, n);
  }
}

TEST_F(PelvaroDialogueTest, SystemsWithoutAUniqueSolutionAreRefused) {
  const std::vector<QString> systems[] = {
      {"1", "2", "3", "2", "4", "6"},          // the same equation twice
      {"0.1", "0.3", "1", "0.3", "0.9", "2"},  // contradictory, but only up to rounding
      {"1", "1", "1", "1", "1", "1e400"},      // a number too large to hold
  };
  for (const std::vector<QString>& system : systems) {
    SCOPED_TRACE(system[0].toStdString());
    SetUp();
    entries = {system};
    Boxes().Queue(MsgResult::Ok);
    Boxes().QueueInput(QStringLiteral("2"));
    Boxes().Queue(MsgResult::Ok);
    Boxes().Queue(MsgResult::No);
    Run();
    EXPECT_EQ(Shown(), (std::vector<Box>{kOpening, kCount, kBefore, kRefusal}));
  }
}

// A solved system, Yes, and a second one in a fresh window: the row exchange, then three
// unknowns typed with spaces and full-width digits, then No.
TEST_F(PelvaroDialogueTest, SolvesAndStartsAFreshSystemAfterYes) {
  entries = {{"2", "1", "5", "1", "1", "3"},
             {"0", "1", "2", "1", "1", "3"},
             {"1", "1", "1", "6", " 0", "2", "5", "-4", "２", "5", "-1", "27"}};
  Boxes().Queue(MsgResult::Ok);
  const std::pair<const char*, MsgResult> rounds[] = {
      {"2", MsgResult::Yes}, {"2", MsgResult::Yes}, {"3", MsgResult::No}};
  for (const auto& [count, goOn] : rounds) {
    Boxes().QueueInput(QString(count));
    for (int k = 0; k < 3; ++k) Boxes().Queue(MsgResult::Ok);  // before the window, solved, the result
    Boxes().Queue(goOn);
  }
  Run();
  // clang-format off
  EXPECT_EQ(Shown(), (std::vector<Box>{kOpening,
                                       kCount, kBefore, kSolved, Result("a=2, b=1, "), kRepeat,
                                       kCount, kBefore, kSolved, Result("a=1, b=2, "), kRepeat,
                                       kCount, kBefore, kSolved, Result("a=5, b=3, c=-2, "), kRepeat}));
  // clang-format on
  ASSERT_EQ(windows.size(), 3u);
  for (const EntryWindow& w : windows) EXPECT_TRUE(w.fresh);
  EXPECT_EQ(module.UnknownCount, 3);
  EXPECT_EQ(module.Coefficients.Unknowns(), 3);
}

}  // namespace
}  // namespace pelvaro
