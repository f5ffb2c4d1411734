// A window of the form runtime over QMainWindow: design, lifecycle, focus, keys and menus.
#include "form.h"

#include "application.h"
#include "qt_glue.h"
#include "runtime_error.h"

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
#include <QTimer>

#include <algorithm>
#include <set>

namespace rt {

namespace {

std::set<Form*>& LiveForms() {
  static std::set<Form*> forms;
  return forms;
}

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

// Key codes as the programs know them (the desktop's virtual-key codes), never depending on Shift.
int KeyCodeOf(const QKeyEvent* event) {
  // The digit row is the same ten keys on every PC keyboard: X11 keycodes 10 to 19. Qt's key()
  // gives the shifted symbol there (Shift+1 is Key_Exclam), so the row is read by its keycode.
  const quint32 scan = event->nativeScanCode();
  if (scan >= 10 && scan <= 19 && QGuiApplication::platformName() == u"xcb") {
    return scan == 19 ? '0' : '1' + static_cast<int>(scan - 10);
  }
  const int key = event->key();
  const bool keypad = event->modifiers() & Qt::KeypadModifier;
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return keypad ? 96 + (key - Qt::Key_0) : key;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 112 + (key - Qt::Key_F1);
  switch (key) {
    // Shifted digits where no keycode tells the row (US positions).
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return keypad ? 0 : '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Clear: return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Hiragana_Katakana: return 242;
    case Qt::Key_Zenkaku_Hankaku:
    case Qt::Key_Zenkaku:
    case Qt::Key_Hankaku: return 243;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Henkan: return 28;
    case Qt::Key_Muhenkan: return 29;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Print: return 44;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Meta:
    case Qt::Key_Super_L: return 91;
    case Qt::Key_Super_R: return 92;
    case Qt::Key_Menu: return 93;
    case Qt::Key_Asterisk: return keypad ? 106 : '8';
    case Qt::Key_Plus: return keypad ? 107 : 187;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return keypad ? 109 : 189;
    case Qt::Key_Period:
    case Qt::Key_Greater: return keypad ? 110 : 190;
    case Qt::Key_Slash:
    case Qt::Key_Question: return keypad ? 111 : 191;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_ScrollLock: return 145;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 186;
    case Qt::Key_Equal: return 187;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 188;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return 192;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 219;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
    case Qt::Key_yen: return 220;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 221;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 222;
    default: return 0;
  }
}

}  // namespace

Form::Form(const FormDesign& design) : caption_(design.caption), design_(design) {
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
  LiveForms().insert(this);
}

Form::~Form() {
  LiveForms().erase(this);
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

double Form::Left() const { return TwipsFromPixels(window_->frameGeometry().left()); }
double Form::Top() const { return TwipsFromPixels(window_->frameGeometry().top()); }
double Form::Width() const { return TwipsFromPixels(window_->frameGeometry().width()); }
double Form::Height() const { return TwipsFromPixels(window_->frameGeometry().height()); }

void Form::Move(double left, std::optional<double> top, std::optional<double> width, std::optional<double> height) {
  if ((width && *width < 0) || (height && *height < 0)) throw RuntimeError(kErrInvalidProperty);
  window_->move(PixelsFromTwips(left), top ? PixelsFromTwips(*top) : window_->frameGeometry().top());
  if (width || height) {
    // Outer sizes: take off what the frame adds around the window's geometry.
    const QRect frame = window_->frameGeometry();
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

// Buttons, check boxes, option buttons, frames and labels say their own captions (Qt reads them).
bool NamedByItsCaption(const Control& control) {
  return dynamic_cast<const Label*>(&control) || dynamic_cast<const CommandButton*>(&control) ||
         dynamic_cast<const CheckBox*>(&control) || dynamic_cast<const OptionButton*>(&control) ||
         dynamic_cast<const Frame*>(&control);
}

QString CaptionOf(const Control& control) {
  if (const auto* label = dynamic_cast<const Label*>(&control)) return QString(label->Caption()).remove(u'&');
  if (const auto* frame = dynamic_cast<const Frame*>(&control)) return QString(frame->Caption()).remove(u'&');
  return {};
}

}  // namespace

// Whether a control that needs a label (a text box, a list) stands just right of the label on its
// line: then the label is that control's, not one for a control below it. Buttons beside a label
// have captions of their own and take nothing from it.
bool Form::LabelsItsOwnLine(const Label& label, const Frame* container) const {
  const double labelRight = label.Left() + label.Width();
  for (const auto& other : controls_) {
    if (ContainerOf(other.get()) != container || !other->TakesFocus() || NamedByItsCaption(*other)) continue;
    const bool sameLine = other->Top() < label.Top() + label.Height() && other->Top() + other->Height() > label.Top();
    if (sameLine && other->Left() >= labelRight - 60 && other->Left() - labelRight < 600) return true;
  }
  return false;
}

// A control without a caption of its own is named, in this order: by the name the program gave
// it; by the label that stands before it in its container (on its left on the same line, or else
// just above it); by the caption of the frame that holds it. The name follows that label or frame
// when its caption changes. Its design name ("txtJapanese", "Text1") is never a name: a control
// nothing names stays nameless, and a screen reader says what kind of control it is.
void Form::NameForScreenReaders(Control& control) {
  QWidget* widget = control.Widget();
  nameSources_.erase(&control);
  if (NamedByItsCaption(control)) return;
  if (!control.AccessibleName().isEmpty()) {
    widget->setAccessibleName(control.AccessibleName());
    return;
  }
  const Control* source = nullptr;
  // Control array elements are loaded at element 0's place and only then moved to their own, so
  // no label's place says anything about them.
  if (control.Index() < 0) {
    constexpr double kSlack = 60;  // twips a label may reach into the control's line or column
    const Frame* container = ContainerOf(&control);
    const Label* left = nullptr;
    const Label* above = nullptr;
    for (const auto& other : controls_) {
      const auto* label = dynamic_cast<const Label*>(other.get());
      if (!label || label->Caption().isEmpty() || ContainerOf(label) != container) continue;
      const double labelRight = label->Left() + label->Width();
      const double labelBottom = label->Top() + label->Height();
      const bool sameLine = label->Top() < control.Top() + control.Height() && labelBottom > control.Top();
      if (sameLine && labelRight <= control.Left() + kSlack) {
        if (!left || labelRight > left->Left() + left->Width()) left = label;
      }
      const bool sameColumn = label->Left() < control.Left() + control.Width() && labelRight > control.Left();
      if (sameColumn && labelBottom <= control.Top() + kSlack && control.Top() - labelBottom < 600 &&
          !LabelsItsOwnLine(*label, container)) {
        if (!above || labelBottom > above->Top() + above->Height()) above = label;
      }
    }
    source = left ? left : above;
    if (!source && container && !container->Caption().isEmpty()) source = container;
  }
  if (source) nameSources_[&control] = source;
  widget->setAccessibleName(source ? CaptionOf(*source) : QString());
}

void Form::CaptionChanged(const Control& captioned) {
  for (const auto& [control, source] : nameSources_) {
    if (source == &captioned) control->Widget()->setAccessibleName(CaptionOf(captioned));
  }
}

void Form::RemoveControl(Control* control) {
  containers_.erase(control);
  std::erase_if(nameSources_, [control](const auto& entry) { return entry.first == control || entry.second == control; });
  auto it = std::find_if(controls_.begin(), controls_.end(), [control](const auto& c) { return c.get() == control; });
  if (it != controls_.end()) controls_.erase(it);
  UpdateTabOrder();
}

Frame* Form::ContainerOf(const Control* control) const {
  auto it = containers_.find(control);
  return it == containers_.end() ? nullptr : it->second;
}

Timer* Form::AddTimer(const Timer::Design& design) {
  timers_.push_back(std::make_unique<Timer>(design));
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
  bool anyLeft = false;
  for (Form* f : LiveForms()) {
    if (f != this && f->IsLoaded() && f->IsVisible()) anyLeft = true;
  }
  // Only a running main loop may be told to end: exit() without one would make every later
  // event loop (a modal window, a message box) return at once.
  if (!anyLeft && !modalLoop_ && Application::Running()) QCoreApplication::exit(0);
  return true;
}

void Form::HandleClientResize() { RaiseResizeIfChanged(false); }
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

// Under X11 a held key repeats as release-press pairs. Qt marks a pair as auto-repeat only when
// it already has the press at hand as it reads the release; on a busy machine the press can come
// later, and the release would pass for a real one. So a release is held back for a moment: a
// press of the same key with the same server time makes it part of a repeat, anything else
// (another key, a timer's tick, the moment passing) delivers it.
void Form::HandleKey(QEvent* event) {
  auto* key = static_cast<QKeyEvent*>(event);
  const quint32 scan = key->nativeScanCode();
  // Which key this is: its scan code, or (where the platform gives none) Qt's key.
  const quint32 keyId = scan ? scan : static_cast<quint32>(key->key()) | 0x80000000u;
  const int shift = internal::ShiftFromModifiers(key->modifiers());
  if (event->type() == QEvent::KeyPress) {
    auto repeat = std::find_if(pendingReleases_.begin(), pendingReleases_.end(), [&](const PendingRelease& r) {
      return r.key == keyId && r.timestamp == key->timestamp();
    });
    if (repeat != pendingReleases_.end()) {
      pendingReleases_.erase(repeat);
    } else {
      FlushKeyReleases();
    }
    const int code = KeyCodeOf(key);
    pressedKeys_[keyId] = code;
    if (keyDown_) RunHandler([&] { keyDown_(code, shift); });
    return;
  }
  if (key->isAutoRepeat()) return;
  auto it = pressedKeys_.find(keyId);
  const int code = it != pressedKeys_.end() ? it->second : KeyCodeOf(key);
  if (scan && QGuiApplication::platformName() == u"xcb") {
    pendingReleases_.push_back({keyId, code, shift, key->timestamp()});
    if (!releaseTimer_) {
      releaseTimer_ = std::make_unique<QTimer>();
      releaseTimer_->setSingleShot(true);
      QObject::connect(releaseTimer_.get(), &QTimer::timeout, releaseTimer_.get(), [this] { FlushKeyReleases(); });
    }
    releaseTimer_->start(60);
    return;
  }
  if (it != pressedKeys_.end()) pressedKeys_.erase(it);
  if (keyUp_) RunHandler([&] { keyUp_(code, shift); });
}

void Form::FlushKeyReleases() {
  while (!pendingReleases_.empty()) {
    const PendingRelease release = pendingReleases_.front();
    pendingReleases_.erase(pendingReleases_.begin());
    pressedKeys_.erase(release.key);
    if (keyUp_) RunHandler([&] { keyUp_(release.code, release.shift); });
  }
}

void Form::FlushAllKeyReleases() {
  for (Form* form : LiveForms()) form->FlushKeyReleases();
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
