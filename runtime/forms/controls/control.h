// What every control of a window has: a place and size in twips, a font, visibility, focus and a
// tab index, and what it needs of the window it lies on.
#pragma once

#include "runtime/core/units.h"
#include "runtime/forms/controls/appearance.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace rt {

class Control;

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

    // The fields every kind's design shares.
    template <typename Design>
    static Common Of(const Design& d) {
      return {.name = d.name,
              .index = d.index,
              .rect = d.rect,
              .tabIndex = d.tabIndex,
              .visible = d.visible,
              .enabled = d.enabled,
              .font = d.font};
    }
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

}  // namespace rt
