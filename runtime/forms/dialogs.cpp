// The real message box, input box and open-file dialog over QMessageBox, QInputDialog and
// QFileDialog, and the scripted ones.
#include "runtime/forms/dialogs.h"

#include "runtime/platform/platform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QKeyEvent>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QTranslator>
#include <QTreeView>

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace rt {

namespace {

QString WithoutCarriageReturns(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  return text;
}

QString TitleOr(const QString& title) { return title.isEmpty() ? DefaultTitle() : title; }

// A message box that, as on the desktop these programs come from, copies its title, text and
// buttons to the clipboard on Ctrl+C. One that must be answered (Yes or No, with no Cancel to
// fall back on) has no close button and ignores Esc and the window manager's close.
class CopyingMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

  void MustBeAnswered() {
    mustBeAnswered_ = true;
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::Copy)) {
      std::vector<QString> names;
      for (QAbstractButton* button : buttons()) names.push_back(button->text().remove(u'&'));
      QGuiApplication::clipboard()->setText(MessageCopyText(windowTitle(), text(), names));
      event->accept();
      return;
    }
    if (mustBeAnswered_ && event->matches(QKeySequence::Cancel)) {
      event->accept();
      return;
    }
    QMessageBox::keyPressEvent(event);
  }

  // A button's click ends the box without a close; any close before one is the user's or the
  // window manager's.
  void closeEvent(QCloseEvent* event) override {
    if (mustBeAnswered_ && !clickedButton()) {
      event->ignore();
      return;
    }
    QMessageBox::closeEvent(event);
  }

 private:
  bool mustBeAnswered_ = false;
};

// The width a title bar needs to show `title` whole beside the window's icon and its buttons. A
// window manager cuts a title to what the frame holds, and a box as narrow as its text (「でけた」:
// 102 pixels) showed nothing of "Strikel" under openbox. Window managers draw titles in a font of
// their own, often bold and larger than a window's: room is made for the box's font, bold, a
// quarter larger, and for four squares of the bar's height (icon, minimize, maximize, close).
// Where the window manager says before the show how tall its title bar is (the top of the frame
// it will draw) and that is taller, its font is taken to fill that bar as the estimate fills its
// own: a 24-point title font made openbox's bar 46 pixels tall and hid the title of a box sized
// for the estimate's 25. Its label then also keeps about one more square of margin (measured:
// openbox cut 「連立方程式」 with four squares, showed it whole with five).
int TitleBarWidth(QWidget& box, const QString& title) {
  constexpr int kBarPadding = 8;  // the bar's height beyond its font's
  QFont font = box.font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.25);
  int bar = QFontMetrics(font).height() + kBarPadding;
  int squares = 4;
  if (const int drawn = platform::Current().ExpectedFrame(&box).top(); drawn > bar) {
    font.setPointSizeF(font.pointSizeF() * (drawn - kBarPadding) / (bar - kBarPadding));
    bar = drawn;
    squares = 5;
  }
  const QFontMetrics metrics(font);
  return metrics.horizontalAdvance(title) + squares * bar + 2 * metrics.averageCharWidth();
}

// Makes a message box at least as wide as its title bar needs; QMessageBox sizes itself from its
// text and buttons alone and takes no minimum width, but its grid takes a spacer.
void WidenForTitle(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  grid->addItem(new QSpacerItem(TitleBarWidth(box, box.windowTitle()), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                grid->rowCount(), 0, 1, grid->columnCount());
}

// The words of the file dialog that Qt's Japanese translation lacks: the type of a folder or a
// drive. It is asked from the thread that reads folders too, so it keeps no state.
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

// The file dialog's sizes and dates as a Japanese desktop writes them ("14 バイト", "2026/12/20
// 15:52"): QFileSystemModel writes them in the session's locale, whatever the program speaks.
class JapaneseNumbers : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid()) return QIdentityProxyModel::data(index, role);
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    const QModelIndex source = mapToSource(index);
    switch (index.column()) {
      case kSizeColumn:
        if (files->isDir(source)) return QIdentityProxyModel::data(index, role);
        return japanese.formattedDataSize(files->size(source));
      case kDateColumn: return japanese.toString(files->lastModified(source), QLocale::ShortFormat);
      default: return QIdentityProxyModel::data(index, role);
    }
  }

 private:
  static constexpr int kSizeColumn = 1, kDateColumn = 3;  // QFileSystemModel's columns
};

// Widens the file dialog's sidebar (the places on the left) so that each of its entries shows whole.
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

// Widens the file list's type column, each time a folder has been read, to its longest type
// (「MIDI オーディオ」 showed as 「MI…ィオ」 at the dialog's first size); the user may still drag it.
void FitTypeColumn(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  auto* files = dialog.findChild<QFileSystemModel*>();
  if (!view || !files) return;
  constexpr int kTypeColumn = 2;  // QFileSystemModel's
  QObject::connect(files, &QFileSystemModel::directoryLoaded, view, [view] {
    QHeaderView* header = view->header();
    const int rows = static_cast<QAbstractItemView*>(view)->sizeHintForColumn(kTypeColumn);  // public there
    const int needed = std::max(rows, header->sectionSizeHint(kTypeColumn));
    if (header->sectionSize(kTypeColumn) < needed) header->resizeSection(kTypeColumn, needed);
  });
}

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

