// Slidora's window driven headless: the start layout built from the picture files of the current
// folder, the window fitted and centred, slides by every mouse button, and the missing pictures.
#include "fifteen_puzzle/form_main.h"

#include "runtime/forms/application.h"
#include "runtime/testing/testing.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace slidora {
namespace {

using rt::testing::Boxes;

// Tile i's picture in the tests: (20 + i) x 30 pixels of a colour of its own.
QRgb ColourOf(int tile) { return qRgb(10 + 15 * tile, 100, 255 - 10 * tile); }
QImage PictureOf(int tile) {
  QImage image(20 + tile, 30, QImage::Format_RGB32);
  image.fill(ColourOf(tile));
  return image;
}

class SlidoraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Boxes().Clear();
    rt::testing::EndCount() = 0;
    ASSERT_TRUE(folder.isValid());
    for (int i = 0; i < kTiles; ++i) ASSERT_TRUE(PictureOf(i).save(Path(TileFileName(i)), "BMP"));
    previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
  }
  void TearDown() override { QDir::setCurrent(previous); }

  QString Path(const QString& name) const { return folder.filePath(name); }
  // The tile that shows file number n (1 to 15).
  rt::PictureBox& TileOf(FormMain& form, int fileNumber) { return form.picPanel[fileNumber - 1]; }
  static rt::Point PlaceOf(const rt::PictureBox& tile) { return {tile.Left(), tile.Top()}; }
  static rt::Point PlaceOf(Cell cell) { return {cell.column * 1560.0, cell.row * 1560.0}; }

  QTemporaryDir folder;
  QString previous;
};

TEST_F(SlidoraTest, StartsInOrderInAWindowOfExactlyFourTilesByFour) {
  FormMain form;
  form.Show();
  EXPECT_TRUE(Boxes().History().empty());
  EXPECT_EQ(form.Caption(), QStringLiteral("15パズル"));
  EXPECT_EQ(form.PanelWidth, 1560);
  EXPECT_EQ(form.PanelHeight, 1560);
  ASSERT_EQ(form.picPanel.Count(), 15);
  for (int i = 0; i < kTiles; ++i) {
    SCOPED_TRACE(i);
    const rt::PictureBox& tile = form.picPanel[i];
    EXPECT_EQ(PlaceOf(tile).left, PlaceOf(Cell::FromNumber(i)).left);
    EXPECT_EQ(PlaceOf(tile).top, PlaceOf(Cell::FromNumber(i)).top);
    EXPECT_EQ(tile.Width(), 1560);
    EXPECT_EQ(tile.Height(), 1560);
    EXPECT_TRUE(tile.Visible());
    EXPECT_EQ(tile.Font().size, 12);
    // Its own file's picture, at the file's own size.
    EXPECT_EQ(tile.GetPicture().Width(), (20 + i) * 15.0);
    EXPECT_EQ(tile.GetPicture().Image().pixel(0, 0), ColourOf(i));
  }
  EXPECT_EQ(form.Board, Board());

  EXPECT_EQ(form.ScaleWidth(), 6240);
  EXPECT_EQ(form.ScaleHeight(), 6240);
  // Centred on the screen: up to the frame the platform adds once the window shows.
  const double frame = form.Width() - form.ScaleWidth();
  EXPECT_LE(std::abs(form.Left() - (rt::ScreenWidth() - form.Width()) / 2), frame / 2 + 15);
  EXPECT_LE(std::abs(form.Top() - (rt::ScreenHeight() - form.Height()) / 2), frame / 2 + 15);
  // A fixed border with a minimize button and no maximize button.
  EXPECT_EQ(form.Window()->minimumSize(), form.Window()->maximumSize());
  EXPECT_TRUE(form.Window()->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(form.Window()->windowFlags() & Qt::WindowMaximizeButtonHint);
}

// Each tile is heard by its number, wherever it has slid to.
TEST_F(SlidoraTest, AScreenReaderHearsEachTileByItsNumber) {
  FormMain form;
  form.Show();
  EXPECT_EQ(rt::testing::SpokenNameFaults(form), QStringList());
  for (int i = 0; i < kTiles; ++i) {
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form.picPanel[i].Widget())->text(QAccessible::Name),
              QStringLiteral("タイル %1").arg(i + 1));
  }
}

TEST_F(SlidoraTest, PicturesShowFromTheTopLeftCornerWithoutStretchingOrGrowingTheTile) {
  QImage large(300, 300, QImage::Format_RGB32);
  large.fill(Qt::red);
  ASSERT_TRUE(large.save(Path("1.bmp"), "BMP"));
  FormMain form;
  form.Show();
  const QImage small = form.picPanel[1].Widget()->grab().toImage();
  const QImage big = form.picPanel[0].Widget()->grab().toImage();
  EXPECT_EQ(big.size(), QSize(104, 104));  // cut off at the tile's edges
  EXPECT_EQ(big.pixel(52, 52), qRgb(255, 0, 0));
  EXPECT_EQ(big.pixel(101, 101), qRgb(255, 0, 0));
  EXPECT_EQ(small.size(), QSize(104, 104));
  EXPECT_EQ(small.pixel(5, 5), ColourOf(1));  // 21 x 30 pixels in the top left part only
  EXPECT_NE(small.pixel(40, 5), ColourOf(1));
  EXPECT_NE(small.pixel(5, 40), ColourOf(1));
}

