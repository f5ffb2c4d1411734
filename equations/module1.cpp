// Pelvaro's dialogue: the opening, the count, the entry window, the solution and the questions.
#include "equations/module1.h"

#include "equations/form1.h"
#include "equations/gauss_jordan.h"
#include "runtime/forms/application.h"
#include "runtime/forms/dialogs.h"

#include <optional>

namespace pelvaro {

namespace {

const QString kTitle = QStringLiteral("連立方程式");
const QString kOpening = QStringLiteral("今から連立一次方程式を解いて見せましょう。");
const QString kCountPrompt = QStringLiteral("何元の方程式にしますか？");
const QString kCountDefault = QStringLiteral("2");
const QString kBeforeEntry = QStringLiteral("これからあなたに連立方程式の定数項を入力してもらいます。");
const QString kSolved = QStringLiteral("解けました。");
const QString kRepeat = QStringLiteral("まだ続けるつもりですか？");
const QString kRefusal = QStringLiteral("おまえは本当に連立方程式を解かせる気があるのか？");

// Gives each message box the same title and no icon; the input box gets its title separately in
// Main.
rt::MsgResult ShowBox(const QString& text, rt::MsgButtons buttons = rt::MsgButtons::Ok) {
  return rt::MsgBox(text, buttons, rt::MsgIcon::None, kTitle);
}

}  // namespace

void Module1::Main() {
  if (ShowBox(kOpening, rt::MsgButtons::OkCancel) != rt::MsgResult::Ok) {
    rt::End();
    // Needed because rt::End comes back under a test's end action; without it control would run on
    // into the loop.
    return;
  }
  // Each round starts from the default answer "2"; nothing else carries over.
  for (;;) {
    // A cancelled input box takes the same path as an unusable count: false, then the refusal
    // question.
    const bool solved = SolveOneSystem(rt::InputBox(kCountPrompt, kTitle, kCountDefault));
    if (ShowBox(solved ? kRepeat : kRefusal, rt::MsgButtons::YesNo) != rt::MsgResult::Yes) {
      rt::End();
      return;
    }
  }
}

bool Module1::SolveOneSystem(const QString& answer) {
  const std::optional<std::uint8_t> count = UnknownCountFromAnswer(answer);
  // Leaves before either field is assigned, so a refused count keeps the previous system in place.
  if (!count) return false;
  UnknownCount = *count;
  Coefficients = AugmentedMatrix(UnknownCount);
  ShowBox(kBeforeEntry);
  {
    Form1 form(UnknownCount, Coefficients);
    form.ShowModal();
  }
  // Works in place, so the entries are lost: rows 2 1 5 and 1 1 3 become 1 0 2 and 0 1 1, whose
  // last column ResultText reads as "a=2, b=1, ". Overflow is refused just like a singular system.
  if (GaussJordan(Coefficients) != Elimination::Solved) return false;
  ShowBox(kSolved);
  ShowBox(ResultText(Coefficients));
  return true;
}

}  // namespace pelvaro
