// The controls of the form runtime over Qt Widgets.
#include "runtime/forms/controls.h"

#include "runtime/forms/application.h"
#include "runtime/forms/event_order.h"
#include "runtime/core/pane_text.h"
#include "runtime/forms/internal/qt_glue.h"
#include "runtime/core/runtime_error.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>

namespace rt {

using internal::ButtonFromQt;
using internal::ClickLabel;
using internal::CommonOf;
using internal::PictureWidget;
using internal::QtFont;
using internal::ShiftFromModifiers;


namespace {

// Gives the horizontal half alone: Label adds Qt::AlignTop to it, and a one-line text box uses it
// as it is. Left, like any value not listed, ends at the final return.
Qt::Alignment QtAlign(Align align) {
  switch (align) {
    case Align::Right: return Qt::AlignRight;
    case Align::Center: return Qt::AlignHCenter;
    case Align::Left: break;
  }
  return Qt::AlignLeft;
}

}  // namespace

namespace internal {

// Labels and pictures report clicks through these small widget classes.
class ClickLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // Empty until Label's constructor sets it, so it is tested before each call.
  std::function<void()> clicked;

 protected:
  // A click is a release, not a press: the left button must come up while the pointer is still
  // over the label, so a user can drag off it to call the click off.
  void mouseReleaseEvent(QMouseEvent* event) override {
    QLabel::mouseReleaseEvent(event);
    if (clicked && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      // RunHandler stops a RuntimeError here; Qt does not support exceptions that pass through its
      // event dispatch.
      RunHandler(clicked);
    }
  }
};

// Draws an image unscaled inside a frame and hands mouse presses on. PictureBox fills both members
// and calls update() when the image changes.
class PictureWidget : public QFrame {
 public:
  explicit PictureWidget(QWidget* parent) : QFrame(parent) {
    // A screen reader calls a picture box a picture, not a frame around nothing.
    static const bool installed = [] {
      // The static initializer runs once, with the first picture box, so the factory is not
      // registered again for each one. Qt also asks it about other objects: null leaves those to
      // its other factories. The cast is needed because the class has no Q_OBJECT and so carries
      // QFrame's class name.
      QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
        if (auto* picture = dynamic_cast<PictureWidget*>(object)) return new QAccessibleWidget(picture, QAccessible::Graphic);
        return nullptr;
      });
      return true;
    }();
    (void)installed;
  }
  QImage image;
  std::function<void(QMouseEvent*)> pressed;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QFrame::paintEvent(event);
    if (image.isNull()) return;
    QPainter painter(this);
    // A picture larger than the box would otherwise paint over the sunken border; the part that
    // does not fit is cut off at the right and bottom.
    painter.setClipRect(contentsRect());
    painter.drawImage(contentsRect().topLeft(), image);
  }
  // QFrame's handler is not called, so the event stays accepted and the press does not travel on
  // to the widget behind.
  void mousePressEvent(QMouseEvent* event) override {
    if (pressed) pressed(event);
  }
};

}  // namespace internal

// ---------------------------------------------------------------------------------------------
// Control

Control::Control(ControlHost& host, QWidget* widget, const Common& common)
    : host_(host),
      widget_(widget),
      name_(common.name),
      index_(common.index),
      rect_(common.rect),
      visible_(common.visible),
      enabled_(common.enabled),
      font_(common.font.value_or(host.Font())),
      tabIndex_(common.tabIndex) {
  // Zero is a valid size, a negative one is not. The position is not checked, so a control may lie
  // partly or wholly outside its container.
  if (rect_.width < 0 || rect_.height < 0) throw RuntimeError(kErrInvalidProperty);
  widget_->setObjectName(name_);
  // A frame deletes the widgets it holds; the controls inside must not delete theirs again.
  QObject::connect(widget_, &QObject::destroyed, widget_, [this] { widget_ = nullptr; });
  widget_->setFont(QtFont(font_));
  widget_->setEnabled(enabled_);
  // Size and place are set before visibility, so a control added to a window already on screen
  // does not flash up in the wrong spot.
  ApplyGeometry();
  widget_->setVisible(visible_);
}

Control::~Control() { delete widget_; }  // nulled if its container went first

