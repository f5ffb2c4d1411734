// The open-file dialog over QFileDialog, and the scripted one.
#include "open_file_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>

namespace kestrode {

OpenFileOutcome QtOpenFileDialog::Run(const OpenFileRequest& request) {
  if (!QGuiApplication::primaryScreen()) return {std::nullopt, kDialogFailure};
  QFileDialog dialog(nullptr, request.title, QDir::currentPath(), request.filter);
  // An open dialog already: setting AcceptOpen again would build its buttons and their icons anew
  // before the dialog shows.
  dialog.setFileMode(QFileDialog::ExistingFile);
  // Without QDir::CaseSensitive the filter matches song.MID as well as song.mid.
  dialog.setFilter(QDir::AllEntries | QDir::AllDirs | QDir::NoDotAndDotDot);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return {};
  const QString path = chosen.first();
  // A name that does not survive the trip to the system's bytes would open some other file.
  if (QFile::decodeName(QFile::encodeName(path)) != path) return {std::nullopt, kInvalidFileName};
  QDir::setCurrent(QFileInfo(path).absolutePath());
  return {path, 0};
}

OpenFileOutcome ScriptedOpenFileDialog::Run(const OpenFileRequest& request) {
  shown_.push_back(request);
  if (answers_.empty()) return {};
  const Answer answer = answers_.front();
  answers_.pop_front();
  if (answer.picked) return {answer.path, 0};
  return {std::nullopt, answer.errorCode};
}

}  // namespace kestrode
