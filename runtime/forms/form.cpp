// A window of the form runtime over QMainWindow: design, lifecycle, focus, keys and menus.
#include "runtime/forms/form.h"

#include "runtime/core/key_codes.h"
#include "runtime/core/label_places.h"
#include "runtime/core/runtime_error.h"
#include "runtime/forms/application.h"
#include "runtime/forms/event_order.h"
#include "runtime/forms/internal/qt_glue.h"
#include "runtime/platform/platform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace rt {

namespace {

// The QMainWindow of a form hands its events to the form.
class FormWindow : public QMainWindow {
 public:
  explicit FormWindow(Form& form) : form_(form) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (form_.HandleClose())
      event->accept();
    else
      event->ignore();
  }
  void changeEvent(QEvent* event) override {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) form_.HandleStateChange();
  }
  // Qt learns the frame a window manager put around the window from the move and resize that
  // framing it brings.
  void moveEvent(QMoveEvent* event) override {
    QMainWindow::moveEvent(event);
    form_.HandleFrameMaybeKnown();
  }
  void resizeEvent(QResizeEvent* event) override {
    QMainWindow::resizeEvent(event);
    form_.HandleFrameMaybeKnown();
  }
  void keyPressEvent(QKeyEvent* event) override { form_.HandleKey(event); }
  void keyReleaseEvent(QKeyEvent* event) override { form_.HandleKey(event); }

 private:
  Form& form_;
};

// Watches the client area (size, mouse) and, application-wide, the keys that press a window's
// default and cancel buttons.
class FormFilter : public QObject {
 public:
  FormFilter(Form& form, QWidget* client) : form_(form), client_(client) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Resize:
        if (watched == client_) form_.HandleClientResize();
        break;
      case QEvent::MouseButtonPress:
        if (watched == client_) form_.HandleMouse(event);
        break;
      case QEvent::KeyPress:
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == form_.Window()) {
          return form_.HandleShortcutKey(event);
        }
        break;
      default: break;
    }
    return false;
  }

 private:
  Form& form_;
  QWidget* client_;
};

}  // namespace

Form::Form(const FormDesign& design) : caption_(design.caption), design_(design), events_(EventOrder::OfApplication()) {
  auto* window = new FormWindow(*this);
  window_ = window;
  window_->setObjectName(design.name);
  window_->setAttribute(Qt::WA_DeleteOnClose, false);
  window_->setWindowTitle(caption_);
  window_->setFont(internal::QtFont(design.font));
  client_ = new QWidget(window_);
  client_->setObjectName(design.name + QStringLiteral("_client"));
  window_->setCentralWidget(client_);
  if (!design.icon.isEmpty()) window_->setWindowIcon(QIcon(design.icon));

  Qt::WindowFlags flags = Qt::Window;
  if (design.border == Border::None) {
    flags |= Qt::FramelessWindowHint;
  } else if (design.border != Border::Sizable || !design.minButton || !design.maxButton) {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (design.minButton) flags |= Qt::WindowMinimizeButtonHint;
    if (design.maxButton) flags |= Qt::WindowMaximizeButtonHint;
  }
  window_->setWindowFlags(flags);
  window_->resize(PixelsFromTwips(design.clientTwips.width), PixelsFromTwips(design.clientTwips.height));
  if (design.position) {
    window_->move(PixelsFromTwips(design.position->left), PixelsFromTwips(design.position->top));
  }

  if (design.dropTarget) AttachDropSite(client_);

  filter_ = std::make_unique<FormFilter>(*this, client_);
  client_->installEventFilter(filter_.get());
  qApp->installEventFilter(filter_.get());
  events_.AddWindow({.id = this,
                     .deliverKeyReleases = [this] { DeliverKeyReleases(); },
                     .isOpen = [this] { return IsLoaded() && IsVisible(); }});
}

Form::~Form() {
  events_.RemoveWindow(this);
  filter_.reset();
  while (!controls_.empty()) controls_.pop_back();  // later controls first: a frame outlives what it holds
  menus_.clear();
  timers_.clear();
  delete window_;
}