// rect_ keeps the twips exactly as the program gave them, and pixels are worked out afresh from it
// each time. Rounding therefore never adds up over repeated moves, and a program reads back what
// it set.
void Control::ApplyGeometry() {
  widget_->setGeometry(PixelsFromTwips(rect_.left), PixelsFromTwips(rect_.top), PixelsFromTwips(rect_.width),
                       PixelsFromTwips(rect_.height));
}

// An argument left out keeps its present value: Move(100, std::nullopt, 500) changes left and
// width, and leaves top and height. Both sizes are checked before anything is stored, so a refused
// call leaves the control as it was.
void Control::Move(double left, std::optional<double> top, std::optional<double> width, std::optional<double> height) {
  if ((width && *width < 0) || (height && *height < 0)) throw RuntimeError(kErrInvalidProperty);
  rect_.left = left;
  if (top) rect_.top = *top;
  if (width) rect_.width = *width;
  if (height) rect_.height = *height;
  ApplyGeometry();
}

// visible_ records what the program asked for. The widget's own isVisible() is also false while
// its container is hidden, so it cannot stand in for this field; the same holds for enabled_ and a
// disabled container.
void Control::SetVisible(bool visible) {
  visible_ = visible;
  widget_->setVisible(visible);
}

void Control::SetEnabled(bool enabled) {
  enabled_ = enabled;
  widget_->setEnabled(enabled);
}

void Control::SetFont(const FontSpec& font) {
  font_ = font;
  widget_->setFont(QtFont(font));
}

// Qt knows no tab numbers, only a chain from widget to widget, so a new number takes effect when
// the host lays out that chain again.
void Control::SetTabIndex(int tabIndex) {
  tabIndex_ = tabIndex;
  host_.UpdateTabOrder();
}

// Raises an error instead of quietly doing nothing when the control cannot take the focus. The
// test uses the control's own flags, not the state of its container.
void Control::SetFocus() {
  if (!CanFocus() || !visible_ || !enabled_) throw RuntimeError(kErrInvalidCall);
  widget_->setFocus(Qt::OtherFocusReason);
}

bool Control::HasFocus() const { return widget_->hasFocus(); }

// The host is handed only the control, so the name has to be stored before the call.
void Control::SetAccessibleName(const QString& name) {
  accessibleName_ = name;
  host_.NameForScreenReaders(*this);
}

// Collects the present values, not those of the original design, as the base for the
// CurrentDesign() methods. The font is set here even if the design had left it to the host.
Control::Common Control::CurrentCommon() const {
  return {.name = name_,
          .index = index_,
          .rect = rect_,
          .tabIndex = tabIndex_,
          .visible = visible_,
          .enabled = enabled_,
          .font = font_};
}

// ---------------------------------------------------------------------------------------------
// Label

Label::Label(ControlHost& host, QWidget* parent, const Design& d)
    : Control(host, new ClickLabel(parent), CommonOf(d)),
      label_(static_cast<ClickLabel*>(Widget())),
      caption_(d.caption),
      align_(d.align),
      border_(d.border),
      dropTarget_(d.dropTarget) {
  if (dropTarget_) AttachDropSite(label_);
  // Without this Qt guesses the format, and a caption such as <b>A</b> would lose its tags and
  // show a bold A.
  label_->setTextFormat(Qt::PlainText);
  label_->setWordWrap(true);
  label_->setAlignment(QtAlign(align_) | Qt::AlignTop);
  if (border_) label_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label_->setText(caption_);
  // click_ is looked up at the time of the click, so a handler assigned or replaced after
  // construction is the one that runs.
  label_->clicked = [this] {
    if (click_) click_();
  };
}

// The host hears of the change last, when the field and the widget both hold the new caption.
void Label::SetCaption(const QString& caption) {
  caption_ = caption;
  label_->setText(caption);
  Host().CaptionChanged(*this, caption);
}

Label::Design Label::CurrentDesign() const {
  const Common c = CurrentCommon();
  return {.name = c.name,
          .index = c.index,
          .caption = caption_,
          .rect = c.rect,
          .align = align_,
          .border = border_,
          .tabIndex = c.tabIndex,
          .visible = c.visible,
          .enabled = c.enabled,
          .font = c.font,
          .dropTarget = dropTarget_};
}

// ---------------------------------------------------------------------------------------------
// TextBox

namespace {

// Returns the pane's text in the form text_ has for a pane, so the two can be compared directly.
QString DocumentText(const QPlainTextEdit* edit) {
  // toRawText keeps no-break spaces that toPlainText would turn into blanks.
  return WithCrLf(edit->document()->toRawText());
}

}  // namespace

