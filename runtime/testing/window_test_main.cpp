// The main of every headless window test: an offscreen application set up as the programs'
// own, with scripted boxes and an End that only counts.
#include "runtime/testing/testing.h"

#include "runtime/forms/application.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rt::testing {

ScriptedDialogs& Boxes() {
  static ScriptedDialogs boxes;
  return boxes;
}

int& EndCount() {
  static int count = 0;
  return count;
}

}  // namespace rt::testing

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // A runtime folder of the test's own (QTemporaryDir makes it 0700, as Qt wants it): never the
  // user's session folder, and never a shared /tmp/runtime-USER on a machine without one.
  QTemporaryDir runtimeDir;
  if (runtimeDir.isValid()) qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("RuntimeTest"));
  QApplication::setQuitOnLastWindowClosed(false);
  rt::InstallJapaneseFonts();
  rt::InstallQtTranslation();
  rt::SetDialogs(&rt::testing::Boxes());
  rt::SetEndAction([] { ++rt::testing::EndCount(); });
  return RUN_ALL_TESTS();
}
