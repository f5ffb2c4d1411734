// Message box and input box behind one interface: the real boxes, or a script for tests.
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

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual MsgResult Message(const MessageRequest& request) = 0;
  // The text entered, or nothing when cancelled.
  virtual std::optional<QString> Input(const InputRequest& request) = 0;
};

// The boxes every program uses; they go to the installed Dialogs (the real ones by default).
//   if (MsgBox("続けますか？", MsgButtons::YesNo, MsgIcon::Question) == MsgResult::Yes) ...
MsgResult MsgBox(const QString& prompt, MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None,
                 const QString& title = {});
// The text entered, or an empty text when cancelled.
QString InputBox(const QString& prompt, const QString& title = {}, const QString& defaultText = {});

// Installs the dialogs to use (not owned); null restores the real ones.
void SetDialogs(Dialogs* dialogs);
Dialogs& CurrentDialogs();

// The title a box gets when it names none: the program's own name.
QString DefaultTitle();

// The text Ctrl+C puts on the clipboard from a message box: its title, text and buttons
// between rules of dashes, as on the desktop these programs come from.
QString MessageCopyText(const QString& title, const QString& prompt, const std::vector<QString>& buttons);

// A script for tests: records every box and answers from a queue. A message box with no answer
// queued gets its first button (OK or Yes); an input box with none gets its default text.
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

  void Queue(MsgResult result) { answers_.push_back({false, result, false, {}}); }
  // An input box's answer; nothing means Cancel.
  void QueueInput(const std::optional<QString>& text) {
    answers_.push_back({true, MsgResult::Ok, !text.has_value(), text.value_or(QString())});
  }
  // Runs while a box is open, before it is answered (to act as the user or a clock would then).
  void WhileShown(std::function<void(const Shown&)> action) { whileShown_ = std::move(action); }

  const std::vector<Shown>& History() const { return shown_; }
  int PendingAnswers() const { return static_cast<int>(answers_.size()); }
  void Clear() {
    shown_.clear();
    answers_.clear();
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
  std::function<void(const Shown&)> whileShown_;
};

}  // namespace rt
