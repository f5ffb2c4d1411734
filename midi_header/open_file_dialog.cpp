// The open-file dialog over QFileDialog, and the scripted one.
#include "open_file_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>

#include <dirent.h>

#include <vector>

namespace kestrode {

OpenFileOutcome QtOpenFileDialog::Run(const OpenFileRequest& request) {
  if (!QGuiApplication::primaryScreen()) return {std::nullopt, kDialogFailure};
  QFileDialog dialog(nullptr, request.title, QDir::currentPath(), request.filter);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // Without QDir::CaseSensitive the filter matches song.MID as well as song.mid.
  dialog.setFilter(QDir::AllEntries | QDir::AllDirs | QDir::NoDotAndDotDot);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return {};
  const QString path = chosen.first();
  if (const QString problem = ChosenPathProblem(path); !problem.isEmpty()) return {std::nullopt, 0, problem};
  QDir::setCurrent(QFileInfo(path).absolutePath());
  return {path, 0};
}

namespace {

// The names in a folder (given as its bytes) whose text reads as `name`.
std::vector<QByteArray> NamesReading(const QByteArray& folder, const QString& name) {
  std::vector<QByteArray> found;
  DIR* dir = ::opendir(folder.isEmpty() ? "/" : folder.constData());
  if (!dir) return found;
  while (const dirent* entry = ::readdir(dir)) {
    const QByteArray bytes(entry->d_name);
    if (QFile::decodeName(bytes) == name) found.push_back(bytes);
  }
  ::closedir(dir);
  return found;
}

}  // namespace

QString ChosenPathProblem(const QString& path) {
  if (!path.contains(QChar(QChar::ReplacementCharacter))) return {};  // no other bytes read as this text
  QByteArray folder;
  for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
    const QByteArray bytes = QFile::encodeName(part);
    if (part.contains(QChar(QChar::ReplacementCharacter)) &&
        NamesReading(folder, part) != std::vector<QByteArray>{bytes}) {
      return QStringLiteral("名前に UTF-8 として読めないバイトが含まれています。よく似た名前の別のファイルと取り違えない"
                            "よう、このファイルは開きません。");
    }
    folder += '/' + bytes;
  }
  return {};
}

OpenFileOutcome ScriptedOpenFileDialog::Run(const OpenFileRequest& request) {
  shown_.push_back(request);
  if (answers_.empty()) return {};
  const Answer answer = answers_.front();
  answers_.pop_front();
  if (answer.picked) return {answer.path, 0};
  return {std::nullopt, answer.errorCode, answer.refused};
}

}  // namespace kestrode
