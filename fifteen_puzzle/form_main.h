// Slidora's window: fifteen picture tiles in a frame of four by four, and the empty cell.
#pragma once

#include "fifteen_puzzle/board.h"
#include "fifteen_puzzle/tile_pictures.h"
#include "runtime/forms/form.h"
#include "runtime/picture/picture_parts.h"

#include <cstdint>

namespace slidora {

class FormMain : public rt::Form {
 public:
  FormMain();

  rt::ControlArray<rt::PictureBox> picPanel;
  // Which tile stands where, and the size of a tile in twips (from picPanel(0) at load).
  slidora::Board Board;
  std::int16_t PanelWidth = 0;
  std::int16_t PanelHeight = 0;

 private:
  void Form_Load();
  void Form_FrameKnown();
  void picPanel_MouseDown(int index, int button, int shift, double x, double y);
  // Puts the tile's picture in, or says why it could not.
  std::optional<PictureFailure> ShowTilePicture(int tile, const rt::LoadedPicture& picture);
  void FitAndCentre();
};

}  // namespace slidora
