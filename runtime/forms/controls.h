// The controls of the form runtime: what a window's code reads, writes and handles.
//
// Every place and size is in twips (15 to a logical pixel). A control keeps the twips value the
// program set and gives its widget the rounded pixel value, so a program reads back what it wrote.
// Handlers are plain callables; the runtime calls them one at a time, and a RuntimeError that
// escapes a handler started by the user is reported in a message box instead of ending the program.
#pragma once

#include "runtime/core/units.h"
#include "runtime/forms/drops.h"
#include "runtime/picture/picture.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;
class QAction;
class QCheckBox;
class QGroupBox;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QTimer;

namespace rt {

class Control;
class ControlHost;
class EventOrder;
class Form;
class Frame;

namespace internal {
class ClickLabel;
class PictureWidget;
}  // namespace internal

// A font as the designs name it; the runtime maps the Windows Japanese faces to the Japanese
// fonts of this system.
struct FontSpec {
  QString name = QStringLiteral("ＭＳ Ｐゴシック");
  double size = 9;  // points
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool operator==(const FontSpec&) const = default;
};

enum class Align { Left, Right, Center };
enum class ScrollBars { None, Horizontal, Vertical, Both };

using Handler = std::function<void()>;
using KeyHandler = std::function<void(int keyCode, int shift)>;
using MouseHandler = std::function<void(int button, int shift, double x, double y)>;

// What a control needs of the window it lies on (a Form).
class ControlHost {
 public:
  // The window's font, which a control takes when its design names none.
  virtual const FontSpec& Font() const = 0;
  // Re-reads the tab indexes into the focus chain, after a control's tab index changed.
  virtual void UpdateTabOrder() = 0;
  // Names a control for screen readers (see Control::SetAccessibleName), and renames the controls
  // that a label's or frame's caption names when that caption changes.
  virtual void NameForScreenReaders(Control& control) = 0;
  virtual void CaptionChanged(const Control& captioned, const QString& caption) = 0;

 protected:
  ~ControlHost() = default;
};

// What every control has. Properties read back exactly what the program set.
class Control {
 public:
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const QString& Name() const { return name_; }
  // The element's index in its control array, -1 for a control of its own.
  int Index() const { return index_; }

  double Left() const { return rect_.left; }
  double Top() const { return rect_.top; }
  double Width() const { return rect_.width; }
  double Height() const { return rect_.height; }
  void SetLeft(double v) { Move(v); }
  void SetTop(double v) { Move(rect_.left, v); }
  void SetWidth(double v) { Move(rect_.left, rect_.top, v); }
  void SetHeight(double v) { Move(rect_.left, rect_.top, rect_.width, v); }
  // Omitted arguments keep their values. A negative width or height raises kErrInvalidProperty
  // and changes nothing.
  void Move(double left, std::optional<double> top = {}, std::optional<double> width = {},
            std::optional<double> height = {});

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  const FontSpec& Font() const { return font_; }
  void SetFont(const FontSpec& font);
  int TabIndex() const { return tabIndex_; }
  void SetTabIndex(int tabIndex);
  // Whether controls of this kind take the focus at all (labels, frames and pictures do not).
  virtual bool TakesFocus() const { return false; }
  // Whether its own caption is what a screen reader calls it (buttons, check boxes, option buttons,
  // labels and frames: Qt reads their captions), so that no label or frame names it.
  virtual bool NamedByItsCaption() const { return false; }
  // Whether it can take the focus now: of a kind that does, visible and enabled.
  bool CanFocus() const { return TakesFocus() && visible_ && enabled_; }
  void SetFocus();
  bool HasFocus() const;

  // What a screen reader calls a control that no caption of its own names, such as a text box
  // or a list: "保存先フォルダー", "タイル 3". Without one the runtime names it after the label before
  // it or the caption of its frame, and keeps that name current when the caption changes; a
  // control's design name is never spoken. An empty name gives the control back to the runtime.
  void SetAccessibleName(const QString& name);
  // The name given by SetAccessibleName, empty when the runtime chooses it.
  const QString& AccessibleName() const { return accessibleName_; }

  // The widget behind the control, for the runtime and for tests.
  QWidget* Widget() const { return widget_; }
  ControlHost& Host() const { return host_; }

 public:
  // What every kind's design holds (each Design repeats these fields so a design stays one flat,
  // designated-initializer row).
  struct Common {
    QString name;
    int index = -1;
    Rect rect;
    int tabIndex = -1;
    bool visible = true;
    bool enabled = true;
    std::optional<FontSpec> font;  // the window's font when not given
  };

 protected:
  Control(ControlHost& host, QWidget* widget, const Common& common);
  Common CurrentCommon() const;

 private:
  void ApplyGeometry();

