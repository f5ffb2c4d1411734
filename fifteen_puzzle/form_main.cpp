// Slidora's window: builds the tiles from the picture files, fits the window to them, and slides
// a clicked tile into the empty cell beside it.
#include "fifteen_puzzle/form_main.h"

#include "runtime/core/numbers.h"
#include "runtime/core/runtime_error.h"
#include "runtime/forms/application.h"
#include "runtime/forms/dialogs.h"

#include <QDir>

namespace slidora {

namespace {

const rt::FormDesign kDesign = {
    .name = "FormMain",
    .caption = "15パズル",
    .clientTwips = {6090, 4725},
    .position = rt::Point{45, 330},
    .border = rt::Border::FixedSingle,
    .minButton = true,
    .maxButton = false,
};

// clang-format off
const rt::PictureBox::Design kPanelDesign = {
    .name = "picPanel", .index = 0, .rect = {0, 0, 1560, 1560}, .border = true, .autoRedraw = true,
    .font = rt::FontSpec{.name = "ＭＳ Ｐゴシック", .size = 12},
};
// clang-format on

}  // namespace

FormMain::FormMain() : rt::Form(kDesign), picPanel(*this) {
  picPanel.Add(AddPictureBox(kPanelDesign));

  OnLoad([this] { Form_Load(); });
  OnFrameKnown([this] { Form_FrameKnown(); });
  picPanel.OnMouseDown(
      [this](int index, int button, int shift, double x, double y) { picPanel_MouseDown(index, button, shift, x, y); });
}

// Runs before the window is first shown. Every picture is tried, so that one message can name
// all the files the user has to put right; without them the window never appears.
void FormMain::Form_Load() {
  PanelWidth = rt::RoundToInteger<std::int16_t>(picPanel[0].Width());
  PanelHeight = rt::RoundToInteger<std::int16_t>(picPanel[0].Height());
  for (int i = 1; i < kTiles; ++i) picPanel.Load(i);
  // The files are read in their order, a few side by side (a large one is read to its end to check
  // it); every tile is as large as the first.
  QStringList names;
  for (int i = 0; i < kTiles; ++i) names << TileFileName(i);
  const std::vector<rt::LoadedPicture> pictures =
      rt::LoadPictureParts(names, picPanel[0].Width(), picPanel[0].Height());
  std::vector<PictureFailure> failures;
  for (int i = 0; i < kTiles; ++i) {
    const Cell home = Cell::FromNumber(i);
    picPanel[i].Move(PanelWidth * home.column, PanelHeight * home.row);
    if (const auto failure = ShowTilePicture(i, pictures[static_cast<std::size_t>(i)])) failures.push_back(*failure);
    picPanel[i].SetAccessibleName(QStringLiteral("タイル %1").arg(i + 1));  // the tile of picture i + 1
    picPanel[i].SetVisible(true);
  }
  Board = slidora::Board();
  if (!failures.empty()) {
    rt::MsgBox(PictureFailureMessage(QDir::toNativeSeparators(QDir::currentPath()), failures), rt::MsgButtons::Ok,
               rt::MsgIcon::Critical);
    Unload();
    return;
  }
  FitAndCentre();
}

// A window manager that announced no frame before the show has framed the window now: the
// window was fitted and centred as if it had none.
void FormMain::Form_FrameKnown() { FitAndCentre(); }

std::optional<PictureFailure> FormMain::ShowTilePicture(int tile, const rt::LoadedPicture& picture) {
  try {
    picPanel[tile].SetPicture(picture.Get());
    return std::nullopt;
  } catch (const rt::RuntimeError& error) {
    const auto reason = error.Number() == rt::kErrFileNotFound ? PictureFailure::Missing : PictureFailure::Unreadable;
    return PictureFailure{reason, tile};
  }
}

// The client area becomes exactly four tiles by four whatever the frame adds, and the whole
// window stands in the middle of the screen.
void FormMain::FitAndCentre() {
  SetWidth(kColumns * PanelWidth + (Width() - ScaleWidth()));
  SetHeight(kRows * PanelHeight + (Height() - ScaleHeight()));
  Move((rt::ScreenWidth() - Width()) / 2, (rt::ScreenHeight() - Height()) / 2);
}

// Any mouse button slides the tile; where in the tile it was pressed does not matter.
void FormMain::picPanel_MouseDown(int index, int /*button*/, int /*shift*/, double /*x*/, double /*y*/) {
  rt::PictureBox& tile = picPanel[index];
  const std::optional<Slide> slide = Board.SlideFrom(CellAt(tile.Left(), tile.Top(), PanelWidth, PanelHeight));
  if (!slide || !Board.Apply(*slide)) return;
  tile.Move(slide->to.column * PanelWidth, slide->to.row * PanelHeight);
}

}  // namespace slidora
