// Strikel's window: its design, and the drop that runs the filter over the dropped files.
#include "line_filter/form_main.h"

#include "line_filter/filter_files.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/long_work.h"

#include <QFileInfo>
#include <QMainWindow>

namespace strikel {

namespace {

const rt::FormDesign kDesign = {
    .name = "FormMain",
    .caption = "Strikel",
    .clientTwips = {4680, 3135},
    .border = rt::Border::FixedDialog,
    .minButton = false,
    .maxButton = false,
};

}  // namespace

FormMain::FormMain() : rt::Form(kDesign), opt(*this) {
  // clang-format off
  chk2 = AddCheckBox({.name = "chk2", .caption = "大文字と小文字を区別", .rect = {2400, 1560, 2175, 255}, .value = 1,
                      .tabIndex = 6});
  chk = AddCheckBox({.name = "chk", .caption = "バックアップを残す", .rect = {120, 1560, 2175, 255}, .value = 1,
                     .tabIndex = 5});
  Frame2 = AddFrame({.name = "Frame2", .caption = "改行コード", .rect = {120, 840, 4455, 615}});
  opt.Add(AddOptionButton({.name = "opt", .index = 3, .caption = "<BR>", .rect = {2640, 240, 735, 255}, .tabIndex = 4},
                          Frame2));
  opt.Add(AddOptionButton({.name = "opt", .index = 2, .caption = "LF", .rect = {1800, 240, 735, 255}, .tabIndex = 3},
                          Frame2));
  opt.Add(AddOptionButton({.name = "opt", .index = 1, .caption = "CR", .rect = {960, 240, 735, 255}, .tabIndex = 2},
                          Frame2));
  opt.Add(AddOptionButton({.name = "opt", .index = 0, .caption = "CRLF", .rect = {120, 240, 735, 255}, .value = true,
                           .tabIndex = 1}, Frame2));
  Frame1 = AddFrame({.name = "Frame1", .caption = "次の文字列を含む行を削除する", .rect = {120, 120, 4455, 615}});
  Text1 = AddTextBox({.name = "Text1", .rect = {120, 240, 4215, 270}, .tabIndex = 0}, Frame1);
  Label1 = AddLabel({.name = "Label1", .caption = "ここにドロップ！", .rect = {120, 1920, 4455, 1095},
                     .align = rt::Align::Center, .border = true, .dropTarget = true});
  // clang-format on

  OnLoad([this] { Form_Load(); });
  opt.OnClick([this](int index) { opt_Click(index); });
  // Whatever is dragged over the label, the drag source shows its move cursor.
  Label1->OnOLEDragOver([](rt::DragEvent& drag) { drag.effect = rt::kDropMove; });
  Label1->OnOLEDragDrop([this](const rt::DragEvent& drop) { Label1_OLEDragDrop(drop.data); });
}

void FormMain::Form_Load() { opt_Click(0); }

void FormMain::opt_Click(int index) {
  static const QString kLineBreaks[] = {QStringLiteral("\r\n"), QStringLiteral("\r"), QStringLiteral("\n"),
                                        QStringLiteral("<BR>")};
  LineBreak = kLineBreaks[index];
}

void FormMain::Label1_OLEDragDrop(const rt::DropData& data) {
  const QString search = Text1->Text();
  if (search.isEmpty()) return;  // no file is touched and nothing is said
  const rt::CodePage codePage = rt::SystemCodePage();
  // A multi-gigabyte file or a slow network share takes a while: the run goes on its own thread
  // with copies of everything it reads, while the window shows how far it has got.
  const QStringList paths = data.Files();
  const FilterOptions options{search, LineBreak, chk2->Value() == 1};
  const bool keepBackup = chk->Value() == 1;
  const RunReport report =
      rt::RunLongWork(Window(), QStringLiteral("ファイルを処理しています…"), [=](rt::WorkProgress& progress) {
        return FilterFiles(paths, options, keepBackup, codePage, [&](qsizetype file, qint64 bytesRead, qint64 size) {
          progress.Set(file + 1, paths.size(), QFileInfo(paths[file]).fileName(), bytesRead, size);
        });
      });
  // Files whose names would not reach the file system as dropped are left alone, and said so.
  const QString refused = rt::RefusedFilesText(data);
  QString text = ReportText(report, codePage);
  if (!refused.isEmpty()) {
    const bool nothingElse = report.filtered == 0 && report.failures.empty();
    text = nothingElse ? refused : text + QStringLiteral("\n\n") + refused;
  }
  const bool allWell = report.failures.empty() && report.leftCopies.empty() && refused.isEmpty();
  rt::MsgBox(text, rt::MsgButtons::Ok, allWell ? rt::MsgIcon::None : rt::MsgIcon::Exclamation);
}

}  // namespace strikel