  ControlHost& host_;
  QWidget* widget_;
  QString name_;
  int index_;
  Rect rect_;
  bool visible_;
  bool enabled_;
  FontSpec font_;
  int tabIndex_;
  QString accessibleName_;
};

// ---------------------------------------------------------------------------------------------

// A label; with dropTarget set it takes drops of files (see DropSite).
class Label : public Control, public DropSite {
 public:
  struct Design {
    QString name;
    int index = -1;
    QString caption;
    Rect rect;
    Align align = Align::Left;
    bool border = false;
    int tabIndex = -1;
    bool visible = true;
    bool enabled = true;
    std::optional<FontSpec> font;
    bool dropTarget = false;
    bool operator==(const Design&) const = default;
  };
  Label(ControlHost& host, QWidget* parent, const Design& design);

  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  Align Alignment() const { return align_; }
  void OnClick(Handler handler) { click_ = std::move(handler); }
  bool NamedByItsCaption() const override { return true; }

  Design CurrentDesign() const;

 private:
  internal::ClickLabel* label_;  // the widget, owned by Control
  QString caption_;
  Align align_;
  bool border_;
  bool dropTarget_;
  Handler click_;
};

// A text box, single-line or multi-line. Change is raised only when the text really differs,
// at once and nested inside SetText; while an input method is composing, nothing is raised
// until the text is committed. A multi-line box reads and writes its line breaks as CR LF.
class TextBox : public Control {
 public:
  struct Design {
    QString name;
    int index = -1;
    QString text;
    Rect rect;
    bool multiLine = false;
    ScrollBars scrollBars = ScrollBars::None;
    Align align = Align::Left;
    bool locked = false;
    int tabIndex = -1;
    bool visible = true;
    bool enabled = true;
    std::optional<FontSpec> font;
    bool operator==(const Design&) const = default;
  };
  TextBox(ControlHost& host, QWidget* parent, const Design& design);
  ~TextBox() override;

  const QString& Text() const { return text_; }
  // Keeps the scroll position and the cursor where the new text allows.
  void SetText(const QString& text);
  bool MultiLine() const { return multiLine_; }
  bool Locked() const { return locked_; }
  void SetLocked(bool locked);
  ScrollBars GetScrollBars() const { return scrollBars_; }
  // The selection, counted in characters from 0 as the text reads.
  int SelStart() const;
  int SelLength() const;
  void SetSelection(int start, int length);
  bool TakesFocus() const override { return true; }

  void OnChange(Handler handler) { change_ = std::move(handler); }

  Design CurrentDesign() const;

 private:
  struct Impl;
  void TakeTextFromWidget();
  void ReplaceChangedPart(const QString& wanted);
  void RaiseChange();

  std::unique_ptr<Impl> impl_;
  QString text_;
  bool multiLine_;
  ScrollBars scrollBars_;
  Align align_;
  bool locked_;
  Handler change_;
};

class CommandButton : public Control {
 public:
  struct Design {
    QString name;
    int index = -1;
    QString caption;
    Rect rect;
    bool isDefault = false;  // Enter anywhere in the window presses it
    bool isCancel = false;   // Esc anywhere in the window presses it
    int tabIndex = -1;
    bool visible = true;
    bool enabled = true;
    std::optional<FontSpec> font;
    bool operator==(const Design&) const = default;
  };
  CommandButton(ControlHost& host, QWidget* parent, const Design& design);

  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  bool IsDefault() const { return isDefault_; }
  bool IsCancel() const { return isCancel_; }
  bool TakesFocus() const override { return true; }
  bool NamedByItsCaption() const override { return true; }
  // Presses the button as a click would.
  void Click();
  void OnClick(Handler handler) { click_ = std::move(handler); }

  Design CurrentDesign() const;

 private:
  QPushButton* button_;  // the widget, owned by Control
  QString caption_;
  bool isDefault_;
  bool isCancel_;
  Handler click_;
};

class CheckBox : public Control {
 public:
  struct Design {
    QString name;
    int index = -1;
    QString caption;
    Rect rect;
    int value = 0;  // 0 clear, 1 ticked, 2 greyed
    int tabIndex = -1;
    bool visible = true;
    bool enabled = true;
    std::optional<FontSpec> font;
    bool operator==(const Design&) const = default;
  };
  CheckBox(ControlHost& host, QWidget* parent, const Design& design);

  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  int Value() const { return value_; }
  // Where characters of the caption are drawn, in the font and style in force: the left and right
  // edges, in twips from the check box's left edge, of the `length` characters from `position`
  // (counted from 0). A window that sets boxes into its captions' blanks places them by this.
  //   Check1->CaptionSpan(3, 9)  // the nine blanks of "最初の         文字を削除"
  Span CaptionSpan(int position, int length) const;
  // Raises Click when the value changes, as a click by the user does.
  void SetValue(int value);
  bool TakesFocus() const override { return true; }
  bool NamedByItsCaption() const override { return true; }
  void OnClick(Handler handler) { click_ = std::move(handler); }

  Design CurrentDesign() const;

 private:
  QCheckBox* box_;  // the widget, owned by Control
  QString caption_;
  int value_;
  Handler click_;
};

// Option buttons in one container (the window or a frame) form one group: selecting one clears
// the others. None need be selected.
class OptionButton : public Control {
 public:
  struct Design {
    QString name;
    int index = -1;
    QString caption;
    Rect rect;
    bool value = false;
    int tabIndex = -1;
    bool visible = true;
    bool enabled = true;
    std::optional<FontSpec> font;
    bool operator==(const Design&) const = default;
  };
  OptionButton(ControlHost& host, QWidget* parent, const Design& design);

  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  bool Value() const;
  // Selecting raises Click (also when already selected, as clicking it does); clearing does not.
  void SetValue(bool value);
  bool TakesFocus() const override { return true; }
  bool NamedByItsCaption() const override { return true; }
  void OnClick(Handler handler) { click_ = std::move(handler); }

