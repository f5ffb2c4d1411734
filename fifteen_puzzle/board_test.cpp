// Slidora's board: the start layout, the sliding rule as a table of clicks, and tile positions.
#include "fifteen_puzzle/board.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace slidora {
namespace {

// The board as the player sees it: the file numbers of the tiles (tile i shows i + 1), rows
// split by "/", the empty cell as ".".
std::string Text(const Board& board) {
  std::string text;
  for (int row = 0; row < kRows; ++row) {
    if (row > 0) text += '/';
    for (int column = 0; column < kColumns; ++column) {
      if (column > 0) text += ' ';
      const std::uint8_t tile = board.At({row, column});
      text += tile == EmptyCell ? std::string(".") : std::to_string(tile + 1);
    }
  }
  return text;
}

const std::string kStart = "1 2 3 4/5 6 7 8/9 10 11 12/13 14 15 .";

TEST(Board, StartsInOrderWithTheBottomRightCellEmpty) {
  const Board board;
  EXPECT_EQ(Text(board), kStart);
  EXPECT_EQ(board.Empty(), (Cell{3, 3}));
  for (int number = 0; number < 16; ++number) EXPECT_EQ(Cell::FromNumber(number).Number(), number);
  EXPECT_EQ(Cell::FromNumber(6), (Cell{1, 2}));
}

TEST(Board, OnlyTheTwoTilesBesideTheEmptyCellCanMoveAtTheStart) {
  const Board board;
  for (int number = 0; number < 16; ++number) {
    const Cell cell = Cell::FromNumber(number);
    const std::optional<Slide> slide = board.SlideFrom(cell);
    if (number == 11 || number == 14) {
      EXPECT_EQ(slide, (Slide{cell, {3, 3}})) << number;
    } else {
      EXPECT_EQ(slide, std::nullopt) << number;  // the corners and edges included: nothing off the board is read
    }
  }
  // Cells off the board are not tiles at all.
  for (const Cell cell : {Cell{-1, 0}, Cell{0, -1}, Cell{4, 3}, Cell{3, 4}, Cell{255, 255}}) {
    EXPECT_EQ(board.SlideFrom(cell), std::nullopt) << cell.row << "," << cell.column;
  }
}

TEST(Board, ClickedTilesSlideIntoTheEmptyCell) {
  struct Case {
    const char* name;
    std::vector<Cell> clicks;
    std::string after;
    int moves;
  };
  const Case cases[] = {
      {"15 slides right", {{3, 2}}, "1 2 3 4/5 6 7 8/9 10 11 12/13 14 . 15", 1},
      {"and back again", {{3, 2}, {3, 3}}, kStart, 2},
      {"12 slides down", {{2, 3}}, "1 2 3 4/5 6 7 8/9 10 11 ./13 14 15 12", 1},
      {"diagonal to the empty cell", {{2, 2}}, kStart, 0},
      {"two cells away in its row and column", {{3, 1}, {1, 3}}, kStart, 0},
      {"the top left corner and the empty cell itself", {{0, 0}, {3, 3}}, kStart, 0},
      {"round the bottom right block", {{2, 3}, {2, 2}, {3, 2}, {3, 3}}, "1 2 3 4/5 6 7 8/9 10 15 11/13 14 12 .", 4},
      // One tile moves at a time, never a whole row.
      {"along the bottom row and up",
       {{3, 2}, {3, 1}, {3, 0}, {3, 3}, {2, 0}},
       "1 2 3 4/5 6 7 8/. 10 11 12/9 13 14 15",
       4},
      {"the empty cell to the top left and the order back",
       {{2, 3}, {1, 3}, {0, 3}, {0, 2}, {0, 1}, {0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}},
       kStart,
       12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    int moves = 0;
    for (const Cell& click : c.clicks) {
      if (const auto slide = board.SlideFrom(click)) {
        const Cell empty = board.Empty();
        EXPECT_EQ(slide->to, empty);
        EXPECT_TRUE(board.Apply(*slide));
        EXPECT_EQ(board.Empty(), click);
        ++moves;
      }
    }
    EXPECT_EQ(Text(board), c.after);
    EXPECT_EQ(moves, c.moves);
  }
}

TEST(Board, ASlideThatIsNotAMoveChangesNothing) {
  Board board;
  const Slide bogus[] = {
      {{0, 0}, {0, 1}},  // into a tile
      {{3, 3}, {3, 2}},  // out of the empty cell
      {{3, 2}, {3, 4}},  // off the board
      {{-1, 3}, {3, 3}},
  };
  for (const Slide& slide : bogus) EXPECT_FALSE(board.Apply(slide));
  EXPECT_EQ(Text(board), kStart);
}

TEST(Board, CellAtReadsTheCellOfATileFromItsPlace) {
  struct Case {
    double left, top;
    int width, height;
    Cell cell;
  };
  const Case cases[] = {
      {0, 0, 1560, 1560, {0, 0}},
      {3120, 1560, 1560, 1560, {1, 2}},
      {4680, 4680, 1560, 1560, {3, 3}},
      {600, 2400, 300, 800, {3, 2}},  // tiles that are not square
  };
  for (const Case& c : cases) EXPECT_EQ(CellAt(c.left, c.top, c.width, c.height), c.cell) << c.left << "," << c.top;
}

}  // namespace
}  // namespace slidora