void Form::SetCaption(const QString& caption) {
  caption_ = caption;
  window_->setWindowTitle(caption);
}

// The outer place and size is the frame's, also before the window is first shown: a window that
// centres itself from its Load handler must know how large its frame will be, or it stands off
// centre by the frame, or jumps there once the window manager has framed it.
QRect Form::OuterGeometry() const {
  if (shown_) {
    const QRect frame = window_->frameGeometry();
    // Until Qt has heard of the frame from the window manager, the one it announced stands.
    if (frame != window_->geometry() || !expectedFrame_) return frame;
    return window_->geometry().marginsAdded(*expectedFrame_);
  }
  // Not yet shown, the window's place is where its frame is to go.
  const QRect inner = window_->geometry();
  const QMargins frame = ExpectedFrame();
  return QRect(inner.topLeft(), inner.size().grownBy(frame));
}

// Until the first show, a window's place is where its frame is to go (OuterGeometry). Qt hands a
// window it has made a client place, which the window manager then frames outside it (seen under
// openbox: the frame one title bar too high); so the client goes inside the frame expected there.
void Form::PlaceFrameBeforeFirstShow() {
  if (!window_->testAttribute(Qt::WA_Moved) || !window_->testAttribute(Qt::WA_WState_Created)) return;
  const QMargins frame = ExpectedFrame();
  if (frame.isNull()) return;
  window_->move(window_->geometry().topLeft() + QPoint(frame.left(), frame.top()));
}

QMargins Form::ExpectedFrame() const {
  if (!expectedFrame_) {
    expectedFrame_ = design_.border != Border::None ? platform::Current().ExpectedFrame(window_) : QMargins();
  }
  return *expectedFrame_;
}

double Form::Left() const { return TwipsFromPixels(OuterGeometry().left()); }
double Form::Top() const { return TwipsFromPixels(OuterGeometry().top()); }
double Form::Width() const { return TwipsFromPixels(OuterGeometry().width()); }
double Form::Height() const { return TwipsFromPixels(OuterGeometry().height()); }

void Form::Move(double left, std::optional<double> top, std::optional<double> width, std::optional<double> height) {
  if ((width && *width < 0) || (height && *height < 0)) throw RuntimeError(kErrInvalidProperty);
  window_->move(PixelsFromTwips(left), top ? PixelsFromTwips(*top) : OuterGeometry().top());
  if (width || height) {
    // Outer sizes: take off what the frame adds around the window's geometry.
    const QRect frame = OuterGeometry();
    const QRect inner = window_->geometry();
    const int w = width ? PixelsFromTwips(*width) - (frame.width() - inner.width()) : inner.width();
    const int h = height ? PixelsFromTwips(*height) - (frame.height() - inner.height()) : inner.height();
    const QSize size(std::max(w, 0), std::max(h, 0));
    if (design_.border == Border::Sizable) {
      window_->resize(size);
    } else {
      window_->setFixedSize(size);
    }
  }
}

double Form::ScaleWidth() const { return TwipsFromPixels(client_->width()); }
double Form::ScaleHeight() const { return TwipsFromPixels(client_->height()); }

rt::WindowState Form::WindowState() const {
  const Qt::WindowStates state = window_->windowState();
  if (state & Qt::WindowMinimized) return rt::WindowState::Minimized;
  if (state & Qt::WindowMaximized) return rt::WindowState::Maximized;
  return rt::WindowState::Normal;
}

void Form::SetWindowState(rt::WindowState state) {
  switch (state) {
    case rt::WindowState::Minimized: window_->setWindowState(Qt::WindowMinimized); break;
    case rt::WindowState::Maximized: window_->setWindowState(Qt::WindowMaximized); break;
    case rt::WindowState::Normal: window_->setWindowState(Qt::WindowNoState); break;
  }
}

bool Form::IsVisible() const { return window_->isVisible(); }

QWidget* Form::ContainerWidget(Frame* container) const { return container ? container->Widget() : client_; }

