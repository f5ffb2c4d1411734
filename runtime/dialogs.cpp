// The real message and input boxes over QMessageBox and QInputDialog, and the scripted ones.
#include "dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace rt {

namespace {

// CR LF pairs go first: replacing lone CRs first would turn each pair into two line breaks.
// "a\r\nb\rc" becomes "a\nb\nc".
QString WithoutCarriageReturns(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  return text;
}

// The real and the scripted boxes both go through this, so a recorded title matches the one a real
// box would show.
QString TitleOr(const QString& title) { return title.isEmpty() ? DefaultTitle() : title; }

// A message box that, as on the desktop these programs come from, copies its title, text and
// buttons to the clipboard on Ctrl+C.
class CopyingMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  // Only the copy shortcut is handled here; other keys must reach the base class, which does its
  // own key handling such as Esc.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::Copy)) {
      std::vector<QString> names;
      // The & marks a button's shortcut letter and is not part of what the user sees. text()
      // returns a copy, so the button keeps its own.
      for (QAbstractButton* button : buttons()) names.push_back(button->text().remove(u'&'));
      QGuiApplication::clipboard()->setText(MessageCopyText(windowTitle(), text(), names));
      event->accept();
      return;
    }
    QMessageBox::keyPressEvent(event);
  }
};

class QtDialogs : public Dialogs {
 public:
  MsgResult Message(const MessageRequest& request) override {
    CopyingMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(TitleOr(request.title));
    // With Qt's default of guessing the format, a prompt that looks like HTML would be rendered as
    // markup instead of shown literally.
    box.setTextFormat(Qt::PlainText);
    box.setText(WithoutCarriageReturns(request.prompt));
    switch (request.icon) {
      case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
      case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
      case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
      case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
      case MsgIcon::None: break;
    }
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton first = QMessageBox::Ok;
    // NoButton means that no escape button is set below; only YesNo leaves it so.
    QMessageBox::StandardButton escape = QMessageBox::NoButton;
    switch (request.buttons) {
      case MsgButtons::Ok:
        buttons = QMessageBox::Ok;
        escape = QMessageBox::Ok;
        break;
      case MsgButtons::OkCancel:
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
      case MsgButtons::YesNo:
        buttons = QMessageBox::Yes | QMessageBox::No;
        first = QMessageBox::Yes;
        break;
      case MsgButtons::YesNoCancel:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        first = QMessageBox::Yes;
        escape = QMessageBox::Cancel;
        break;
      case MsgButtons::RetryCancel:
        buttons = QMessageBox::Retry | QMessageBox::Cancel;
        first = QMessageBox::Retry;
        escape = QMessageBox::Cancel;
        break;
    }
    box.setStandardButtons(buttons);
    box.setDefaultButton(first);
    // Esc chooses Cancel where the box has one (for a Yes/No box Qt lets it choose No).
    if (escape != QMessageBox::NoButton) box.setEscapeButton(escape);
    switch (box.exec()) {
      case QMessageBox::Ok: return MsgResult::Ok;
      case QMessageBox::Cancel: return MsgResult::Cancel;
      case QMessageBox::Yes: return MsgResult::Yes;
      case QMessageBox::No: return MsgResult::No;
      case QMessageBox::Retry: return MsgResult::Retry;
      // Any other result counts as OK for a box with only that button and as Cancel for the rest,
      // so even a YesNo request can return Cancel.
      default: return request.buttons == MsgButtons::Ok ? MsgResult::Ok : MsgResult::Cancel;  // closed
    }
  }

  // Accepting an empty field returns an empty string, which is distinct from the nullopt of a
  // cancelled box.
  std::optional<QString> Input(const InputRequest& request) override {
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(TitleOr(request.title));
    dialog.setLabelText(WithoutCarriageReturns(request.prompt));
    dialog.setTextValue(request.defaultText);
    dialog.setInputMode(QInputDialog::TextInput);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
  }
};

QtDialogs& RealDialogs() {
  static QtDialogs dialogs;
  return dialogs;
}

// CurrentDialogs dereferences this on each call, so an installed object must stay alive until it
// is replaced or reset to null.
Dialogs* installed = nullptr;

}  // namespace

QString DefaultTitle() { return QCoreApplication::applicationName(); }

// Three spaces follow each button name, the last included: OK and Cancel give "OK   Cancel   ".
QString MessageCopyText(const QString& title, const QString& prompt, const std::vector<QString>& buttons) {
  const QString rule = QStringLiteral("---------------------------\n");
  QString names;
  for (const QString& b : buttons) names += b + QStringLiteral("   ");
  return rule + title + u'\n' + rule + WithoutCarriageReturns(prompt) + u'\n' + rule + names + u'\n' + rule;
}

void SetDialogs(Dialogs* dialogs) { installed = dialogs; }
Dialogs& CurrentDialogs() { return installed ? *installed : RealDialogs(); }

MsgResult MsgBox(const QString& prompt, MsgButtons buttons, MsgIcon icon, const QString& title) {
  return CurrentDialogs().Message({prompt, buttons, icon, title});
}

// Cancelling and accepting an empty text look the same here; a caller that must tell them apart
// can use CurrentDialogs().Input.
QString InputBox(const QString& prompt, const QString& title, const QString& defaultText) {
  return CurrentDialogs().Input({prompt, title, defaultText}).value_or(QString());
}

// The box is recorded first, then the action runs, and only then is the queue read, so the action
// can still queue the answer to this very box.
MsgResult ScriptedDialogs::Message(const MessageRequest& request) {
  Shown shown{false, request.prompt, TitleOr(request.title), request.buttons, request.icon, {}};
  shown_.push_back(shown);
  // The action gets the local copy, not the element in shown_, which could move if the action
  // opens another box and the vector grows.
  if (whileShown_) whileShown_(shown);
  const bool yesFirst = request.buttons == MsgButtons::YesNo || request.buttons == MsgButtons::YesNoCancel;
  MsgResult result = yesFirst                                     ? MsgResult::Yes
                     : request.buttons == MsgButtons::RetryCancel ? MsgResult::Retry
                                                                  : MsgResult::Ok;
  // An input answer at the front is left in place and the default result stands. With an input
  // answer and then No queued, a message box takes neither.
  if (!answers_.empty() && !answers_.front().isInput) {
    result = answers_.front().result;
    answers_.pop_front();
  }
  return result;
}

std::optional<QString> ScriptedDialogs::Input(const InputRequest& request) {
  Shown shown{true, request.prompt, TitleOr(request.title), MsgButtons::OkCancel, MsgIcon::None, request.defaultText};
  shown_.push_back(shown);
  if (whileShown_) whileShown_(shown);
  if (!answers_.empty() && answers_.front().isInput) {
    // Copied before pop_front, which destroys the queued element.
    const Answer answer = answers_.front();
    answers_.pop_front();
    if (answer.cancelled) return std::nullopt;
    return answer.text;
  }
  return request.defaultText;
}

}  // namespace rt
