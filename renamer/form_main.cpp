// Nadelix's window: its design, and the drop that renames the files with the rules it shows.
#include "renamer/form_main.h"

#include "renamer/rename_files.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/long_work.h"

#include <QFileInfo>
#include <QMainWindow>

#include <algorithm>
#include <cmath>
#include <vector>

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

  PlaceBoxesInGaps();

  // Each box stands inside its rule's sentence: a screen reader says what the box holds.
  Text1->SetAccessibleName(QStringLiteral("最初に削除する文字数"));
  Text2->SetAccessibleName(QStringLiteral("最後に削除する文字数"));
  Text3->SetAccessibleName(QStringLiteral("最初に追加する文字列"));
  Text4->SetAccessibleName(QStringLiteral("最後に追加する文字列"));
  Text5->SetAccessibleName(QStringLiteral("変換前の文字列"));
  Text6->SetAccessibleName(QStringLiteral("変換後の文字列"));

  OnOLEDragOver([this](rt::DragEvent& drag) { Form_OLEDragOver(drag.effect); });
  OnOLEDragDrop([this](const rt::DragEvent& drop) { Form_OLEDragDrop(drop.data); });
}

namespace {

// Where the runs of blanks of a caption start, and how long they are.
std::vector<std::pair<int, int>> Gaps(const QString& caption) {
  std::vector<std::pair<int, int>> gaps;
  for (int i = 0; i < caption.size();) {
    if (caption[i] != u' ') {
      ++i;
      continue;
    }
    const int start = i;
    while (i < caption.size() && caption[i] == u' ') ++i;
    gaps.emplace_back(start, i - start);
  }
  return gaps;
}

}  // namespace

// The design sets each box over a gap of nine blanks in its rule's caption, at places measured in
// a font whose blanks are wider than those of the fonts here: there the boxes would hide the
// characters around the gaps (the 「を」 of …を追加, the 「文」 of 文字を削除). So each box is moved into
// its gap as the caption is drawn now, centred in it, and made narrower than designed where the
// gap is: the whole sentence stays readable, whatever the font and the scale.
void FormMain::PlaceBoxesInGaps() {
  constexpr double kMargin = 15;  // twips kept free on either side, one pixel
  const struct {
    rt::CheckBox* rule;
    int gap;
    rt::TextBox* box;
  } places[] = {{Check1, 0, Text1}, {Check2, 0, Text2}, {Check3, 0, Text3},
                {Check4, 0, Text4}, {Check5, 0, Text5}, {Check5, 1, Text6}};
  for (const auto& place : places) {
    const auto gaps = Gaps(place.rule->Caption());
    if (place.gap >= static_cast<int>(gaps.size())) continue;
    const auto [start, length] = gaps[static_cast<std::size_t>(place.gap)];
    const rt::Span span = place.rule->CaptionSpan(start, length);
    const double room = std::max(0.0, span.right - span.left - 2 * kMargin);
    const double width = std::min(place.box->Width(), room);
    const double left = place.rule->Left() + span.left + kMargin + (room - width) / 2;
    // Whole pixels, so the box's edges stay where they were measured.
    const double pixelLeft = std::ceil(left / rt::kTwipsPerPixel) * rt::kTwipsPerPixel;
    const double pixelRight = std::floor((left + width) / rt::kTwipsPerPixel) * rt::kTwipsPerPixel;
    place.box->Move(pixelLeft, place.box->Top(), std::max(0.0, pixelRight - pixelLeft));
  }
}

// Whatever is dragged, wherever, the copy cursor shows: the files stay where they are.
void FormMain::Form_OLEDragOver(int& effect) { effect = rt::kDropCopy; }

void FormMain::Form_OLEDragDrop(const rt::DropData& data) {
  // A piece of text or the like: nothing to rename.
  if (data.Files().isEmpty() && data.Refused().empty()) return;
  const std::optional<RenameSettings> settings = Settings();
  if (!settings) return;
  // 100,000 files take a while: they are renamed on a thread of their own, with copies of the
  // settings, while the window shows how far it has got.
  const QStringList paths = data.Files();
  const std::vector<FileOutcome> outcomes = rt::RunLongWork(
      Window(), QStringLiteral("名前を変更しています…"), [&, rules = *settings](rt::WorkProgress& progress) {
        return RenameFiles(paths, rules, [&](qsizetype index) {
          progress.Set(index + 1, paths.size(), QFileInfo(paths[index]).fileName());
        });
      });
  // Files whose names would not reach the file system as dropped are left alone, and said so.
  QStringList failures = {FailureMessage(outcomes), rt::RefusedFilesText(data)};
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
