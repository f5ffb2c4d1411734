// The open-file dialog over QFileDialog, and the scripted one.
#include "open_file_dialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QIdentityProxyModel>
#include <QListView>
#include <QLocale>
#include <QStringList>
#include <QStyle>
#include <QTranslator>

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace kestrode {

namespace {

const QLocale kJapanese(QLocale::Japanese, QLocale::Japan);

// The words of the dialog that Qt's Japanese translation lacks: the type of a folder or a drive.
// It is asked from the thread that reads folders too, so it keeps no state.
class MissingWords : public QTranslator {
 public:
  QString translate(const char* context, const char* source, const char*, int) const override {
    if (std::strcmp(context, "QAbstractFileIconProvider") != 0) return {};
    if (std::strcmp(source, "Folder") == 0 || std::strcmp(source, "File Folder") == 0) {
      return QStringLiteral("フォルダ");  // as the dialog's own 新しいフォルダ writes it
    }
    if (std::strcmp(source, "Drive") == 0) return QStringLiteral("ドライブ");
    return {};
  }
  bool isEmpty() const override { return false; }
};

// The dialog's sizes and dates as a Japanese desktop writes them ("14 バイト", "2026/12/20
// 15:52"): QFileSystemModel writes them in the session's locale, whatever the program speaks.
class JapaneseNumbers : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid()) return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    switch (index.column()) {
      case kSizeColumn:
        if (files->isDir(source)) return QIdentityProxyModel::data(index, role);
        return kJapanese.formattedDataSize(files->size(source));
      case kDateColumn: return kJapanese.toString(files->lastModified(source), QLocale::ShortFormat);
      default: return QIdentityProxyModel::data(index, role);
    }
  }

 private:
  static constexpr int kSizeColumn = 1, kDateColumn = 3;  // QFileSystemModel's columns
};

// Widens the sidebar (the places on the left) so that each of its entries shows whole.
void FitSidebar(QFileDialog& dialog) {
  auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
  if (!sidebar || !sidebar->model()) return;
  sidebar->ensurePolished();
  int widest = 0;
  for (int row = 0; row < sidebar->model()->rowCount(); ++row) {
    widest = std::max(widest, sidebar->sizeHintForIndex(sidebar->model()->index(row, 0)).width());
  }
  // The frame on both sides, and room for a scroll bar should the places outgrow the height.
  const int scrollBar = sidebar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, sidebar);
  sidebar->setMinimumWidth(widest + 2 * sidebar->frameWidth() + scrollBar);
}

}  // namespace

OpenFileOutcome QtOpenFileDialog::Run(const OpenFileRequest& request) {
  if (!QGuiApplication::primaryScreen()) return {std::nullopt, kDialogFailure};
  static MissingWords missingWords;
  static const bool installed = QCoreApplication::installTranslator(&missingWords);
  Q_UNUSED(installed);
  QFileDialog dialog(nullptr, request.title, QDir::currentPath(), request.filter);
  // An open dialog already: setting AcceptOpen again would build its buttons and their icons anew
  // before the dialog shows.
  dialog.setFileMode(QFileDialog::ExistingFile);
  // Without QDir::CaseSensitive the filter matches song.MID as well as song.mid.
  dialog.setFilter(QDir::AllEntries | QDir::AllDirs | QDir::NoDotAndDotDot);
  // Qt's own dialog, where the desktop offers none of its own, speaks Japanese in every word.
  if (dialog.findChild<QFileSystemModel*>()) {
    dialog.setProxyModel(new JapaneseNumbers(&dialog));
    FitSidebar(dialog);
  }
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
