// Tamuzel's automatic mode with a real Japanese input method: typed romaji become kana in the
// input method's preedit, and nothing is translated until the kana are committed. Run by
// tamuzel_input_method_end_to_end_test.sh, which gives it fcitx5 with Anthy on a private D-Bus
// under scripts/with-xvfb.
#include "kana_convert/kana_tables.h"
#include "kana_convert/tamuzel/form_main.h"
#include "kana_convert/translate.h"
#include "runtime/forms/application.h"
#include "runtime/forms/dialogs.h"
#include "runtime/testing/testing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <functional>

namespace tamuzel {
namespace {

using rt::testing::RunTool;
using rt::testing::Wait;

// What the input method is composing in a pane: Qt keeps it beside the text, in the layout of the
// cursor's line.
QString Preedit(rt::TextBox* box) {
  const auto* pane = static_cast<QPlainTextEdit*>(box->Widget());
  const QTextBlock block = pane->textCursor().block();
  return block.layout() ? block.layout()->preeditAreaText() : QString();
}

// Waits up to 20 seconds, handling events, until `done` holds.
bool WaitFor(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > 20000) return false;
    Wait(50);
  }
  return true;
}

TEST(TamuzelInputMethod, NothingIsTranslatedWhileComposingAndTheCommittedKanaAre) {
  if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X server (scripts/with-xvfb)";
  if (qEnvironmentVariable("QT_IM_MODULE").isEmpty()) GTEST_SKIP() << "no input method (run it through its script)";
  // Without Qt's plugin for fcitx5 (fcitx5-frontend-qt6) the romaji would stay romaji: a fault of
  // the installation, which the test reports instead of skipping.
  const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                         QStringLiteral("/platforminputcontexts/libfcitx5platforminputcontextplugin.so");
  EXPECT_TRUE(QFileInfo::exists(plugin)) << plugin.toStdString() << " is missing (scripts/deps run)";

  FormMain form;
  form.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Window(), 20000));
  RunTool("xdotool", {"windowfocus", "--sync", QString::number(form.Window()->winId())});
  ASSERT_TRUE(WaitFor([&] { return form.txtJapanese->Widget()->hasFocus(); })) << "the left pane never had the focus";
  form.mnuTransAuto->Click();
  ASSERT_TRUE(form.mnuTransAuto->Checked());

  // The input method is switched on for the focused pane, as the user's Ctrl+Space would.
  ASSERT_TRUE(WaitFor([] {
    RunTool("fcitx5-remote", {"-o"});
    return RunTool("fcitx5-remote", {}).trimmed() == u"2";
  })) << "fcitx5 did not switch on";
  ASSERT_TRUE(WaitFor([] { return RunTool("fcitx5-remote", {"-n"}).trimmed() == u"anthy"; }))
      << "the input method is not Anthy but " << RunTool("fcitx5-remote", {"-n"}).toStdString();

  RunTool("xdotool", {"type", "--delay", "80", "kana"});
  ASSERT_TRUE(WaitFor([&] { return Preedit(form.txtJapanese) == u"かな"; }))
      << "composing gave [" << Preedit(form.txtJapanese).toStdString() << "]";
  EXPECT_EQ(form.txtJapanese->Text(), QString());
  EXPECT_EQ(form.txtTamuzel->Text(), QString());

  RunTool("xdotool", {"key", "Return"});  // commits the kana as they are
  ASSERT_TRUE(WaitFor([&] { return form.txtJapanese->Text() == u"かな"; }))
      << "committing gave [" << form.txtJapanese->Text().toStdString() << "]";
  EXPECT_EQ(Preedit(form.txtJapanese), QString());
  EXPECT_EQ(form.txtTamuzel->Text(), kana::TranslateByTable(u"かな", kana::PlainKanaTable, kana::TamuzelTable));
  EXPECT_EQ(form.txtTamuzel->Text(), QStringLiteral("ヌル"));
  EXPECT_TRUE(form.mnuTransAuto->Checked());
}

}  // namespace
}  // namespace tamuzel

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Tamuzel"));
  rt::InstallJapaneseFonts();
  return RUN_ALL_TESTS();
}