void Form::Adopt(std::unique_ptr<Control> control, Frame* container) {
  // Design order is front to back: each new control goes behind those already there.
  control->Widget()->lower();
  containers_[control.get()] = container;
  controls_.push_back(std::move(control));
  if (loaded_) {
    UpdateTabOrder();
    NameForScreenReaders(*controls_.back());
  }
}

namespace {

// What a screen reader says for a label's or frame's caption: its text without the access key's &.
QString SpokenCaption(QString caption) { return caption.remove(u'&'); }

}  // namespace

// A control without a caption of its own is named, in this order: by the name the program gave
// it; by the label that stands before it in its container (on its left on the same line, or else
// just above it); by the caption of the frame that holds it. The name follows that label or frame
// when its caption changes. Its design name ("txtJapanese", "Text1") is never a name: a control
// nothing names stays nameless, and a screen reader says what kind of control it is.
void Form::NameForScreenReaders(Control& control) {
  QWidget* widget = control.Widget();
  nameSources_.erase(&control);
  if (control.NamedByItsCaption()) return;
  if (!control.AccessibleName().isEmpty()) {
    widget->setAccessibleName(control.AccessibleName());
    return;
  }
  const Control* source = nullptr;
  QString caption;
  // Control array elements are loaded at element 0's place and only then moved to their own, so
  // no label's place says anything about them.
  if (control.Index() < 0) {
    const Frame* container = ContainerOf(&control);
    auto placeOf = [](const Control& c) { return Place{c.Left(), c.Top(), c.Width(), c.Height()}; };
    std::vector<const Label*> labels;
    std::vector<Place> labelPlaces;
    std::vector<Place> needingLabels;
    for (const auto& other : controls_) {
      if (ContainerOf(other.get()) != container) continue;
      if (other->TakesFocus() && !other->NamedByItsCaption()) needingLabels.push_back(placeOf(*other));
      const auto* label = dynamic_cast<const Label*>(other.get());
      if (!label || label->Caption().isEmpty()) continue;
      labels.push_back(label);
      labelPlaces.push_back(placeOf(*label));
    }
    if (const auto named = NamingLabel(placeOf(control), labelPlaces, needingLabels)) {
      source = labels[*named];
      caption = labels[*named]->Caption();
    } else if (container && !container->Caption().isEmpty()) {
      source = container;
      caption = container->Caption();
    }
  }
  if (source) nameSources_[&control] = source;
  widget->setAccessibleName(SpokenCaption(caption));
}

void Form::CaptionChanged(const Control& captioned, const QString& caption) {
  for (const auto& [control, source] : nameSources_) {
    if (source == &captioned) control->Widget()->setAccessibleName(SpokenCaption(caption));
  }
}

void Form::RemoveControl(Control* control) {
  containers_.erase(control);
  std::erase_if(nameSources_,
                [control](const auto& entry) { return entry.first == control || entry.second == control; });
  auto it = std::find_if(controls_.begin(), controls_.end(), [control](const auto& c) { return c.get() == control; });
  if (it != controls_.end()) controls_.erase(it);
  UpdateTabOrder();
}

Frame* Form::ContainerOf(const Control* control) const {
  auto it = containers_.find(control);
  return it == containers_.end() ? nullptr : it->second;
}

Timer* Form::AddTimer(const Timer::Design& design) {
  timers_.push_back(std::make_unique<Timer>(design, events_));
  return timers_.back().get();
}

MenuItem* Form::AddMenu(const MenuItem::Design& design, MenuItem* parent) {
  QAction* action = nullptr;
  QMenu* submenu = nullptr;
  if (!parent) {
    submenu = window_->menuBar()->addMenu(design.caption);
    action = submenu->menuAction();
  } else {
    if (!parent->submenu_) {
      parent->submenu_ = new QMenu(window_);
      parent->action_->setMenu(parent->submenu_);
    }
    action = parent->submenu_->addAction(design.caption);
  }
  menus_.push_back(std::unique_ptr<MenuItem>(new MenuItem(design, action, submenu)));
  MenuItem* item = menus_.back().get();
  action->setSeparator(item->IsSeparator());
  return item;
}

