// A window of the form runtime, built from its design, and control arrays.
//
// A program's window derives from Form, adds its controls and menus in design order in its
// constructor, and binds its handlers there. Show() runs Load, shows the window and raises the
// first Resize; closing the window by any means runs Unload once.
#pragma once

#include "runtime/core/key_releases.h"
#include "runtime/core/runtime_error.h"
#include "runtime/forms/controls.h"

#include <QMargins>
#include <QRect>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QMainWindow;
class QWidget;
class QEvent;
class QEventLoop;
class QObject;
class QTimer;

namespace rt {

class EventOrder;

enum class Border { None, FixedSingle, Sizable, FixedDialog };
enum class WindowState { Normal = 0, Minimized = 1, Maximized = 2 };

struct Point {
  double left = 0;
  double top = 0;
};
struct Size {
  double width = 0;
  double height = 0;
};

struct FormDesign {
  QString name;
  QString caption;
  Size clientTwips;               // the client area, under the menu bar
  std::optional<Point> position;  // the outer top left corner on the screen; else the system's place
  Border border = Border::Sizable;
  bool minButton = true;
  bool maxButton = true;
  WindowState windowState = WindowState::Normal;
  QString icon;             // a file or resource path; empty for none
  FontSpec font;            // the window's font, and its controls' unless they name one
  bool dropTarget = false;  // the window takes drops of files over its client area (see DropSite)
};

class Form : public DropSite, public ControlHost {
 public:
  explicit Form(const FormDesign& design);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const QString& Name() const { return design_.name; }
  const QString& Caption() const { return caption_; }
  // Raises no event.
  void SetCaption(const QString& caption);

  // The outer size and place, frame included.
  double Left() const;
  double Top() const;
  double Width() const;
  double Height() const;
  void Move(double left, std::optional<double> top = {}, std::optional<double> width = {},
            std::optional<double> height = {});
  void SetWidth(double width) { Move(Left(), Top(), width); }
  void SetHeight(double height) { Move(Left(), Top(), Width(), height); }
  // The client area.
  double ScaleWidth() const;
  double ScaleHeight() const;
  rt::WindowState WindowState() const;
  void SetWindowState(rt::WindowState state);

  // Runs Load (once), shows the window and raises Resize.
  void Show();
  // As Show, and returns when the window has been unloaded.
  void ShowModal();
  // Runs Unload and closes the window. Nothing happens for a window not loaded.
  void Unload();
  void Hide();
  bool IsLoaded() const { return loaded_ && !unloaded_; }
  bool IsVisible() const;

  void OnLoad(Handler handler) { load_ = std::move(handler); }
  void OnResize(Handler handler) { resize_ = std::move(handler); }
  void OnUnload(Handler handler) { unload_ = std::move(handler); }
  // Raised once, soon after the first show, when the frame the window manager drew around the
  // window differs from the one known before the show: a manager that announces no frame (twm)
  // frames the window only as it maps it, so a place worked out from Width and Height before the
  // show was off by the frame. Not raised where the frame was announced, nor without a frame.
  //   OnFrameKnown([this] { Move((ScreenWidth() - Width()) / 2, (ScreenHeight() - Height()) / 2); });
  void OnFrameKnown(Handler handler) { frameKnown_ = std::move(handler); }
  // Keys that reach the window itself. The key code names the physical key (key_codes.h), so
  // Shift never changes it; a key held down repeats KeyDown and raises KeyUp once, when it is let
  // go.
  void OnKeyDown(KeyHandler handler) { keyDown_ = std::move(handler); }
  void OnKeyUp(KeyHandler handler) { keyUp_ = std::move(handler); }
  // Mouse presses on the window's own client area.
  void OnMouseDown(MouseHandler handler) { mouseDown_ = std::move(handler); }

  // The window behind the form, for the runtime and for tests.
  QMainWindow* Window() const { return window_; }
  // The widget of the client area.
  QWidget* Client() const { return client_; }
  const FontSpec& Font() const override { return design_.font; }