// Exactly one of the two pointers is set, chosen by multiLine_. Both are plain views of the widget
// that Control deletes, so nothing is freed here.
struct TextBox::Impl {
  QLineEdit* line = nullptr;
  QPlainTextEdit* pane = nullptr;
  // True while SetText() writes to the widget. The widget's change signal is ignored meanwhile,
  // and SetText() raises Change itself, once.
  bool settingText = false;
};

// A free function, because it runs while the base class is being initialized, before impl_ or
// multiLine_ exist; the choice therefore comes from the design.
static QWidget* MakeTextWidget(QWidget* parent, bool multiLine) {
  if (multiLine) return new QPlainTextEdit(parent);
  return new QLineEdit(parent);
}

TextBox::TextBox(ControlHost& host, QWidget* parent, const Design& d)
    : Control(host, MakeTextWidget(parent, d.multiLine), CommonOf(d)),
      impl_(std::make_unique<Impl>()),
      multiLine_(d.multiLine),
      scrollBars_(d.scrollBars),
      align_(d.align),
      locked_(d.locked) {
  if (multiLine_) {
    auto* pane = static_cast<QPlainTextEdit*>(Widget());
    impl_->pane = pane;
    // Tab moves on to the next control instead of typing a tab character.
    pane->setTabChangesFocus(true);
    // File drops belong to the window or a label, never inserted as text.
    pane->setAcceptDrops(false);
    // The pane is a scroll area whose text lies on a separate viewport widget, and that one has a
    // drop setting of its own.
    pane->viewport()->setAcceptDrops(false);
    const bool horizontal = scrollBars_ == ScrollBars::Horizontal || scrollBars_ == ScrollBars::Both;
    const bool vertical = scrollBars_ == ScrollBars::Vertical || scrollBars_ == ScrollBars::Both;
    // Without a horizontal scroll bar the lines wrap at the box's edge.
    pane->setLineWrapMode(horizontal ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    // A bar is either always there or never, even when the text fits, so the room for text does
    // not change while typing.
    pane->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    pane->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    pane->setReadOnly(locked_);
    // Text goes in before the signal is connected below, so the design's initial text raises no
    // Change; the one-line branch keeps the same order.
    text_ = WithCrLf(d.text);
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

// Takes over what the user typed. text_ is updated before Change is raised, so the handler reads
// the new text and may itself call SetText(), which then compares against the right value.
void TextBox::TakeTextFromWidget() {
  QString now = multiLine_ ? DocumentText(impl_->pane) : impl_->line->text();
  if (now == text_) return;
  text_ = std::move(now);
  RaiseChange();
}

void TextBox::RaiseChange() {
  if (change_) change_();
}

// Assigning the text already there touches nothing: no Change, and caret and scroll position stay.
// A pane's text goes through WithCrLf first, since text_ is stored that way and would otherwise
// seem to differ.
void TextBox::SetText(const QString& text) {
  QString wanted = multiLine_ ? WithCrLf(text) : text;
  if (wanted == text_) return;
  impl_->settingText = true;
  if (multiLine_) {
    ReplaceChangedPart(wanted);
  } else {
    impl_->line->setText(wanted);
    // setText() leaves the caret at the end, which would scroll a long text to its tail; this
    // shows its beginning.
    impl_->line->setCursorPosition(0);
  }
  impl_->settingText = false;
  // Must come after ReplaceChangedPart(), which compares the old text_ with the wanted text, and
  // before RaiseChange(), whose handler expects to read the new one.
  text_ = std::move(wanted);
  RaiseChange();
}

// Rewrites only the span that differs (see ChangedSpan). Like any assignment it is not undoable.
void TextBox::ReplaceChangedPart(const QString& wanted) {
  // The span counts in document positions, where a line end is one character, while text_ has two.
  // In "ab\r\ncd" the c is at 4 in text_ but at 3 in the document, so these numbers must not be
  // used as indexes into text_.
  const DocumentEdit change = ChangedSpan(text_, wanted);
  QPlainTextEdit* pane = impl_->pane;
  QTextDocument* document = pane->document();
  const int vertical = pane->verticalScrollBar()->value();
  const int horizontal = pane->horizontalScrollBar()->value();
  // A separate cursor does the editing. The user's caret and selection stay in the pane's own
  // cursor and shift only as far as the edit moves the text around them.
  QTextCursor edit(document);
  edit.setPosition(static_cast<int>(change.span.from));
  edit.setPosition(static_cast<int>(change.span.to), QTextCursor::KeepAnchor);
  // Switching undo off also drops the steps recorded so far, so after an assignment the user
  // cannot undo earlier typing either.
  document->setUndoRedoEnabled(false);
  // The block joins removal and insertion into one change, so the pane does not lay out or report
  // the half-done state between them.
  edit.beginEditBlock();
  // Either half may be missing. Turning "abc" into "abXc" selects nothing and inserts X at 2; the
  // way back selects X and inserts nothing.
  if (edit.hasSelection()) edit.removeSelectedText();
  if (!change.inserted.isEmpty()) edit.insertText(change.inserted);
  edit.endEditBlock();
  document->setUndoRedoEnabled(true);
  // The bars are put back last, when their ranges fit the new text; a value beyond the end of a
  // shortened text is brought down to the new maximum.
  pane->verticalScrollBar()->setValue(vertical);
  pane->horizontalScrollBar()->setValue(horizontal);
}

// Read-only stops the user's typing alone: SetText() still changes a locked box.
void TextBox::SetLocked(bool locked) {
  locked_ = locked;
  if (multiLine_)
    impl_->pane->setReadOnly(locked);
  else
    impl_->line->setReadOnly(locked);
}

int TextBox::SelStart() const {
  if (!multiLine_) {
    // Without a selection selectionStart() is -1, so the caret position answers instead.
    return impl_->line->hasSelectedText() ? impl_->line->selectionStart() : impl_->line->cursorPosition();
  }
  return static_cast<int>(ProgramPosition(text_, impl_->pane->textCursor().selectionStart()));
}

int TextBox::SelLength() const {
  if (!multiLine_) return static_cast<int>(impl_->line->selectedText().size());
  const QTextCursor c = impl_->pane->textCursor();
  // Both ends are converted before subtracting, because each line end inside the selection counts
  // two characters for the program. In "ab\r\ncd", document positions 1 to 4 become 1 to 5: length
  // 4, not 3.
  return static_cast<int>(ProgramPosition(text_, c.selectionEnd()) - ProgramPosition(text_, c.selectionStart()));
}

// Negative values raise an error, while values past the end are cut. With 5 characters, start 3
// and length 10 select the last 2, and start 9 puts the caret at 5 with nothing selected.
// Subtracting, rather than adding start and length, cannot overflow.
void TextBox::SetSelection(int start, int length) {
  if (start < 0 || length < 0) throw RuntimeError(kErrInvalidProperty);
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
  // The cursor built above acts on the document only; the pane shows the selection once it is
  // handed over. The caret ends up at the end of the selection.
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

// ---------------------------------------------------------------------------------------------
// CommandButton

CommandButton::CommandButton(ControlHost& host, QWidget* parent, const Design& d)
    : Control(host, new QPushButton(parent), CommonOf(d)),
      button_(static_cast<QPushButton*>(Widget())),
      caption_(d.caption),
      isDefault_(d.isDefault),
      isCancel_(d.isCancel) {
  button_->setText(caption_);
  // In a dialog Qt would otherwise let whichever button has the focus become the default and take
  // Enter from the one the design names.
  button_->setAutoDefault(false);
  button_->setDefault(isDefault_);
  QObject::connect(button_, &QPushButton::clicked, button_, [this] { RunHandler([this] { Click(); }); });
}

void CommandButton::SetCaption(const QString& caption) {
  caption_ = caption;
  button_->setText(caption);
}

// Runs the handler without RunHandler(), so a RuntimeError reaches a direct caller. For the user's
// clicks the constructor adds that wrapper.
void CommandButton::Click() {
  if (click_) click_();
}

CommandButton::Design CommandButton::CurrentDesign() const {
  const Common c = CurrentCommon();
  return {.name = c.name,
          .index = c.index,
          .caption = caption_,
          .rect = c.rect,
          .isDefault = isDefault_,
          .isCancel = isCancel_,
          .tabIndex = c.tabIndex,
          .visible = c.visible,
          .enabled = c.enabled,
          .font = c.font};
}

// ---------------------------------------------------------------------------------------------
// CheckBox

CheckBox::CheckBox(ControlHost& host, QWidget* parent, const Design& d)
    : Control(host, new QCheckBox(parent), CommonOf(d)),
      box_(static_cast<QCheckBox*>(Widget())),
      caption_(d.caption),
      value_(d.value) {
  box_->setText(caption_);
  box_->setTristate(value_ == 2);
  // The value is 0 for clear, 1 for ticked and 2 for greyed.
  box_->setCheckState(value_ == 1 ? Qt::Checked : value_ == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
  // A click by the user goes from ticked or greyed to clear, and from clear to ticked.
  QObject::connect(box_, &QCheckBox::clicked, box_, [this] { RunHandler([this] { SetValue(value_ == 0 ? 1 : 0); }); });
}

void CheckBox::SetCaption(const QString& caption) {
  caption_ = caption;
  box_->setText(caption);
}

void CheckBox::SetValue(int value) {
  if (value < 0 || value > 2) throw RuntimeError(kErrInvalidProperty);
  const QSignalBlocker blocker(box_);
  if (value == 2) box_->setTristate(true);
  // Done even if the value stays the same, since a click has already moved the box to Qt's own
  // next state. From greyed, for instance, Qt goes on to ticked, while the click handler asks for
  // 0, and this line clears the box.
  box_->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
  // Click is raised only for a real change, whether the user or the program made it, and after
  // value_ is stored so that the handler reads the new one.
  if (value == value_) return;
  value_ = value;
  if (click_) click_();
}

// Finds where part of the caption is drawn, as left and right edges in twips from the check box's
// left side.
Span CheckBox::CaptionSpan(int position, int length) const {
  QStyleOptionButton option;
  option.initFrom(box_);
  option.text = box_->text();
  // The style draws the caption from the left edge of this rectangle.
  const QRect text = box_->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box_);
  const QFontMetricsF metrics(box_->font(), box_);
  const QString caption = box_->text();
  // A range beyond the caption shrinks to what is there: with 4 characters, position 1 and length
  // 9 give length 3, and position 6 gives an empty span at the caption's end.
  position = std::clamp(position, 0, static_cast<int>(caption.size()));
  length = std::clamp(length, 0, static_cast<int>(caption.size()) - position);
  // Both edges are measured from the caption's start, as it is drawn in one run; the width of the
  // piece alone could differ through kerning.
  const double left = text.left() + metrics.horizontalAdvance(caption.left(position));
  const double right = text.left() + metrics.horizontalAdvance(caption.left(position + length));
  return {left * kTwipsPerPixel, right * kTwipsPerPixel};
}

CheckBox::Design CheckBox::CurrentDesign() const {
  const Common c = CurrentCommon();
  return {.name = c.name,
          .index = c.index,
          .caption = caption_,
          .rect = c.rect,
          .value = value_,
          .tabIndex = c.tabIndex,
          .visible = c.visible,
          .enabled = c.enabled,
          .font = c.font};
}

// ---------------------------------------------------------------------------------------------
// OptionButton

OptionButton::OptionButton(ControlHost& host, QWidget* parent, const Design& d)
    : Control(host, new QRadioButton(parent), CommonOf(d)),
      button_(static_cast<QRadioButton*>(Widget())),
      caption_(d.caption) {
  button_->setText(caption_);
  button_->setChecked(d.value);
  QObject::connect(button_, &QRadioButton::clicked, button_, [this] { RunHandler([this] { SetValue(true); }); });
}

void OptionButton::SetCaption(const QString& caption) {
  caption_ = caption;
  button_->setText(caption);
}

// Asked of the widget, not kept in a field: Qt clears this button by itself when another of its
// group is chosen, and a copy would go stale.
bool OptionButton::Value() const { return button_->isChecked(); }

// Setting true raises Click even if the button was already chosen; setting false never does.
void OptionButton::SetValue(bool value) {
  const QSignalBlocker blocker(button_);
  if (!value) {
    // An exclusive radio button cannot clear itself; the group may well have none selected.
    button_->setAutoExclusive(false);
    button_->setChecked(false);
    // Needed again at once, or choosing this button later would no longer clear the others.
    button_->setAutoExclusive(true);
    return;
  }
  button_->setChecked(true);
  if (click_) click_();
}

OptionButton::Design OptionButton::CurrentDesign() const {
  const Common c = CurrentCommon();
  return {.name = c.name,
          .index = c.index,
          .caption = caption_,
          .rect = c.rect,
          .value = Value(),
          .tabIndex = c.tabIndex,
          .visible = c.visible,
          .enabled = c.enabled,
          .font = c.font};
}

// ---------------------------------------------------------------------------------------------
// Frame

Frame::Frame(ControlHost& host, QWidget* parent, const Design& d)
    : Control(host, new QGroupBox(parent), CommonOf(d)), box_(static_cast<QGroupBox*>(Widget())), caption_(d.caption) {
  box_->setTitle(caption_);
}

void Frame::SetCaption(const QString& caption) {
  caption_ = caption;
  box_->setTitle(caption);
  Host().CaptionChanged(*this, caption);
}

Frame::Design Frame::CurrentDesign() const {
  const Common c = CurrentCommon();
  return {.name = c.name,
          .index = c.index,
          .caption = caption_,
          .rect = c.rect,
          .tabIndex = c.tabIndex,
          .visible = c.visible,
          .enabled = c.enabled,
          .font = c.font};
}

// ---------------------------------------------------------------------------------------------
// ListBox

ListBox::ListBox(ControlHost& host, QWidget* parent, const Design& d)
    : Control(host, new QListWidget(parent), CommonOf(d)),
      list_(static_cast<QListWidget*>(Widget())),
      sorted_(d.sorted) {
  list_->setUniformItemSizes(true);
  list_->setSortingEnabled(sorted_);
  QObject::connect(list_, &QListWidget::itemClicked, list_, [this] {
    RunHandler([this] {
      if (click_) click_();
    });
  });
}

void ListBox::AddItem(const QString& item, std::optional<int> at) {
  // With 3 items, 3 appends and 4 is an error. A sorted list checks the position too but then
  // ignores it, as the sort order decides the place.
  if (at && (*at < 0 || *at > list_->count())) throw RuntimeError(kErrInvalidCall);
  if (at && !sorted_)
    list_->insertItem(*at, item);
  else
    list_->addItem(item);
}

void ListBox::RemoveItem(int at) {
  if (at < 0 || at >= list_->count()) throw RuntimeError(kErrInvalidCall);
  // takeItem() only detaches the item and passes its ownership to the caller.
  delete list_->takeItem(at);
}

void ListBox::Clear() { list_->clear(); }

int ListBox::ListCount() const { return list_->count(); }

// Reading outside the list gives an empty string, unlike RemoveItem(), which raises an error.
QString ListBox::List(int at) const {
  if (at < 0 || at >= list_->count()) return {};
  return list_->item(at)->text();
}

int ListBox::ListIndex() const { return list_->currentRow(); }

// -1 leaves no item current. Click is raised here by hand, even for the same index, because Qt's
// itemClicked signal comes only from the mouse.
void ListBox::SetListIndex(int at) {
  if (at < -1 || at >= list_->count()) throw RuntimeError(kErrInvalidProperty);
  list_->setCurrentRow(at);
  if (click_) click_();
}

ListBox::Design ListBox::CurrentDesign() const {
  const Common c = CurrentCommon();
  return {.name = c.name,
          .index = c.index,
          .rect = c.rect,
          .sorted = sorted_,
          .tabIndex = c.tabIndex,
          .visible = c.visible,
          .enabled = c.enabled,
          .font = c.font};
}

// ---------------------------------------------------------------------------------------------
// PictureBox

PictureBox::PictureBox(ControlHost& host, QWidget* parent, const Design& d)
    : Control(host, new PictureWidget(parent), CommonOf(d)),
      canvas_(static_cast<PictureWidget*>(Widget())),
      border_(d.border),
      autoRedraw_(d.autoRedraw) {
  if (border_) canvas_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  canvas_->pressed = [this](QMouseEvent* event) {
    if (!mouseDown_) return;
    const QPointF at = event->position();
    const int button = ButtonFromQt(event->button());
    const int shift = ShiftFromModifiers(event->modifiers());
    RunHandler([&] { mouseDown_(button, shift, at.x() * kTwipsPerPixel, at.y() * kTwipsPerPixel); });
  };
  SetPicture(d.picture);
}

// picture_ is what CurrentDesign() returns, and the canvas holds the image it paints. An empty
// picture clears the box. update() only schedules the repaint, which comes with a later event.
void PictureBox::SetPicture(const Picture& picture) {
  picture_ = picture;
  canvas_->image = picture.IsEmpty() ? QImage() : picture.Image();
  canvas_->update();
}

PictureBox::Design PictureBox::CurrentDesign() const {
  const Common c = CurrentCommon();
  return {.name = c.name,
          .index = c.index,
          .rect = c.rect,
          .border = border_,
          .autoRedraw = autoRedraw_,
          .picture = picture_,
          .tabIndex = c.tabIndex,
          .visible = c.visible,
          .enabled = c.enabled,
          .font = c.font};
}

// ---------------------------------------------------------------------------------------------
// Timer

Timer::Timer(const Design& design, EventOrder& events)
    : name_(design.name),
      interval_(design.interval),
      enabled_(design.enabled),
      events_(events),
      qtimer_(std::make_unique<QTimer>()) {
  // Qt's default coarse timers may come up to 5 % early or late; a ten-second measurement must
  // last ten seconds.
  qtimer_->setTimerType(Qt::PreciseTimer);
  // The timer is its own context object, so the connection ends with it and no tick can reach a
  // deleted Timer.
  QObject::connect(qtimer_.get(), &QTimer::timeout, qtimer_.get(), [this] { Tick(); });
  Update();
}

Timer::~Timer() = default;

void Timer::SetInterval(int milliseconds) {
  if (milliseconds < 0) throw RuntimeError(kErrInvalidProperty);
  interval_ = milliseconds;
  Update();
}

void Timer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Update();
}

// An interval of 0 means stopped, even when enabled; Qt would take 0 as firing on every pass of
// the event loop. Setting Enabled to true on a running timer also comes through here and starts
// its wait over.
void Timer::Update() {
  if (enabled_ && interval_ > 0)
    qtimer_->start(interval_);  // restarting counts the interval anew
  else
    qtimer_->stop();
}

void Timer::Tick() {
  // A handler that opens a message box runs an event loop in which the next tick may arrive. Such
  // ticks are dropped, not saved up, so the handler never runs inside itself.
  if (inHandler_ || !timer_) return;
  events_.DeliverKeyReleases();  // a key let go just before the tick counts before it
  inHandler_ = true;
  RunHandler(timer_);
  inHandler_ = false;
}

// ---------------------------------------------------------------------------------------------
// MenuItem

MenuItem::MenuItem(const Design& design, QAction* action, QMenu* submenu)
    : name_(design.name),
      caption_(design.caption),
      checked_(false),
      enabled_(design.enabled),
      visible_(design.visible),
      action_(action),
      submenu_(submenu) {
  action_->setObjectName(name_);
  // A separator is a plain line: with a text (the "-") the style draws a titled section instead.
  if (IsSeparator()) action_->setText(QString());
  action_->setEnabled(enabled_);
  action_->setVisible(visible_);
  // Goes through the setter so that the field, the mark and whether the action can be checked at
  // all are set together.
  SetChecked(design.checked);
  if (!design.shortcut.isEmpty()) action_->setShortcut(QKeySequence(design.shortcut));
  QObject::connect(action_, &QAction::triggered, action_, [this] {
    // Qt flips a checkable action's mark before it reports the click; the mark is the program's.
    {
      const QSignalBlocker blocker(action_);
      action_->setChecked(checked_);
    }
    RunHandler([this] { Click(); });
  });
}

MenuItem::~MenuItem() = default;

// A caption changed to "-" or to nothing turns the item into a separator, and any other text turns
// it back. The field is set first because IsSeparator() reads it.
void MenuItem::SetCaption(const QString& caption) {
  caption_ = caption;
  action_->setText(IsSeparator() ? QString() : caption);
  action_->setSeparator(IsSeparator());
}

void MenuItem::SetChecked(bool checked) {
  checked_ = checked;
  const QSignalBlocker blocker(action_);
  // Only a checked item is checkable, so an unchecked one shows no empty box.
  action_->setCheckable(checked);
  action_->setChecked(checked);
}

void MenuItem::SetEnabled(bool enabled) {
  enabled_ = enabled;
  action_->setEnabled(enabled);
}

void MenuItem::SetVisible(bool visible) {
  visible_ = visible;
  action_->setVisible(visible);
}

bool MenuItem::IsSeparator() const { return caption_.isEmpty() || caption_ == u"-"; }

// A separator never runs its handler, even if one is assigned.
void MenuItem::Click() {
  if (click_ && !IsSeparator()) click_();
}

}  // namespace rt
