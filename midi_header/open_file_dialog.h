// The open-file dialog behind one small interface: the desktop's own through Qt, or a script for
// tests.
#pragma once

#include <QString>

#include <deque>
#include <optional>
#include <vector>

namespace kestrode {

struct OpenFileRequest {
  QString title;
  QString filter;  // "description(*.ext)"; the pattern matches in any letter case
};

// A path chosen, or none: cancelled when errorCode is 0 and nothing is refused, else the dialog
// failed with that code, or a file was chosen that cannot be opened as the one the user saw.
struct OpenFileOutcome {
  std::optional<QString> path;
  int errorCode = 0;
  QString refused;  // why the file chosen is not opened, in Japanese; empty unless one was refused
};

// The dialog could not be shown at all (there is no screen to show it on).
inline constexpr int kDialogFailure = 0xFFFF;

// Why the path a dialog chose does not name the file the user saw, or nothing. The dialog shows
// names as text, and a name that is not UTF-8 shows with U+FFFD in it: its text then names a
// look-alike of that name (a\uFFFDb.mid beside a\xFFb.mid), or no file at all. A path is taken
// when every part of it that holds U+FFFD is the only name in its folder that reads so, and is
// written that way.
//   ChosenPathProblem("/music/a\uFFFDb.mid") == u"名前に UTF-8 として…" while /music holds a\xFFb.mid
QString ChosenPathProblem(const QString& path);

class OpenFileDialog {
 public:
  virtual ~OpenFileDialog() = default;
  // Shows the dialog and returns once it is closed. Only an existing file can be chosen.
  virtual OpenFileOutcome Run(const OpenFileRequest& request) = 0;
};

// The desktop's dialog through Qt, or Qt's own (in Japanese) where the desktop has none, owned by
// no window. It opens in the process's current folder, and choosing a file makes that file's
// folder the current one, so the next dialog starts where the user left off.
class QtOpenFileDialog : public OpenFileDialog {
 public:
  OpenFileOutcome Run(const OpenFileRequest& request) override;
};

// A script for tests: records every request and answers from a queue; with none queued it
// cancels.
class ScriptedOpenFileDialog : public OpenFileDialog {
 public:
  OpenFileOutcome Run(const OpenFileRequest& request) override;

  void QueuePick(const QString& path) { answers_.push_back({true, path, 0}); }
  void QueueCancel() { answers_.push_back({false, {}, 0}); }
  void QueueFailure(int errorCode) { answers_.push_back({false, {}, errorCode}); }
  void QueueRefusal(const QString& reason) { answers_.push_back({false, {}, 0, reason}); }

  const std::vector<OpenFileRequest>& History() const { return shown_; }
  int PendingAnswers() const { return static_cast<int>(answers_.size()); }

 private:
  std::vector<OpenFileRequest> shown_;
  struct Answer {
    bool picked;
    QString path;
    int errorCode;
    QString refused = {};
  };
  std::deque<Answer> answers_;
};

}  // namespace kestrode
