// Slidora's board as a value: which tile stands in which cell, and the sliding rule.
//
// Finding the slide a click asks for and applying it are separate steps, so the window (or a
// test) can look at a slide before making it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace slidora {

inline constexpr int kRows = 4;
inline constexpr int kColumns = 4;
inline constexpr int kTiles = kRows * kColumns - 1;
// What the one cell without a tile holds.
inline constexpr std::uint8_t EmptyCell = 255;

// A cell of the frame: rows 0 to 3 from the top, columns 0 to 3 from the left.
struct Cell {
  int row = 0;
  int column = 0;

  // The cell numbered 4 x row + column (0 to 15), and back: Cell::FromNumber(6) == Cell{1, 2}.
  int Number() const { return kColumns * row + column; }
  static Cell FromNumber(int number) { return {number / kColumns, number % kColumns}; }
  bool IsOnBoard() const { return row >= 0 && row < kRows && column >= 0 && column < kColumns; }
  bool operator==(const Cell&) const = default;
};

// The tile standing in `from` slides into the empty cell `to`.
struct Slide {
  Cell from;
  Cell to;
  bool operator==(const Slide&) const = default;
};

class Board {
 public:
  // The start: tile i (0 to 14) in cell i, the bottom right cell empty.
  Board();

  // The tile index in a cell, or EmptyCell.
  std::uint8_t At(Cell cell) const { return cells_[cell.row][cell.column]; }
  Cell Empty() const;

  // The slide that clicking the tile in `cell` asks for: into the empty cell when that is its
  // left, right, upper or lower neighbour; nothing for any other cell (diagonal, further away,
  // the empty cell itself, or a cell off the board). Only the one tile moves, never a row.
  //   Board().SlideFrom({3, 2}) == Slide{{3, 2}, {3, 3}};  Board().SlideFrom({0, 0}) == std::nullopt
  std::optional<Slide> SlideFrom(Cell cell) const;
  // Makes a slide that SlideFrom found: the tile goes to `to`, and `from` is left empty. Any
  // other slide (into a cell that is not empty, or off the board) changes nothing and gives false,
  // so the board never loses a tile or its one empty cell.
  bool Apply(const Slide& slide);

  bool operator==(const Board&) const = default;

 private:
  std::array<std::array<std::uint8_t, kColumns>, kRows> cells_;
};

// The cell of a tile whose top left corner stands at (left, top), in twips, for tiles of the given
// size; a tile always stands at a whole multiple of its size:
//   CellAt(3120, 1560, 1560, 1560) == Cell{1, 2}
Cell CellAt(double left, double top, int panelWidth, int panelHeight);

}  // namespace slidora
