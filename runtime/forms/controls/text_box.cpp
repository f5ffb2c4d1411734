// A text box, single-line or multi-line: its text, its selection, and Change only on a real change.
#include "runtime/forms/controls/text_box.h"

#include "runtime/core/pane_text.h"
#include "runtime/core/runtime_error.h"
#include "runtime/forms/application.h"
#include "runtime/forms/internal/qt_glue.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>
#include <climits>

namespace rt {

using internal::QtAlign;

namespace {

// Keeps text_ in step with one of two Qt editors, a line edit or a plain text pane. A user's edit
// goes from textChanged to TakeTextFromWidget, which raises Change if the text differs from text_.
// SetText goes the other way, with settingText set so that the widget's own signal is not taken
// for typing. In a pane a line break is CR LF in text_ but one character in the document, so
// positions are converted whenever they cross between the two.
QString DocumentText(const QPlainTextEdit* edit) {
  // toRawText keeps no-break spaces that toPlainText would turn into blanks.
  return WithCrLf(edit->document()->toRawText());
}

}  // namespace

// One of the two pointers is set and the other stays null; multiLine_ tells which.
struct TextBox::Impl {
  QLineEdit* line = nullptr;
  QPlainTextEdit* pane = nullptr;
  // True while SetText writes to the widget; the textChanged handlers then return at once.
  bool settingText = false;
};

// Runs while the base class is being built, before multiLine_ is set, so the choice comes in as an
// argument.
static QWidget* MakeTextWidget(QWidget* parent, bool multiLine) {
  if (multiLine) return new QPlainTextEdit(parent);
  return new QLineEdit(parent);
}

TextBox::TextBox(ControlHost& host, QWidget* parent, const Design& d)
    : Control(host, MakeTextWidget(parent, d.multiLine), Common::Of(d)),
      impl_(std::make_unique<Impl>()),
      multiLine_(d.multiLine),
      scrollBars_(d.scrollBars),
      align_(d.align),
      locked_(d.locked) {
  if (multiLine_) {
    auto* pane = static_cast<QPlainTextEdit*>(Widget());
    impl_->pane = pane;
    // Tab moves on to the next control instead of being typed into the text.
    pane->setTabChangesFocus(true);
    // File drops belong to the window or a label, never inserted as text.
    pane->setAcceptDrops(false);
    // The viewport is a widget of its own and takes drops separately from the pane.
    pane->viewport()->setAcceptDrops(false);
    const bool horizontal = scrollBars_ == ScrollBars::Horizontal || scrollBars_ == ScrollBars::Both;
    const bool vertical = scrollBars_ == ScrollBars::Vertical || scrollBars_ == ScrollBars::Both;
    // Without a horizontal scroll bar the lines wrap at the box's edge.
    pane->setLineWrapMode(horizontal ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    pane->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    pane->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    pane->setReadOnly(locked_);
    text_ = WithCrLf(d.text);
    // The signal is connected only after this, so the initial text raises no Change.
    pane->setPlainText(d.text);
    // The pane reports every input-method preedit step as a change too; the document holds only
    // committed text, so comparing with the last text seen raises Change for real changes alone.
    QObject::connect(pane, &QPlainTextEdit::textChanged, pane, [this] {
      if (impl_->settingText) return;
      RunHandler([this] { TakeTextFromWidget(); });
    });
  } else {
    auto* line = static_cast<QLineEdit*>(Widget());
    impl_->line = line;
    line->setMaxLength(INT_MAX);  // Qt's default silently cuts at 32,767 characters
    line->setAlignment(QtAlign(align_));
    line->setReadOnly(locked_);
    line->setFrame(true);
    line->setAcceptDrops(false);
    text_ = d.text;
    line->setText(d.text);
    QObject::connect(line, &QLineEdit::textChanged, line, [this] {
      if (impl_->settingText) return;
      RunHandler([this] { TakeTextFromWidget(); });
    });
  }
}

TextBox::~TextBox() = default;

// text_ is updated before Change is raised, so the handler reads the new text and a nested call
// compares against it.
void TextBox::TakeTextFromWidget() {
  QString now = multiLine_ ? DocumentText(impl_->pane) : impl_->line->text();
  if (now == text_) return;
  text_ = std::move(now);
  RaiseChange();
}

void TextBox::RaiseChange() {
  if (change_) change_();
}

void TextBox::SetText(const QString& text) {
  // Line breaks are brought to CR LF before comparing: if the box holds a, CR LF, b, then setting
  // a, LF, b changes nothing and raises nothing.
  QString wanted = multiLine_ ? WithCrLf(text) : text;
  if (wanted == text_) return;
  impl_->settingText = true;
  if (multiLine_) {
    ReplaceChangedPart(wanted);
  } else {
    impl_->line->setText(wanted);
    // Qt leaves the cursor at the end after setText; this shows the start of a long text.
    impl_->line->setCursorPosition(0);
  }
  impl_->settingText = false;
  // text_ must keep the old text until here, because ReplaceChangedPart compares it with the new
  // one. The flag is already down, so a Change handler may edit the box again.
  text_ = std::move(wanted);
  RaiseChange();
}

// Rewrites only the span that differs (see ChangedSpan). Like any assignment it is not undoable.
void TextBox::ReplaceChangedPart(const QString& wanted) {
  // Going from abc to axc replaces just the b, so a cursor elsewhere in the pane keeps its place.
  const DocumentEdit change = ChangedSpan(text_, wanted);
  QPlainTextEdit* pane = impl_->pane;
  QTextDocument* document = pane->document();
  // Editing may move the view, so both scroll positions are put back afterwards; Qt limits them to
  // the new range.
  const int vertical = pane->verticalScrollBar()->value();
  const int horizontal = pane->horizontalScrollBar()->value();
  QTextCursor edit(document);
  edit.setPosition(static_cast<int>(change.span.from));
  edit.setPosition(static_cast<int>(change.span.to), QTextCursor::KeepAnchor);
  // Switching undo off also empties the history, so the user cannot undo back past an assignment.
  document->setUndoRedoEnabled(false);
  edit.beginEditBlock();
  // Removing the span leaves the cursor at its start, which is where the new text goes.
  if (edit.hasSelection()) edit.removeSelectedText();
  if (!change.inserted.isEmpty()) edit.insertText(change.inserted);
  edit.endEditBlock();
  document->setUndoRedoEnabled(true);
  pane->verticalScrollBar()->setValue(vertical);
  pane->horizontalScrollBar()->setValue(horizontal);
}

void TextBox::SetLocked(bool locked) {
  locked_ = locked;
  if (multiLine_)
    impl_->pane->setReadOnly(locked);
  else
    impl_->line->setReadOnly(locked);
}

// Without a selection QLineEdit gives a selection start of -1, so the cursor position stands in.
// In a pane holding a, CR LF, b, document position 2 reads as 3.
int TextBox::SelStart() const {
  if (!multiLine_) {
    return impl_->line->hasSelectedText() ? impl_->line->selectionStart() : impl_->line->cursorPosition();
  }
  return static_cast<int>(ProgramPosition(text_, impl_->pane->textCursor().selectionStart()));
}

// Each end is converted by itself, since every line break between them counts two: selecting all
// of a, CR LF, b gives 4, not 3.
int TextBox::SelLength() const {
  if (!multiLine_) return static_cast<int>(impl_->line->selectedText().size());
  const QTextCursor c = impl_->pane->textCursor();
  return static_cast<int>(ProgramPosition(text_, c.selectionEnd()) - ProgramPosition(text_, c.selectionStart()));
}

void TextBox::SetSelection(int start, int length) {
  if (start < 0 || length < 0) throw RuntimeError(kErrInvalidProperty);
  // Values past the end are cut, not refused: in a text of 5, start 3 with length 10 selects 2.
  // Subtracting start avoids an overflowing sum.
  start = std::min<int>(start, text_.size());
  length = std::min<int>(length, text_.size() - start);
  if (!multiLine_) {
    impl_->line->setSelection(start, length);
    return;
  }
  const DocumentSpan span = SelectionInDocument(text_, start, length);
  QTextCursor c(impl_->pane->document());
  c.setPosition(static_cast<int>(span.from));
  c.setPosition(static_cast<int>(span.to), QTextCursor::KeepAnchor);
  // The pane hands out copies of its cursor, so a selection takes effect only when set back.
  impl_->pane->setTextCursor(c);
}

TextBox::Design TextBox::CurrentDesign() const {
  const Common c = CurrentCommon();
  return {.name = c.name,
          .index = c.index,
          .text = text_,
          .rect = c.rect,
          .multiLine = multiLine_,
          .scrollBars = scrollBars_,
          .align = align_,
          .locked = locked_,
          .tabIndex = c.tabIndex,
          .visible = c.visible,
          .enabled = c.enabled,
          .font = c.font};
}

}  // namespace rt
