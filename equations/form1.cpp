// Pelvaro's coefficient entry window: its design, the layout of its boxes and the hand-over.
#include "equations/form1.h"

namespace pelvaro {

namespace {

const rt::FontSpec kFont = {.name = "ＭＳ Ｐゴシック", .size = 12};

// clang-format off
const rt::FormDesign kDesign = {
    .name = "Form1", .caption = "連立方程式", .clientTwips = {6630, 1215}, .position = rt::Point{1320, 1530},
    .border = rt::Border::Sizable, .minButton = true, .maxButton = true,
};
// clang-format on

}  // namespace

Form1::Form1(std::uint8_t unknownCount, AugmentedMatrix& coefficients)
    : rt::Form(kDesign), Text1(*this), Label1(*this), unknownCount_(unknownCount), coefficients_(coefficients) {
  // clang-format off
  Text1.Add(AddTextBox({.name = "Text1", .index = 0, .text = "1", .rect = {120, 120, 495, 360}, .tabIndex = 0, .font = kFont}));
  Label1.Add(AddLabel({.name = "Label1", .index = 0, .caption = "a+", .rect = {720, 240, 255, 255}, .tabIndex = 1, .font = kFont}));
  // clang-format on

  OnLoad([this] { Form_Load(); });
  OnUnload([this] { Form_Unload(); });
}

// Element 0 of each array keeps its design place, so the first label sits 15 twips left of the
// labels below it. The window keeps its size: with many unknowns the user enlarges it.
void Form1::Form_Load() {
  const int n = unknownCount_;
  const int w = n + 1;
  const double pitchX = Text1[0].Width() + 240 + Label1[0].Width();
  const double pitchY = Text1[0].Height() + 120;
  // The designed 255 twips (17 pixels) are narrower than the captions in the fonts that stand in
  // for the design's 12-point Gothic here: in IPAPGothic "b+" is 20 pixels wide, and at 17 the
  // right arm of its "+" was cut off. Each label also takes the 120 twips left free between it
  // and the next box, 25 pixels in all. The pitch above stays that of the design, so every box
  // and every label starts where the design puts it; labels loaded below copy this width.
  Label1[0].Move(Label1[0].Left(), Label1[0].Top(), Label1[0].Width() + 120);
  for (int t = 1; t < w * n; ++t) {
    const int r = t / w;
    const int c = t % w;
    rt::TextBox& box = Text1.Load(t);
    box.Move(pitchX * c + 120, pitchY * r + 120);
    box.SetVisible(true);
    if (c == n) continue;  // the constant term ends the row
    rt::Label& label = Label1.Load(t);
    label.Move(box.Left() + 120 + box.Width(), box.Top() + 120);
    label.SetCaption(QString(UnknownLetter(c + 1)) + (c == n - 1 ? u'=' : u'+'));
    label.SetVisible(true);
  }
  // The label after a box reads only "a+": a screen reader says which number the box holds.
  for (int t = 0; t < w * n; ++t) {
    const int r = t / w;
    const int c = t % w;
    Text1[t].SetAccessibleName(c == n ? QStringLiteral("%1 行目の定数項").arg(r + 1)
                                      : QStringLiteral("%1 行目の %2 の係数").arg(r + 1).arg(UnknownLetter(c + 1)));
  }
}

void Form1::Form_Unload() {
  const int n = unknownCount_;
  const int w = n + 1;
  for (int c = 0; c <= n; ++c) {
    for (int r = 0; r < n; ++r) coefficients_(r + 1, c + 1) = EntryFromText(Text1[w * r + c].Text());
  }
}

}  // namespace pelvaro
