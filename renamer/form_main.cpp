// Nadelix's window: its design, and the drop that renames the files with the rules it shows.
#include "form_main.h"

#include "dialogs.h"
#include "rename_files.h"

namespace nadelix {

namespace {

// Each gap of nine blanks in a rule's caption holds one of the rule's boxes, so that every rule
// reads as one sentence.
const rt::FormDesign kDesign = {
    .name = "FormMain",
    .caption = "Nadelix",
    .clientTwips = {5175, 3945},
    .border = rt::Border::Sizable,
    .icon = ":/nadelix/nadelix.svg",
    .dropTarget = true,
};

}  // namespace

FormMain::FormMain() : rt::Form(kDesign) {
  // clang-format off
  Frame2  = AddFrame({.name = "Frame2", .rect = {120, 1440, 4935, 975}});
  Option4 = AddOptionButton({.name = "Option4", .caption = "全て小文字に", .rect = {2520, 600, 2295, 255}, .tabIndex = 11}, Frame2);
  Option3 = AddOptionButton({.name = "Option3", .caption = "全て大文字に", .rect = {120, 600, 2295, 255}, .tabIndex = 10}, Frame2);
  Option2 = AddOptionButton({.name = "Option2", .caption = "単語の先頭を大文字に", .rect = {2520, 240, 2295, 255}, .tabIndex = 9}, Frame2);
  Option1 = AddOptionButton({.name = "Option1", .caption = "変換しない", .rect = {120, 240, 2295, 255}, .tabIndex = 8}, Frame2);
  Frame1  = AddFrame({.name = "Frame1", .rect = {120, 120, 4935, 1335}});
  Text6   = AddTextBox({.name = "Text6", .rect = {1080, 960, 495, 270}, .tabIndex = 14}, Frame1);
  Text5   = AddTextBox({.name = "Text5", .rect = {360, 960, 495, 270}, .tabIndex = 13}, Frame1);
  Check5  = AddCheckBox({.name = "Check5", .caption = "         を         に変換", .rect = {120, 960, 4695, 255}, .tabIndex = 12}, Frame1);
  Text4   = AddTextBox({.name = "Text4", .rect = {3360, 600, 495, 270}, .tabIndex = 0}, Frame1);
  Text2   = AddTextBox({.name = "Text2", .text = "0", .rect = {3360, 240, 495, 270}, .tabIndex = 4}, Frame1);
  Text3   = AddTextBox({.name = "Text3", .rect = {960, 600, 495, 270}, .tabIndex = 2}, Frame1);
  Text1   = AddTextBox({.name = "Text1", .text = "0", .rect = {960, 240, 495, 270}, .tabIndex = 6}, Frame1);
  Check1  = AddCheckBox({.name = "Check1", .caption = "最初の         文字を削除", .rect = {120, 240, 2295, 255}, .tabIndex = 7}, Frame1);
  Check2  = AddCheckBox({.name = "Check2", .caption = "最後の         文字を削除", .rect = {2520, 240, 2295, 255}, .tabIndex = 5}, Frame1);
  Check3  = AddCheckBox({.name = "Check3", .caption = "最初に         を追加", .rect = {120, 600, 2295, 255}, .tabIndex = 3}, Frame1);
  Check4  = AddCheckBox({.name = "Check4", .caption = "最後に         を追加", .rect = {2520, 600, 2295, 255}, .tabIndex = 1}, Frame1);
  // clang-format on

  OnOLEDragOver(
      [this](const rt::DropData&, int& effect, int, int, double, double, rt::DragState) { Form_OLEDragOver(effect); });
  OnOLEDragDrop([this](const rt::DropData& data, int&, int, int, double, double) { Form_OLEDragDrop(data); });
}

// Whatever is dragged, wherever, the copy cursor shows: the files stay where they are.
void FormMain::Form_OLEDragOver(int& effect) { effect = rt::kDropCopy; }

void FormMain::Form_OLEDragDrop(const rt::DropData& data) {
  // A piece of text or the like: nothing to rename.
  if (data.Files().isEmpty() && data.Refused().empty()) return;
  const std::optional<RenameSettings> settings = Settings();
  if (!settings) return;
  // Files whose names would not reach the file system as dropped are left alone, and said so.
  QStringList failures = {FailureMessage(RenameFiles(data.Files(), *settings)), rt::RefusedFilesText(data)};
  failures.removeAll(QString());
  if (!failures.isEmpty()) rt::MsgBox(failures.join(u"\n\n"), rt::MsgButtons::Ok, rt::MsgIcon::Exclamation);
}

std::optional<RenameSettings> FormMain::Settings() const {
  const bool cutFirst = Check1->Value() == 1, cutLast = Check2->Value() == 1;
  const std::optional<qint64> first = cutFirst ? CountFromText(Text1->Text()) : 0;
  const std::optional<qint64> last = cutLast ? CountFromText(Text2->Text()) : 0;
  if (!first || !last) {
    rt::MsgBox(QStringLiteral("「%1」の文字数が大きすぎます。名前は変更しませんでした。")
                   .arg(!first ? QStringLiteral("最初の … 文字を削除") : QStringLiteral("最後の … 文字を削除")),
               rt::MsgButtons::Ok, rt::MsgIcon::Exclamation);
    return std::nullopt;
  }
  LetterCase letterCase = LetterCase::Keep;
  if (Option2->Value()) letterCase = LetterCase::Capitalize;
  if (Option3->Value()) letterCase = LetterCase::Upper;
  if (Option4->Value()) letterCase = LetterCase::Lower;
  return RenameSettings{
      .cutFirst = cutFirst,
      .cutFirstCount = *first,
      .cutLast = cutLast,
      .cutLastCount = *last,
      .addFront = Check3->Value() == 1,
      .frontText = Text3->Text(),
      .addEnd = Check4->Value() == 1,
      .endText = Text4->Text(),
      .replace = Check5->Value() == 1,
      .searchText = Text5->Text(),
      .replacementText = Text6->Text(),
      .letterCase = letterCase,
      .locale = QLocale::system(),
  };
}

}  // namespace nadelix
