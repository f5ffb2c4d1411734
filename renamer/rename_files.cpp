// The renaming of one drop over the safe rename of the runtime.
#include "renamer/rename_files.h"

#include "runtime/core/safe_file.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <map>

namespace nadelix {

namespace {

struct SplitPath {
  QString folder;  // without the trailing separator, except for the root
  QString name;
};

// A trailing separator, which some file managers add to folders, is not part of the name.
QString WithoutTrailingSeparator(QString path) {
  while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
  return path;
}

// "/a/b/c.txt" is the name "c.txt" in "/a/b".
SplitPath Split(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  if (slash < 0) return {QStringLiteral("."), path};
  return {slash == 0 ? QStringLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

QString Join(const QString& folder, const QString& name) {
  return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Tells why a name the rules made cannot be a name in its folder; the clearer texts come first,
// the system's own check (characters, length) last. The folder's longest name is asked for once
// per folder in a drop: asking for every file would cost a tenth of each rename.
class NameChecker {
 public:
  // Empty when the name can be used.
  QString Problem(const QString& folder, const QString& name) {
    if (name.isEmpty()) return QStringLiteral("新しい名前が空になります。");
    if (name == u"." || name == u"..") return QStringLiteral("「.」と「..」は名前にできません。");
    if (name.contains(u'/')) return QStringLiteral("名前に「/」は使えません。");
    if (name.contains(QChar(0))) return QStringLiteral("名前に NUL 文字は使えません。");
    auto it = folders_.find(folder);
    if (it == folders_.end()) it = folders_.emplace(folder, rt::FileNameChecker(folder)).first;
    const rt::FileStatus check = it->second.Check(name);
    return check ? QString() : check.Reason();
  }

 private:
  std::map<QString, rt::FileNameChecker> folders_;
};

// Where a path lies now: under the new name of a folder that an earlier path of the drop renamed.
QString CurrentPath(const QString& path, const QHash<QString, QString>& renamed) {
  if (renamed.isEmpty()) return path;
  for (qsizetype slash = path.lastIndexOf(u'/'); slash > 0; slash = path.lastIndexOf(u'/', slash - 1)) {
    const auto it = renamed.constFind(path.left(slash));
    if (it != renamed.cend()) return *it + path.mid(slash);
  }
  return path;
}

}  // namespace

std::vector<FileOutcome> RenameFiles(const QStringList& paths, const RenameSettings& settings,
                                     const std::function<void(qsizetype index)>& progress) {
  std::vector<FileOutcome> outcomes;
  outcomes.reserve(paths.size());
  QHash<QString, QString> renamed;  // a path as dropped to where it is now, for the paths that follow
  NameChecker names;
  QSet<QString> folders;  // looked through for what killed runs left there
  std::vector<FileOutcome> leftovers;
  for (qsizetype index = 0; index < paths.size(); ++index) {
    const QString& dropped = paths[index];
    if (progress) progress(index);
    const QString asDropped = WithoutTrailingSeparator(dropped);
    const QString path = CurrentPath(asDropped, renamed);
    const SplitPath split = Split(path);
    FileOutcome& outcome = outcomes.emplace_back(FileOutcome{.path = dropped});
    if (split.name.isEmpty()) {
      outcome.result = FileOutcome::Result::Failed;
      outcome.reason = QStringLiteral("この場所の名前は変更できません。");
      continue;
    }
    if (!folders.contains(split.folder)) {
      // A file that a killed rename on a drive that ignores case (FAT) left under a temporary
      // name goes back under its name first, or is listed where another file holds that name.
      folders.insert(split.folder);
      for (const rt::Leftover& left : rt::RecoverLeftovers(split.folder)) {
        const QString name = Split(left.path).name;
        FileOutcome found{
            .path = left.path,
            .newName = name.mid(1, name.lastIndexOf(u'.') - 1),
            .result = left.putBackAs.isEmpty() ? FileOutcome::Result::Failed : FileOutcome::Result::Renamed};
        if (left.putBackAs.isEmpty()) {
          found.reason = QStringLiteral(
                             "前回の名前の変更が途中で終わったファイルです。%1 にはほかのファイルがあるため、"
                             "このままにしました。")
                             .arg(found.newName);
        }
        leftovers.push_back(std::move(found));
      }
    }
    outcome.newName = NewName(split.name, settings);
    if (outcome.newName == split.name) continue;  // compared exactly: a change of case alone is a change
    if (const QString problem = names.Problem(split.folder, outcome.newName); !problem.isEmpty()) {
      outcome.result = FileOutcome::Result::Failed;
      outcome.reason = problem;
      continue;
    }
    const QString target = Join(split.folder, outcome.newName);
    if (const rt::FileStatus status = rt::RenameNoReplace(path, target); !status) {
      outcome.result = FileOutcome::Result::Failed;
      outcome.reason = status.Reason();
      continue;
    }
    outcome.result = FileOutcome::Result::Renamed;
    renamed.insert(asDropped, target);
  }
  for (FileOutcome& left : leftovers) outcomes.push_back(std::move(left));
  return outcomes;
}

QString FailureMessage(const std::vector<FileOutcome>& outcomes) {
  QStringList lines;
  qsizetype failures = 0;
  for (const FileOutcome& outcome : outcomes) {
    if (outcome.result != FileOutcome::Result::Failed) continue;
    if (++failures > kListedFailures) continue;
    const QString name = Split(WithoutTrailingSeparator(outcome.path)).name;
    const QString newName = outcome.newName.isEmpty() ? QStringLiteral("（空の名前）") : outcome.newName;
    lines << (name.isEmpty() ? outcome.path : name + QStringLiteral(" → ") + newName) + QStringLiteral("：") +
                 outcome.reason;
  }
  if (failures == 0) return {};
  if (failures > kListedFailures) {
    lines << QStringLiteral("ほか %1 件も変更できませんでした。").arg(failures - kListedFailures);
  }
  return QStringLiteral("次の %1 件は名前を変更できませんでした。\n\n").arg(failures) + lines.join(u'\n');
}

}  // namespace nadelix