TEST_F(SlidoraTest, AnyMouseButtonSlidesATileBesideTheEmptyCell) {
  FormMain form;
  form.Show();
  struct Click {
    int fileNumber;
    Qt::MouseButton button;
    std::optional<Cell> movesTo;
  };
  // clang-format off
  const Click clicks[] = {
      {1, Qt::LeftButton, std::nullopt},    // the top left corner
      {11, Qt::LeftButton, std::nullopt},   // diagonal to the empty cell
      {14, Qt::RightButton, std::nullopt},  // two cells away
      {15, Qt::RightButton, Cell{3, 3}},
      {15, Qt::MiddleButton, Cell{3, 2}},   // and back
      {12, Qt::MiddleButton, Cell{3, 3}},
      {11, Qt::RightButton, Cell{2, 3}},
      {15, Qt::LeftButton, Cell{2, 2}},
      {15, Qt::LeftButton, Cell{3, 2}},
  };
  // clang-format on
  for (const Click& click : clicks) {
    SCOPED_TRACE(click.fileNumber);
    rt::PictureBox& tile = TileOf(form, click.fileNumber);
    const rt::Point before = PlaceOf(tile);
    QTest::mousePress(tile.Widget(), click.button, Qt::ShiftModifier, QPoint(90, 7));
    const rt::Point expected = click.movesTo ? PlaceOf(*click.movesTo) : before;
    EXPECT_EQ(tile.Left(), expected.left);
    EXPECT_EQ(tile.Top(), expected.top);
    EXPECT_EQ(tile.Width(), 1560);
    EXPECT_EQ(tile.Height(), 1560);
    QTest::mouseRelease(tile.Widget(), click.button, Qt::ShiftModifier, QPoint(90, 7));
  }
  // The board follows the tiles: 12 and 11 went down, 15 came back.
  EXPECT_EQ(form.Board.At({3, 3}), 11);  // the tile of 12.bmp
  EXPECT_EQ(form.Board.At({2, 3}), 10);  // the tile of 11.bmp
  EXPECT_EQ(form.Board.At({2, 2}), EmptyCell);
  EXPECT_TRUE(Boxes().History().empty());
}

TEST_F(SlidoraTest, PicturesThatWillNotLoadAreNamedInOneMessageAndTheWindowNeverShows) {
  const QString folderText = QDir::toNativeSeparators(QDir::currentPath());
  struct Case {
    const char* name;
    std::function<void()> spoil;
    QString lines;
  };
  auto write = [this](const QString& name, const QByteArray& bytes) {
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  };
  const Case cases[] = {
      {"one missing", [&] { QFile::remove(Path("1.bmp")); }, "見つからないファイル: 1.bmp"},
      {"missing, not pictures, empty",
       [&] {
         QFile::remove(Path("3.bmp"));
         QFile::remove(Path("15.bmp"));
         write("7.bmp", QByteArray("これは絵ではありません"));
         write("11.bmp", {});
         write("12.bmp", QByteArray("BM\x10\0\0\0", 6));  // a BMP cut short in its header
       },
       "見つからないファイル: 3.bmp、15.bmp\r\n絵として読み込めないファイル: 7.bmp、11.bmp、12.bmp"},
      {"none at all",
       [&] {
         for (int i = 0; i < kTiles; ++i) QFile::remove(Path(TileFileName(i)));
       },
       "見つからないファイル: 1.bmp、2.bmp、3.bmp、4.bmp、5.bmp、6.bmp、7.bmp、8.bmp、9.bmp、10.bmp、11.bmp、12.bmp、"
       "13.bmp、14.bmp、15.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Boxes().Clear();
    c.spoil();
    FormMain form;
    form.Show();
    ASSERT_EQ(Boxes().History().size(), 1u);
    const auto& box = Boxes().History()[0];
    EXPECT_EQ(box.prompt, QStringLiteral("パズルの絵を読み込めなかったので、終了します。\r\n\r\nフォルダー: ") +
                              folderText + QStringLiteral("\r\n") + c.lines +
                              QStringLiteral("\r\n\r\n1.bmp から 15.bmp までの 15 枚の絵（BMP、PNG または JPEG）を"
                                             "置いたフォルダーで起動してください。"));
    EXPECT_EQ(box.icon, rt::MsgIcon::Critical);
    EXPECT_FALSE(form.IsLoaded());
    EXPECT_FALSE(form.Window()->isVisible());
    EXPECT_EQ(rt::testing::EndCount(), 0);
    for (int i = 0; i < kTiles; ++i) ASSERT_TRUE(PictureOf(i).save(Path(TileFileName(i)), "BMP"));
  }
}

// The pictures shipped with the program, as `scripts/run Slidora` finds them when started in
// their folder.
TEST_F(SlidoraTest, TheSamplePicturesFillTheirTiles) {
  ASSERT_TRUE(QDir::setCurrent(QStringLiteral(SLIDORA_SAMPLE_PICTURES)));
  FormMain form;
  form.Show();
  EXPECT_TRUE(Boxes().History().empty());
  ASSERT_TRUE(form.IsLoaded());
  for (int i = 0; i < kTiles; ++i) {
    const QImage& image = form.picPanel[i].GetPicture().Image();
    EXPECT_EQ(image.size(), form.picPanel[i].Widget()->contentsRect().size()) << i;
    if (i > 0) {
      EXPECT_NE(image, form.picPanel[i - 1].GetPicture().Image()) << i;
    }
  }
}

}  // namespace
}  // namespace slidora