  // Adds a control of kind T to the window or to a frame. Controls are added in design order:
  // an earlier control lies over a later one where they overlap.
  template <typename T>
  T* Add(const typename T::Design& design, Frame* container = nullptr) {
    auto control = std::make_unique<T>(*this, ContainerWidget(container), design);
    T* raw = control.get();
    Adopt(std::move(control), container);
    return raw;
  }
  Label* AddLabel(const Label::Design& d, Frame* in = nullptr) { return Add<Label>(d, in); }
  TextBox* AddTextBox(const TextBox::Design& d, Frame* in = nullptr) { return Add<TextBox>(d, in); }
  CommandButton* AddCommandButton(const CommandButton::Design& d, Frame* in = nullptr) {
    return Add<CommandButton>(d, in);
  }
  CheckBox* AddCheckBox(const CheckBox::Design& d, Frame* in = nullptr) { return Add<CheckBox>(d, in); }
  OptionButton* AddOptionButton(const OptionButton::Design& d, Frame* in = nullptr) { return Add<OptionButton>(d, in); }
  Frame* AddFrame(const Frame::Design& d, Frame* in = nullptr) { return Add<Frame>(d, in); }
  ListBox* AddListBox(const ListBox::Design& d, Frame* in = nullptr) { return Add<ListBox>(d, in); }
  PictureBox* AddPictureBox(const PictureBox::Design& d, Frame* in = nullptr) { return Add<PictureBox>(d, in); }
  Timer* AddTimer(const Timer::Design& design);
  // A top-level menu (parent null) or an item of `parent`.
  MenuItem* AddMenu(const MenuItem::Design& design, MenuItem* parent = nullptr);

  // Removes a control that was added at run time.
  void RemoveControl(Control* control);
  Frame* ContainerOf(const Control* control) const;
  // Controls that can take the focus, in tab order.
  std::vector<Control*> TabOrder() const;
  // The tab index after the highest one in use.
  int NextTabIndex() const;
  // Re-reads the tab indexes into the focus chain.
  void UpdateTabOrder() override;

  // Names a control for screen readers, and renames the controls a caption names (ControlHost).
  void NameForScreenReaders(Control& control) override;
  void CaptionChanged(const Control& captioned, const QString& caption) override;

  // For the runtime's event plumbing.
  void HandleClientResize();
  void HandleStateChange();
  void HandleFrameMaybeKnown();
  bool HandleClose();
  void HandleKey(QEvent* event);
  // Delivers the KeyUp events held back to tell auto-repeat from real releases (key_releases.h);
  // a timer's tick does this first for every window (EventOrder), so a handler never misses one.
  void DeliverKeyReleases();
  void HandleMouse(QEvent* event);
  bool HandleShortcutKey(QEvent* event);

 private:
  QWidget* ContainerWidget(Frame* container) const;
  void Adopt(std::unique_ptr<Control> control, Frame* container);
  void RaiseResizeIfChanged(bool force);
  // The frame included (see form.cpp); the frame the window manager is to give, asked once.
  QRect OuterGeometry() const;
  void PlaceFrameBeforeFirstShow();
  QMargins ExpectedFrame() const;
  void FocusFirst();