std::vector<Control*> Form::TabOrder() const {
  std::vector<Control*> order;
  for (const auto& c : controls_) {
    if (c->TakesFocus()) order.push_back(c.get());
  }
  // Controls without a tab index follow those with one, in design order.
  std::stable_sort(order.begin(), order.end(), [](const Control* a, const Control* b) {
    const int ta = a->TabIndex() < 0 ? INT_MAX : a->TabIndex();
    const int tb = b->TabIndex() < 0 ? INT_MAX : b->TabIndex();
    return ta < tb;
  });
  return order;
}

int Form::NextTabIndex() const {
  int next = 0;
  for (const auto& c : controls_) next = std::max(next, c->TabIndex() + 1);
  return next;
}

void Form::UpdateTabOrder() {
  const std::vector<Control*> order = TabOrder();
  for (size_t i = 0; i + 1 < order.size(); ++i) QWidget::setTabOrder(order[i]->Widget(), order[i + 1]->Widget());
}

void Form::FocusFirst() {
  for (Control* c : TabOrder()) {
    if (c->CanFocus()) {
      c->Widget()->setFocus(Qt::TabFocusReason);
      return;
    }
  }
  // Nothing takes the keyboard: the window itself gets the keys.
  client_->setFocusPolicy(Qt::StrongFocus);
  client_->setFocus(Qt::OtherFocusReason);
}

void Form::Show() {
  if (unloaded_) return;
  if (!loaded_) {
    loaded_ = true;
    // The client size of the design is the area under the menu bar.
    if (window_->menuWidget()) {
      const int menuHeight = window_->menuBar()->heightForWidth(window_->width());
      window_->resize(window_->width(), PixelsFromTwips(design_.clientTwips.height) +
                                            std::max(menuHeight, window_->menuBar()->sizeHint().height()));
    }
    if (design_.border != Border::Sizable) window_->setFixedSize(window_->size());
    if (QLayout* layout = window_->layout()) layout->activate();
    UpdateTabOrder();
    for (const auto& control : controls_) NameForScreenReaders(*control);
    if (load_) RunHandler(load_);
    if (unloaded_) return;
    switch (design_.windowState) {
      case rt::WindowState::Minimized: window_->setWindowState(Qt::WindowMinimized); break;
      case rt::WindowState::Maximized: window_->setWindowState(Qt::WindowMaximized); break;
      case rt::WindowState::Normal: break;
    }
  }
  const bool first = !shown_;
  if (first) PlaceFrameBeforeFirstShow();
  window_->show();
  shown_ = true;
  if (first) FocusFirst();
  RaiseResizeIfChanged(first);
}

void Form::ShowModal() {
  window_->setWindowModality(Qt::ApplicationModal);
  Show();
  if (unloaded_) return;
  QEventLoop loop;
  modalLoop_ = &loop;
  loop.exec();
  modalLoop_ = nullptr;
}

void Form::Unload() {
  if (!loaded_ || unloaded_) return;
  window_->close();
}

void Form::Hide() { window_->hide(); }

bool Form::HandleClose() {
  if (!unloaded_) {
    unloaded_ = true;
    if (unload_) RunHandler(unload_);
  }
  if (modalLoop_) modalLoop_->quit();
  // The program ends when its last window has gone (and no modal showing waits for one).
  const bool anyLeft = events_.AnyOpenBesides(this);
  // Only a running main loop may be told to end: exit() without one would make every later
  // event loop (a modal window, a message box) return at once.
  if (!anyLeft && !modalLoop_ && Application::Running()) QCoreApplication::exit(0);
  return true;
}

void Form::HandleClientResize() { RaiseResizeIfChanged(false); }

void Form::HandleFrameMaybeKnown() {
  if (!shown_ || unloaded_ || frameKnownRaised_ || !frameKnown_) return;
  const QRect inner = window_->geometry();
  const QRect outer = window_->frameGeometry();
  const QMargins drawn(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                       outer.bottom() - inner.bottom());
  if (drawn.isNull() || drawn == ExpectedFrame()) return;
  frameKnownRaised_ = true;
  // After the event that brought the frame: the handler may move the window.
  QMetaObject::invokeMethod(
      window_,
      [this] {
        if (!unloaded_) RunHandler(frameKnown_);
      },
      Qt::QueuedConnection);
}

