// The renaming of one drop: every dropped file or folder gets its new name within its own folder,
// never replacing anything, and each one's outcome comes back for the window to report.
#pragma once

#include "renamer/rename_rules.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace nadelix {

struct FileOutcome {
  enum class Result { Renamed, Unchanged, Failed };
  QString path;     // as dropped
  QString newName;  // what the rules made of its name
  Result result = Result::Unchanged;
  QString reason;  // why it was not renamed, in Japanese; empty unless Failed
};

// Renames the dropped paths in list order, each within its own folder, and never replaces an
// existing file: not one that was there before, not one that an earlier path of the same drop was
// just renamed to, not one that another program creates meanwhile. A path whose name the rules
// leave as it is stays untouched. A failing path does not stop the others. Folders are renamed
// like files; a later path inside a folder renamed earlier in the drop is found under its new
// name. A change of letter case alone is a rename too, also on a file system blind to case.
//   RenameFiles({"/p/IMG_1.JPG", "/q/IMG_2.JPG"}, {.cutFirst = true, .cutFirstCount = 4})
//       renames them to /p/1.JPG and /q/2.JPG
// Each folder of the drop is first looked through for what killed renames left there (on a drive
// that ignores case, see rt::RecoverLeftovers): a file put back under its name comes after the
// dropped paths' outcomes as Renamed, one whose name another file holds as Failed (its path is
// where it is, its newName the name it had).
// `progress`, where given, hears of each path's index before anything is done with it; it only
// listens, and the renaming is the same without it.
std::vector<FileOutcome> RenameFiles(const QStringList& paths, const RenameSettings& settings,
                                     const std::function<void(qsizetype index)>& progress = {});

// The text of the box that lists the paths that were not renamed and why, one to a line (at most
// kListedFailures of them, then their number); empty when every path was done.
inline constexpr int kListedFailures = 40;
QString FailureMessage(const std::vector<FileOutcome>& outcomes);

}  // namespace nadelix
