// A list box: a list of texts, one of which may be the current one.
#include "runtime/forms/controls/list_box.h"

#include "runtime/core/runtime_error.h"
#include "runtime/forms/application.h"
#include "runtime/forms/internal/qt_glue.h"

#include <QListWidget>

namespace rt {

// Wraps a Qt list widget that holds the texts and the current row, so both are read from it on
// demand. Positions count from 0 and are checked before they reach Qt. A user's click comes
// through itemClicked and RunHandler, while SetListIndex calls the same handler directly, nested
// in the caller.
ListBox::ListBox(ControlHost& host, QWidget* parent, const Design& d)
    : Control(host, new QListWidget(parent), Common::Of(d)),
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
  if (at && (*at < 0 || *at > list_->count())) throw RuntimeError(kErrInvalidCall);
  // A sorted list checks the position but does not use it. With 3 items, position 3 appends and 4
  // raises.
  if (at && !sorted_)
    list_->insertItem(*at, item);
  else
    list_->addItem(item);
}

void ListBox::RemoveItem(int at) {
  if (at < 0 || at >= list_->count()) throw RuntimeError(kErrInvalidCall);
  // takeItem hands over ownership of the item, so it must be deleted here.
  delete list_->takeItem(at);
}

void ListBox::Clear() { list_->clear(); }

int ListBox::ListCount() const { return list_->count(); }

QString ListBox::List(int at) const {
  if (at < 0 || at >= list_->count()) return {};
  return list_->item(at)->text();
}

int ListBox::ListIndex() const { return list_->currentRow(); }

// -1 clears the current row. Click runs for any accepted value, even -1 or the row already
// current.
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

}  // namespace rt