void Form::HandleStateChange() { RaiseResizeIfChanged(false); }

void Form::RaiseResizeIfChanged(bool force) {
  if (!shown_ || unloaded_) return;
  const double w = ScaleWidth();
  const double h = ScaleHeight();
  const rt::WindowState state = WindowState();
  if (!force && resized_ && w == lastScaleWidth_ && h == lastScaleHeight_ && state == lastState_) return;
  resized_ = true;
  lastScaleWidth_ = w;
  lastScaleHeight_ = h;
  lastState_ = state;
  if (resize_) RunHandler(resize_);
}

// Where the window system sends a held key as releases and presses (X11), a release is held back
// until it is known not to be half of a held key's repeat (key_releases.h); elsewhere Qt's own
// auto-repeat mark is all there is.
void Form::HandleKey(QEvent* event) {
  auto* key = static_cast<QKeyEvent*>(event);
  const quint32 scan = key->nativeScanCode();
  // Which key this is: its scan code, or (where the platform gives none) Qt's key.
  const quint32 keyId = scan ? scan : static_cast<quint32>(key->key()) | 0x80000000u;
  const int shift = internal::ShiftFromModifiers(key->modifiers());
  if (event->type() == QEvent::KeyPress) {
    if (!keys_.PairsWithHeld(keyId, key->timestamp())) DeliverKeyReleases();
    const int code = platform::Current().KeyCode(*key);
    keys_.Press(keyId, code);
    if (keyDown_) RunHandler([&] { keyDown_(code, shift); });
    return;
  }
  if (key->isAutoRepeat()) return;
  const std::optional<int> pressedAs = keys_.CodeOfPressed(keyId);
  const int code = pressedAs ? *pressedAs : platform::Current().KeyCode(*key);
  if (scan && platform::Current().HoldsBackKeyReleases()) {
    keys_.Hold({keyId, code, shift}, key->timestamp());
    if (!releaseTimer_) {
      releaseTimer_ = std::make_unique<QTimer>();
      releaseTimer_->setSingleShot(true);
      QObject::connect(releaseTimer_.get(), &QTimer::timeout, releaseTimer_.get(), [this] { DeliverKeyReleases(); });
    }
    releaseTimer_->start(KeyReleaseHoldBack::kHoldMilliseconds);
    return;
  }
  keys_.Forget(keyId);
  if (keyUp_) RunHandler([&] { keyUp_(code, shift); });
}

void Form::DeliverKeyReleases() {
  while (const std::optional<KeyReleaseHoldBack::Release> release = keys_.TakeHeld()) {
    if (keyUp_) RunHandler([&] { keyUp_(release->code, release->shift); });
  }
}

void Form::HandleMouse(QEvent* event) {
  if (!mouseDown_) return;
  auto* mouse = static_cast<QMouseEvent*>(event);
  const int button = internal::ButtonFromQt(mouse->button());
  const QPointF at = mouse->position();
  const int shift = internal::ShiftFromModifiers(mouse->modifiers());
  RunHandler([&] { mouseDown_(button, shift, at.x() * kTwipsPerPixel, at.y() * kTwipsPerPixel); });
}

bool Form::HandleShortcutKey(QEvent* event) {
  auto* key = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
  if (mods != Qt::NoModifier) return false;
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  const bool escape = key->key() == Qt::Key_Escape;
  if (!enter && !escape) return false;
  CommandButton* target = nullptr;
  for (const auto& c : controls_) {
    auto* button = dynamic_cast<CommandButton*>(c.get());
    if (!button || !button->CanFocus()) continue;
    // Enter presses the button that has the focus, else the default one.
    if (enter && button->HasFocus()) {
      target = button;
      break;
    }
    if ((enter && button->IsDefault()) || (escape && button->IsCancel())) target = button;
  }
  if (!target) return false;
  RunHandler([target] { target->Click(); });
  return true;
}

}  // namespace rt