  Design CurrentDesign() const;

 private:
  QRadioButton* button_;  // the widget, owned by Control
  QString caption_;
  Handler click_;
};

// A frame groups controls: their places are relative to the frame.
class Frame : public Control {
 public:
  struct Design {
    QString name;
    int index = -1;
    QString caption;
    Rect rect;
    int tabIndex = -1;
    bool visible = true;
    bool enabled = true;
    std::optional<FontSpec> font;
    bool operator==(const Design&) const = default;
  };
  Frame(ControlHost& host, QWidget* parent, const Design& design);

  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  bool NamedByItsCaption() const override { return true; }

  Design CurrentDesign() const;

 private:
  QGroupBox* box_;  // the widget, owned by Control
  QString caption_;
};

class ListBox : public Control {
 public:
  struct Design {
    QString name;
    int index = -1;
    Rect rect;
    bool sorted = false;
    int tabIndex = -1;
    bool visible = true;
    bool enabled = true;
    std::optional<FontSpec> font;
    bool operator==(const Design&) const = default;
  };
  ListBox(ControlHost& host, QWidget* parent, const Design& design);

  // Adds at the end (or in order when sorted), or before position `at` (from 0).
  void AddItem(const QString& item, std::optional<int> at = {});
  // Out-of-range positions raise kErrInvalidCall.
  void RemoveItem(int at);
  void Clear();
  int ListCount() const;
  QString List(int at) const;
  // The selected position from 0, or -1.
  int ListIndex() const;
  void SetListIndex(int at);
  bool TakesFocus() const override { return true; }
  void OnClick(Handler handler) { click_ = std::move(handler); }

  Design CurrentDesign() const;

 private:
  QListWidget* list_;  // the widget, owned by Control
  bool sorted_;
  Handler click_;
};

// A picture box shows its picture at its own size from the top left corner, neither stretched
// nor growing the box.
class PictureBox : public Control {
 public:
  struct Design {
    QString name;
    int index = -1;
    Rect rect;
    bool border = true;
    bool autoRedraw = false;
    Picture picture;
    int tabIndex = -1;
    bool visible = true;
    bool enabled = true;
    std::optional<FontSpec> font;
    bool operator==(const Design&) const = default;
  };
  PictureBox(ControlHost& host, QWidget* parent, const Design& design);

  const Picture& GetPicture() const { return picture_; }
  void SetPicture(const Picture& picture);
  // x and y in twips from the box's top left corner.
  void OnMouseDown(MouseHandler handler) { mouseDown_ = std::move(handler); }

  Design CurrentDesign() const;

 private:
  internal::PictureWidget* canvas_;  // the widget, owned by Control
  bool border_;
  bool autoRedraw_;
  Picture picture_;
  MouseHandler mouseDown_;
};

// ---------------------------------------------------------------------------------------------

// A timer raises Timer once per Interval while Enabled. A tick never starts while the timer's
// own handler is still running (for instance while it shows a message box): ticks that fall due
// meanwhile are dropped. An interval of 0 never ticks.
class Timer {
 public:
  struct Design {
    QString name;
    int interval = 0;  // milliseconds
    bool enabled = true;
  };
  // `events` delivers the windows' held key releases before each tick.
  Timer(const Design& design, EventOrder& events);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  const QString& Name() const { return name_; }
  int Interval() const { return interval_; }
  void SetInterval(int milliseconds);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  void OnTimer(Handler handler) { timer_ = std::move(handler); }
  // Delivers one tick now, as the clock would (for tests).
  void Tick();

 private:
  void Update();

  QString name_;
  int interval_;
  bool enabled_;
  bool inHandler_ = false;
  EventOrder& events_;
  std::unique_ptr<QTimer> qtimer_;
  Handler timer_;
};

// A menu item: a caption with an & access key, an optional shortcut ("F2", "Ctrl+H"), and a check
// mark that only the program sets: choosing the item runs Click and leaves the mark alone. A
// caption "-" or an empty caption makes a separator.
class MenuItem {
 public:
  struct Design {
    QString name;
    QString caption;
    QString shortcut;
    bool checked = false;
    bool enabled = true;
    bool visible = true;
  };
  ~MenuItem();
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  const QString& Name() const { return name_; }
  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool IsSeparator() const;
  void OnClick(Handler handler) { click_ = std::move(handler); }
  // Chooses the item as the user would.
  void Click();

  QAction* Action() const { return action_; }

 private:
  friend class Form;
  MenuItem(const Design& design, QAction* action, QMenu* submenu);

  QString name_;
  QString caption_;
  bool checked_;
  bool enabled_;
  bool visible_;
  QAction* action_;
  QMenu* submenu_;  // for an item that holds others
  Handler click_;
};

}  // namespace rt
