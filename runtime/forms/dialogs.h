// Message box, input box and open-file dialog behind one interface: the real ones, or a script for
// tests.
#pragma once

#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace rt {

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgResult { Ok = 1, Cancel = 2, Retry = 4, Yes = 6, No = 7 };

struct MessageRequest {
  QString prompt;  // line breaks may be CR LF
  MsgButtons buttons = MsgButtons::Ok;
  MsgIcon icon = MsgIcon::None;
  QString title;  // the program's own name when empty
};

struct InputRequest {
  QString prompt;
  QString title;  // the program's own name when empty
  QString defaultText;
};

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

// The error code of an open-file dialog that could not be shown at all (there is no screen).
inline constexpr int kDialogFailure = 0xFFFF;

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual MsgResult Message(const MessageRequest& request) = 0;
  // The text entered, or nothing when cancelled.
  virtual std::optional<QString> Input(const InputRequest& request) = 0;
  // Shows the open-file dialog and returns once it is closed. Only an existing file can be chosen.
  virtual OpenFileOutcome OpenFile(const OpenFileRequest& request) = 0;
};

// The boxes every program uses; they go to the installed Dialogs (the real ones by default).
// Esc and the window manager's close choose Cancel where a box has it, and OK in a box with OK
// alone; a Yes/No box has no close button and ignores both, so the user must choose.
//   if (MsgBox("続けますか？", MsgButtons::YesNo, MsgIcon::Question) == MsgResult::Yes) ...
MsgResult MsgBox(const QString& prompt, MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None,
                 const QString& title = {});
// The text entered, or an empty text when cancelled.
QString InputBox(const QString& prompt, const QString& title = {}, const QString& defaultText = {});
// The open-file dialog. The real one is the desktop's own through Qt, or Qt's own (in Japanese)
// where the desktop has none, owned by no window. It opens in the process's current folder, and
// choosing a file makes that file's folder the current one, so the next dialog starts where the
// user left off.
//   const OpenFileOutcome chosen = ShowOpenFile({.title = "ファイルを開く", .filter = "MIDI ファイル(*.mid)"});
OpenFileOutcome ShowOpenFile(const OpenFileRequest& request);

// Installs the dialogs to use (not owned); null restores the real ones.
void SetDialogs(Dialogs* dialogs);
Dialogs& CurrentDialogs();

// The title a box gets when it names none: the program's own name.
QString DefaultTitle();

// Why the path an open-file dialog chose does not name the file the user saw, or nothing. The
// dialog shows names as text, and a name that is not UTF-8 shows with U+FFFD in it: its text then
// names a look-alike of that name (a\uFFFDb.mid beside a\xFFb.mid), or no file at all. A path is
// taken when every part of it that holds U+FFFD is the only name in its folder that reads so, and
// is written that way.
//   ChosenPathProblem("/music/a\uFFFDb.mid") == u"名前に UTF-8 として…" while /music holds a\xFFb.mid
QString ChosenPathProblem(const QString& path);

// The text Ctrl+C puts on the clipboard from a message box: its title, text and buttons
// between rules of dashes, as on the desktop these programs come from.
QString MessageCopyText(const QString& title, const QString& prompt, const std::vector<QString>& buttons);

// A script for tests: records every box and dialog and answers from a queue. A message box with no
// answer queued gets its first button (OK or Yes), an input box with none its default text, and
// an open-file dialog with none is cancelled.
class ScriptedDialogs : public Dialogs {
 public:
  struct Shown {
    bool isInput = false;
    QString prompt;
    QString title;  // as the user saw it, the default filled in
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
    QString defaultText;
  };

  MsgResult Message(const MessageRequest& request) override;
  std::optional<QString> Input(const InputRequest& request) override;
  OpenFileOutcome OpenFile(const OpenFileRequest& request) override;

  void Queue(MsgResult result) { answers_.push_back({false, result, false, {}}); }
  // An input box's answer; nothing means Cancel.
  void QueueInput(const std::optional<QString>& text) {
    answers_.push_back({true, MsgResult::Ok, !text.has_value(), text.value_or(QString())});
  }
  // The next open-file dialog's outcome: {.path = p} chooses p, {} cancels, {.errorCode = c} fails
  // with c, {.refused = why} refuses the file chosen.
  void QueueOpenFile(const OpenFileOutcome& outcome) { openFileAnswers_.push_back(outcome); }
  // Runs while a box is open, before it is answered (to act as the user or a clock would then).
  void WhileShown(std::function<void(const Shown&)> action) { whileShown_ = std::move(action); }

  // The message and input boxes shown, in order.
  const std::vector<Shown>& History() const { return shown_; }
  // The open-file dialogs shown, in order.
  const std::vector<OpenFileRequest>& OpenFileHistory() const { return openFileShown_; }
  // The answers of every kind still queued.
  int PendingAnswers() const { return static_cast<int>(answers_.size() + openFileAnswers_.size()); }
  void Clear() {
    shown_.clear();
    answers_.clear();
    openFileShown_.clear();
    openFileAnswers_.clear();
    whileShown_ = nullptr;
  }

 private:
  std::vector<Shown> shown_;
  struct Answer {
    bool isInput;
    MsgResult result;
    bool cancelled;
    QString text;
  };
  std::deque<Answer> answers_;
  std::vector<OpenFileRequest> openFileShown_;
  std::deque<OpenFileOutcome> openFileAnswers_;
  std::function<void(const Shown&)> whileShown_;
};

}  // namespace rt