class QtDialogs : public Dialogs {
 public:
  MsgResult Message(const MessageRequest& request) override {
    CopyingMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(TitleOr(request.title));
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
    // Esc chooses Cancel where the box has one; a Yes/No box must be answered by one of its two.
    if (escape != QMessageBox::NoButton) box.setEscapeButton(escape);
    if (request.buttons == MsgButtons::YesNo) box.MustBeAnswered();
    WidenForTitle(box);
    switch (box.exec()) {
      case QMessageBox::Ok: return MsgResult::Ok;
      case QMessageBox::Cancel: return MsgResult::Cancel;
      case QMessageBox::Yes: return MsgResult::Yes;
      case QMessageBox::No: return MsgResult::No;
      case QMessageBox::Retry: return MsgResult::Retry;
      default: return request.buttons == MsgButtons::Ok ? MsgResult::Ok : MsgResult::Cancel;  // closed
    }
  }

  std::optional<QString> Input(const InputRequest& request) override {
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(TitleOr(request.title));
    dialog.setLabelText(WithoutCarriageReturns(request.prompt));
    dialog.setTextValue(request.defaultText);
    dialog.setInputMode(QInputDialog::TextInput);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
  }

  OpenFileOutcome OpenFile(const OpenFileRequest& request) override {
    if (!QGuiApplication::primaryScreen()) return {.errorCode = kDialogFailure};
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
      FitTypeColumn(dialog);
    }
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return {};
    const QString path = chosen.first();
    if (const QString problem = ChosenPathProblem(path); !problem.isEmpty()) return {.refused = problem};
    QDir::setCurrent(QFileInfo(path).absolutePath());
    return {.path = path};
  }
};

QtDialogs& RealDialogs() {
  static QtDialogs dialogs;
  return dialogs;
}

Dialogs* installed = nullptr;

}  // namespace

QString DefaultTitle() { return QCoreApplication::applicationName(); }

QString MessageCopyText(const QString& title, const QString& prompt, const std::vector<QString>& buttons) {
  const QString rule = QStringLiteral("---------------------------\n");
  QString names;
  for (const QString& b : buttons) names += b + QStringLiteral("   ");
  return rule + title + u'\n' + rule + WithoutCarriageReturns(prompt) + u'\n' + rule + names + u'\n' + rule;
}

void SetDialogs(Dialogs* dialogs) { installed = dialogs; }
Dialogs& CurrentDialogs() { return installed ? *installed : RealDialogs(); }

MsgResult MsgBox(const QString& prompt, MsgButtons buttons, MsgIcon icon, const QString& title) {
  return CurrentDialogs().Message({.prompt = prompt, .buttons = buttons, .icon = icon, .title = title});
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText) {
  return CurrentDialogs().Input({.prompt = prompt, .title = title, .defaultText = defaultText}).value_or(QString());
}

OpenFileOutcome ShowOpenFile(const OpenFileRequest& request) { return CurrentDialogs().OpenFile(request); }

QString ChosenPathProblem(const QString& path) {
  if (!path.contains(QChar(QChar::ReplacementCharacter))) return {};  // no other bytes read as this text
  QByteArray folder;
  for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
    const QByteArray bytes = QFile::encodeName(part);
    if (part.contains(QChar(QChar::ReplacementCharacter)) &&
        NamesReading(folder, part) != std::vector<QByteArray>{bytes}) {
      return QStringLiteral(
          "名前に UTF-8 として読めないバイトが含まれています。よく似た名前の別のファイルと取り違えない"
          "よう、このファイルは開きません。");
    }
    folder += '/' + bytes;
  }
  return {};
}

MsgResult ScriptedDialogs::Message(const MessageRequest& request) {
  const Shown shown{
      .prompt = request.prompt, .title = TitleOr(request.title), .buttons = request.buttons, .icon = request.icon};
  shown_.push_back(shown);
  if (whileShown_) whileShown_(shown);
  const bool yesFirst = request.buttons == MsgButtons::YesNo || request.buttons == MsgButtons::YesNoCancel;
  MsgResult result = yesFirst                                     ? MsgResult::Yes
                     : request.buttons == MsgButtons::RetryCancel ? MsgResult::Retry
                                                                  : MsgResult::Ok;
  if (!answers_.empty() && !answers_.front().isInput) {
    result = answers_.front().result;
    answers_.pop_front();
  }
  return result;
}

std::optional<QString> ScriptedDialogs::Input(const InputRequest& request) {
  const Shown shown{.isInput = true,
                    .prompt = request.prompt,
                    .title = TitleOr(request.title),
                    .buttons = MsgButtons::OkCancel,
                    .defaultText = request.defaultText};
  shown_.push_back(shown);
  if (whileShown_) whileShown_(shown);
  if (!answers_.empty() && answers_.front().isInput) {
    const Answer answer = answers_.front();
    answers_.pop_front();
    if (answer.cancelled) return std::nullopt;
    return answer.text;
  }
  return request.defaultText;
}

OpenFileOutcome ScriptedDialogs::OpenFile(const OpenFileRequest& request) {
  openFileShown_.push_back(request);
  if (openFileAnswers_.empty()) return {};
  const OpenFileOutcome outcome = openFileAnswers_.front();
  openFileAnswers_.pop_front();
  return outcome;
}

}  // namespace rt