  QString caption_;
  FormDesign design_;
  QMainWindow* window_;  // owned; deleted in the destructor
  QWidget* client_;
  std::vector<std::unique_ptr<Control>> controls_;
  std::map<const Control*, Frame*> containers_;
  std::map<const Control*, const Control*> nameSources_;  // a control to the label or frame naming it
  std::vector<std::unique_ptr<Timer>> timers_;
  std::vector<std::unique_ptr<MenuItem>> menus_;
  std::unique_ptr<QObject> filter_;
  bool loaded_ = false;
  bool shown_ = false;
  bool unloaded_ = false;
  bool closing_ = false;
  bool resized_ = false;
  bool frameKnownRaised_ = false;
  mutable std::optional<QMargins> expectedFrame_;
  QEventLoop* modalLoop_ = nullptr;
  double lastScaleWidth_ = -1;
  double lastScaleHeight_ = -1;
  rt::WindowState lastState_ = rt::WindowState::Normal;
  EventOrder& events_;
  KeyReleaseHoldBack keys_;  // keys by their scan code
  std::unique_ptr<QTimer> releaseTimer_;
  Handler load_;
  Handler resize_;
  Handler unload_;
  Handler frameKnown_;
  KeyHandler keyDown_;
  KeyHandler keyUp_;
  MouseHandler mouseDown_;
};

// One name with integer indexes. The elements of the design are added with Add(); Load(i)
// creates element i as a copy of element 0's current properties (place, size, font, caption or
// text, value), hidden until made visible, in element 0's container and at the end of the tab
// order. Handlers set on the array reach every element, present and future, with its index.
template <typename T>
class ControlArray {
 public:
  explicit ControlArray(Form& form) : form_(form) {}

  // Registers a design element; its index comes from its design.
  T* Add(T* element) {
    elements_[element->Index()] = element;
    for (const auto& bind : binders_) bind(*element);
    return element;
  }
  // Loading an index in use raises kErrAlreadyLoaded; without element 0, kErrNoSuchElement.
  T& Load(int index);
  // Removes an element loaded at run time; an index not loaded raises kErrNoSuchElement.
  void Unload(int index);

  // A missing element raises kErrNoSuchElement.
  T& operator[](int index) const;
  bool Exists(int index) const { return elements_.count(index) != 0; }
  int Count() const { return static_cast<int>(elements_.size()); }
  int LBound() const { return elements_.empty() ? 0 : elements_.begin()->first; }
  int UBound() const { return elements_.empty() ? -1 : elements_.rbegin()->first; }

  // Runs `bind` on every element now and on every element loaded later.
  void ForEach(std::function<void(T&)> bind) {
    for (auto& [index, element] : elements_) bind(*element);
    binders_.push_back(std::move(bind));
  }
  template <typename F>
  void OnClick(F handler) {
    ForEach([handler](T& e) { e.OnClick([handler, &e] { handler(e.Index()); }); });
  }
  template <typename F>
  void OnChange(F handler) {
    ForEach([handler](T& e) { e.OnChange([handler, &e] { handler(e.Index()); }); });
  }
  template <typename F>
  void OnMouseDown(F handler) {
    ForEach([handler](T& e) {
      e.OnMouseDown(
          [handler, &e](int button, int shift, double x, double y) { handler(e.Index(), button, shift, x, y); });
    });
  }

 private:
  Form& form_;
  std::map<int, T*> elements_;
  std::vector<std::function<void(T&)>> binders_;
};

template <typename T>
T& ControlArray<T>::Load(int index) {
  if (Exists(index)) throw RuntimeError(kErrAlreadyLoaded);
  if (!Exists(0)) throw RuntimeError(kErrNoSuchElement);
  T& first = *elements_.at(0);
  typename T::Design design = first.CurrentDesign();
  design.index = index;
  design.visible = false;
  design.tabIndex = form_.NextTabIndex();
  T* element = form_.template Add<T>(design, form_.ContainerOf(&first));
  return *Add(element);
}

template <typename T>
void ControlArray<T>::Unload(int index) {
  auto it = elements_.find(index);
  if (it == elements_.end()) throw RuntimeError(kErrNoSuchElement);
  T* element = it->second;
  elements_.erase(it);
  form_.RemoveControl(element);
}

template <typename T>
T& ControlArray<T>::operator[](int index) const {
  auto it = elements_.find(index);
  if (it == elements_.end()) throw RuntimeError(kErrNoSuchElement);
  return *it->second;
}

}  // namespace rt
