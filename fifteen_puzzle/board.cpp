// Slidora's board: the start layout and the rule that slides a tile beside the empty cell into it.
#include "fifteen_puzzle/board.h"

#include "runtime/core/numbers.h"

namespace slidora {

Board::Board() {
  for (int i = 0; i < kTiles; ++i) {
    const Cell cell = Cell::FromNumber(i);
    cells_[cell.row][cell.column] = static_cast<std::uint8_t>(i);
  }
  cells_[kRows - 1][kColumns - 1] = EmptyCell;
}

Cell Board::Empty() const {
  for (int number = 0; number < kRows * kColumns; ++number) {
    const Cell cell = Cell::FromNumber(number);
    if (At(cell) == EmptyCell) return cell;
  }
  return {kRows - 1, kColumns - 1};  // unreachable: every move keeps one cell empty
}

std::optional<Slide> Board::SlideFrom(Cell cell) const {
  if (!cell.IsOnBoard()) return std::nullopt;
  // Left, right, up, down; only a neighbour on the board is looked at.
  const Cell neighbours[] = {{cell.row, cell.column - 1},
                             {cell.row, cell.column + 1},
                             {cell.row - 1, cell.column},
                             {cell.row + 1, cell.column}};
  for (const Cell& n : neighbours) {
    if (n.IsOnBoard() && At(n) == EmptyCell) return Slide{cell, n};
  }
  return std::nullopt;
}

bool Board::Apply(const Slide& slide) {
  if (!slide.from.IsOnBoard() || !slide.to.IsOnBoard() || At(slide.to) != EmptyCell || At(slide.from) == EmptyCell) {
    return false;
  }
  cells_[slide.to.row][slide.to.column] = At(slide.from);
  cells_[slide.from.row][slide.from.column] = EmptyCell;
  return true;
}

Cell CellAt(double left, double top, int panelWidth, int panelHeight) {
  return {rt::RoundToInteger<std::uint8_t>(top / panelHeight), rt::RoundToInteger<std::uint8_t>(left / panelWidth)};
}

}  // namespace slidora
