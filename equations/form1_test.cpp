// Pelvaro's entry window driven headless: its design, the grid of boxes and labels for two to
// ten unknowns, and the hand-over of every box when it closes.
#include "equations/form1.h"

#include "runtime/testing/testing.h"

#include <QAccessible>
#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>

#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "runtime/testing/test_printing.h"

namespace pelvaro {
namespace {

class PelvaroForm1Test : public ::testing::Test {
 protected:
  void SetUp() override { rt::testing::Boxes().Clear(); }
  void Start(int n) {
    count = static_cast<std::uint8_t>(n);
    coefficients = AugmentedMatrix(n);
  }
  std::uint8_t count = 0;
  AugmentedMatrix coefficients;
};

TEST_F(PelvaroForm1Test, OpensAsDesigned) {
  Start(2);
  Form1 form(count, coefficients);
  ASSERT_TRUE(rt::testing::ShowActive(form));
  EXPECT_EQ(form.Name(), QStringLiteral("Form1"));
  EXPECT_EQ(form.Window()->windowTitle(), QStringLiteral("連立方程式"));
  EXPECT_EQ(form.ScaleWidth(), 6630);
  EXPECT_EQ(form.ScaleHeight(), 1215);
  EXPECT_EQ(form.Left(), 1320);
  EXPECT_EQ(form.Top(), 1530);
  EXPECT_TRUE(form.Window()->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(form.Window()->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(form.Window()->menuWidget(), nullptr);
  const rt::TextBox& box = form.Text1[0];
  EXPECT_EQ(box.Text(), QStringLiteral("1"));
  EXPECT_EQ((std::array{box.Left(), box.Top(), box.Width(), box.Height()}), (std::array{120.0, 120.0, 495.0, 360.0}));
  const rt::Label& label = form.Label1[0];
  EXPECT_EQ(label.Caption(), QStringLiteral("a+"));
  // 255 twips wide by design; the window widens every label by the 120 twips before the next box.
  EXPECT_EQ((std::array{label.Left(), label.Top(), label.Width(), label.Height()}),
            (std::array{720.0, 240.0, 375.0, 255.0}));
  for (const rt::Control* c : {static_cast<const rt::Control*>(&box), static_cast<const rt::Control*>(&label)}) {
    EXPECT_EQ(c->Font().name, QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(c->Font().size, 12);
  }
  EXPECT_TRUE(box.HasFocus());
}

// With ten unknowns: 110 boxes and 100 labels, each row reading box a+ box b+ ... box j= box.
TEST_F(PelvaroForm1Test, LaysOutOneRowOfBoxesAndLabelsForEachEquation) {
  for (int n : {2, 3, 10}) {
    SCOPED_TRACE(n);
    Start(n);
    Form1 form(count, coefficients);
    form.Show();
    const int w = n + 1;
    EXPECT_EQ(form.Text1.Count(), w * n);
    EXPECT_EQ(form.Label1.Count(), n * n);
    for (int t = 0; t < w * n; ++t) {
      const int r = t / w;
      const int c = t % w;
      const rt::TextBox& box = form.Text1[t];
      EXPECT_TRUE(box.Visible());
      EXPECT_EQ(box.Text(), QStringLiteral("1"));
      EXPECT_EQ(box.Left(), 990 * c + 120) << t;
      EXPECT_EQ(box.Top(), 480 * r + 120) << t;
      EXPECT_EQ(box.Width(), 495);
      if (c == n) {
        EXPECT_FALSE(form.Label1.Exists(t)) << t;
        continue;
      }
      const rt::Label& label = form.Label1[t];
      EXPECT_TRUE(label.Visible());
      EXPECT_EQ(label.Caption(), QString(QChar(u'a' + c)) + (c == n - 1 ? "=" : "+")) << t;
      if (t == 0) continue;  // the design element keeps its place, 15 twips further left
      EXPECT_EQ(label.Left(), 990 * c + 735) << t;
      EXPECT_EQ(label.Top(), 480 * r + 240) << t;
    }
    // The window keeps its design size, and Tab walks the boxes row by row.
    EXPECT_EQ(form.ScaleWidth(), 6630);
    EXPECT_EQ(form.ScaleHeight(), 1215);
    const std::vector<rt::Control*> order = form.TabOrder();
    ASSERT_EQ(static_cast<int>(order.size()), w * n);
    for (int t = 0; t < w * n; ++t) EXPECT_EQ(order[t], &form.Text1[t]);
  }
}

// Every caption reads whole in the font its label draws it in ("b+" with the right arm of its
// "+"), for every caption a row can have: its advance and the right edge of its ink lie inside
// the label, and the label ends before the next box begins.
TEST_F(PelvaroForm1Test, EveryLabelReadsWhole) {
  QStringList cut, crowded;
  for (int n = kMinUnknowns; n <= kMaxUnknowns; ++n) {
    Start(n);
    Form1 form(count, coefficients);
    form.Show();
    const int w = n + 1;
    for (int t = 0; t < w * n; ++t) {
      if (t % w == n) continue;  // the constant's box has no label
      const auto* label = static_cast<const QLabel*>(form.Label1[t].Widget());
      const QString caption = form.Label1[t].Caption();
      const QFontMetricsF metrics(label->font(), label);
      const double room = label->contentsRect().width();
      const QString where = QStringLiteral("%1 (%2 unknowns, label %3, %4 px wide in %5: advance %6, ink to %7)")
                                .arg(caption)
                                .arg(n)
                                .arg(t)
                                .arg(room)
                                .arg(QFontInfo(label->font()).family())
                                .arg(metrics.horizontalAdvance(caption))
                                .arg(metrics.boundingRect(caption).right());
      if (metrics.horizontalAdvance(caption) > room || metrics.boundingRect(caption).right() > room) cut << where;
      if (label->geometry().right() >= form.Text1[t + 1].Widget()->geometry().left()) crowded << where;
    }
  }
  EXPECT_EQ(cut, QStringList());
  EXPECT_EQ(crowded, QStringList());
}

// Closing hands every box to the matrix, box w * r + c to row r + 1 and column c + 1; nothing
// else of the matrix is written.
// Every box is heard as the number it holds: the label after it reads only "a+".
TEST_F(PelvaroForm1Test, AScreenReaderHearsWhichNumberEachBoxHolds) {
  Start(2);
  Form1 form(count, coefficients);
  form.Show();
  EXPECT_EQ(rt::testing::SpokenNameFaults(form), QStringList());
  auto spoken = [&](int t) {
    return QAccessible::queryAccessibleInterface(form.Text1[t].Widget())->text(QAccessible::Name);
  };
  EXPECT_EQ(spoken(0), "1 行目の a の係数");
  EXPECT_EQ(spoken(1), "1 行目の b の係数");
  EXPECT_EQ(spoken(2), "1 行目の定数項");
  EXPECT_EQ(spoken(4), "2 行目の b の係数");
}

TEST_F(PelvaroForm1Test, ClosingHandsEveryBoxOver) {
  Start(3);
  Form1 form(count, coefficients);
  form.Show();
  // clang-format off
  const QString texts[] = {
      "2",   "-1.5", "3abc", "7",
      "",    "x",    "１０", " 4",
      "1e3", "0.25", "-0",   "1e400",
  };
  const double values[] = {
      2,    -1.5, 3, 7,
      0,    0,    10, 4,
      1000, 0.25, 0, NAN,
  };
  // clang-format on
  for (int t = 0; t < 12; ++t) {
    auto* line = static_cast<QLineEdit*>(form.Text1[t].Widget());
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    rt::testing::Type(line, texts[t]);
    ASSERT_EQ(form.Text1[t].Text(), texts[t]);
  }
  form.Window()->close();  // as the close button does
  EXPECT_FALSE(form.IsLoaded());
  const AugmentedMatrix& m = coefficients;
  for (int t = 0; t < 12; ++t) {
    const double got = m(t / 4 + 1, t % 4 + 1);
    if (std::isnan(values[t])) {
      EXPECT_TRUE(std::isnan(got)) << t;
    } else {
      EXPECT_EQ(got, values[t]) << t;
    }
  }
  for (int k = 0; k <= 4; ++k) EXPECT_EQ(m(0, k), 0);
  for (int k = 0; k <= 3; ++k) EXPECT_EQ(m(k, 0), 0);
  EXPECT_TRUE(rt::testing::Boxes().History().empty());  // no error box for the number too large
}

}  // namespace
}  // namespace pelvaro
