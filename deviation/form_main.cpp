// Deviation's window: its design and the addition of a sample.
#include "deviation/form_main.h"

#include "runtime/core/numbers.h"
#include "runtime/forms/dialogs.h"

namespace deviation {

namespace {

const rt::FormDesign kDesign = {
    .name = "FormMain",
    .caption = "Form1",
    .clientTwips = {8760, 5415},
    .border = rt::Border::FixedSingle,
    .minButton = false,
    .maxButton = false,
};

const rt::FontSpec kGridFont{.name = QStringLiteral("ＭＳ Ｐゴシック"), .size = 9};
// Fixed pitch, a full-width character exactly two half-width ones, so the four numbers line up.
const rt::FontSpec kLabelFont{.name = QStringLiteral("ＭＳ ゴシック"), .size = 9};

const QString kHeaders[] = {QStringLiteral("名前"), QStringLiteral("数値"), QStringLiteral("平均との差"),
                            QStringLiteral("偏差値")};

}  // namespace

FormMain::FormMain() : rt::Form(kDesign) {
  // Design order. The four columns fill the grid beside its scroll bar; the score, the result
  // people look for, is wide enough for all its 15 digits, and any column can be widened.
  // clang-format off
  grd = Add<rt::Grid>({.name = "grd", .rect = {120, 480, 5775, 4815}, .rows = 2, .cols = 4,
                       .fixedRows = 1, .fixedCols = 1, .colWidths = {1080, 1170, 1395, 1890},
                       .tabIndex = 5, .font = kGridFont});
  grd->SetAccessibleName(QStringLiteral("偏差値の表"));
  cmdAdd = AddCommandButton({.name = "cmdAdd", .caption = "追加", .rect = {5280, 120, 615, 255}, .tabIndex = 4});
  txtNum = AddTextBox({.name = "txtNum", .rect = {3120, 120, 2055, 270}, .tabIndex = 3});
  txtName = AddTextBox({.name = "txtName", .rect = {600, 120, 1935, 270}, .tabIndex = 1});
  lblNums = AddLabel({.name = "lblNums", .caption = "標本数", .rect = {6000, 480, 2700, 180}, .font = kLabelFont});
  lblDeviationN = AddLabel({.name = "lblDeviationN", .caption = "標準偏差", .rect = {6000, 1200, 2700, 180},
                            .font = kLabelFont});
  lblDispersion = AddLabel({.name = "lblDispersion", .caption = "分散", .rect = {6000, 960, 2700, 180},
                            .font = kLabelFont});
  lblAverage = AddLabel({.name = "lblAverage", .caption = "平均値", .rect = {6000, 720, 2700, 180},
                         .font = kLabelFont});
  lblNum = AddLabel({.name = "lblNum", .caption = "数値", .rect = {2640, 120, 360, 180}});
  lblName = AddLabel({.name = "lblName", .caption = "名前", .rect = {120, 120, 360, 180}});
  // clang-format on

  OnLoad([this] { Form_Load(); });
  cmdAdd->OnClick([this] { cmdAdd_Click(); });
}

void FormMain::Form_Load() {
  grd->SetRow(0);
  for (int col = 0; col < 4; ++col) {
    grd->SetCol(col);
    grd->SetText(kHeaders[col]);
  }
  Samples.clear();
}

// Moves no focus: a keyboard user who pressed 追加 stays on it, and Tab leads back to the boxes.
void FormMain::cmdAdd_Click() {
  if (txtName->Text().isEmpty() || txtNum->Text().isEmpty()) return;
  const Summary summary = AddSample(Samples, txtName->Text(), txtNum->Text());
  if (summary.refusal) {
    // Both boxes keep their texts, so the number can be put right.
    rt::MsgBox(RefusalMessage(*summary.refusal), rt::MsgButtons::Ok, rt::MsgIcon::Exclamation);
    return;
  }
  ShowStatistics(summary.statistics);
  ShowTable();
  txtName->SetText({});
  txtNum->SetText({});
}

void FormMain::ShowStatistics(const Statistics& statistics) {
  lblNums->SetCaption(CountText(statistics.Count));
  lblAverage->SetCaption(MeanText(statistics.Mean));
  lblDispersion->SetCaption(VarianceText(statistics.Variance));
  lblDeviationN->SetCaption(StandardDeviationText(statistics.StandardDeviation));
}

// Every row's difference and score change with each addition; a row's name and number are
// written once, when its sample arrives. The current cell ends on the new row's number.
void FormMain::ShowTable() {
  const int count = static_cast<int>(Samples.size());
  grd->SetRows(count + 1);
  for (int row = 1; row <= count; ++row) {
    const Sample& sample = Samples[static_cast<std::size_t>(row - 1)];
    grd->SetRow(row);
    grd->SetCol(2);
    grd->SetText(rt::TextFromNumber(sample.Diff));
    grd->SetCol(3);
    grd->SetText(rt::TextFromNumber(sample.Score));
  }
  const Sample& added = Samples.back();
  grd->SetCol(0);
  grd->SetText(added.Name);
  grd->SetCol(1);
  grd->SetText(rt::TextFromNumber(added.Num));
}

}  // namespace deviation
