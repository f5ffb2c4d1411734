// The directory list box over a QTreeWidget: the chain of folders from the root, each one level
// deeper than the one above, then the current folder's subfolders one level deeper still.
#include "runtime/forms/controls/dir_list.h"

#include "runtime/core/runtime_error.h"
#include "runtime/forms/application.h"
#include "runtime/forms/internal/qt_glue.h"

#include <QCollator>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLocale>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace rt {

namespace {

constexpr int kEntryRole = Qt::UserRole;  // an item's position in Entries()

// "/a/b/c" gives "/", "/a", "/a/b", "/a/b/c".
QStringList ChainTo(const QString& path) {
  QStringList chain{QStringLiteral("/")};
  QString at;
  for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
    at += u'/' + part;
    chain << at;
  }
  return chain;
}

QString NameOf(const QString& path) {
  if (path == u"/") return path;
  return path.mid(path.lastIndexOf(u'/') + 1);
}

}  // namespace

struct DirListBox::Impl {
  QTreeWidget* tree = nullptr;
  QFileSystemWatcher watcher;
  QStringList subfolders;
  // The tree's items are made when the list is first shown or asked for: a window that opens in
  // another folder (set from its Load handler) makes them once. The style's folder icons, which
  // the icon theme is searched for, are looked up once.
  bool built = false;
  std::optional<std::pair<QIcon, QIcon>> icons;  // open, closed

  // Builds the tree when the list is first shown.
  class ShowWatch : public QObject {
   public:
    explicit ShowWatch(DirListBox& list) : list_(list) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Show) list_.EnsureBuilt();
      return false;
    }

   private:
    DirListBox& list_;
  };
  std::unique_ptr<ShowWatch> showWatch;
};

DirListBox::DirListBox(ControlHost& host, QWidget* parent, const Design& d)
    : Control(host, new QTreeWidget(parent), Common::Of(d)), impl_(std::make_unique<Impl>()) {
  auto* tree = static_cast<QTreeWidget*>(Widget());
  impl_->tree = tree;
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  tree->setRootIsDecorated(false);
  tree->setItemsExpandable(false);
  tree->setUniformRowHeights(true);
  tree->setIndentation(12);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  // The list is rebuilt on opening, which deletes the item whose signal is being delivered: open
  // once the view is done with it.
  QObject::connect(tree, &QTreeWidget::itemActivated, tree, [this](QTreeWidgetItem* item) {
    const QString target = entries_.value(item->data(0, kEntryRole).toInt());
    QMetaObject::invokeMethod(impl_->tree, [this, target] { Open(target); }, Qt::QueuedConnection);
  });
  QObject::connect(&impl_->watcher, &QFileSystemWatcher::directoryChanged, tree, [this] { FolderChanged(); });

  const QString start = d.path.isEmpty() ? QDir::currentPath() : d.path;
  path_ = QDir::cleanPath(QDir(start).absolutePath());
  // A window must open even when its folder has gone: start at the nearest folder that is there.
  if (!path_.startsWith(u'/')) path_ = QStringLiteral("/");
  while (path_ != u"/" && !QFileInfo(path_).isDir()) path_ = QFileInfo(path_).path();
  impl_->subfolders = SubfoldersOf(path_);
  impl_->watcher.addPath(path_);
  chainLength_ = static_cast<int>(ChainTo(path_).size());
  entries_ = ChainTo(path_) + impl_->subfolders;
  impl_->showWatch = std::make_unique<Impl::ShowWatch>(*this);
  tree->installEventFilter(impl_->showWatch.get());
}

void DirListBox::EnsureBuilt() {
  if (!impl_->built) Rebuild(-1);
}

DirListBox::~DirListBox() {
  if (Widget()) Widget()->removeEventFilter(impl_->showWatch.get());
}

QStringList DirListBox::SubfoldersOf(const QString& folder) {
  QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
  // As a Japanese reader orders names, whatever the process's locale: "Photo2" before "Photo10",
  // letter case aside, and kana and kanji after the Latin letters.
  QCollator collator{QLocale(QLocale::Japanese, QLocale::Japan)};
  collator.setNumericMode(true);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
  const QString base = folder == u"/" ? QString() : folder;
  QStringList paths;
  for (const QString& name : names) paths << base + u'/' + name;
  return paths;
}

void DirListBox::SetPath(const QString& path) {
  const QString wanted = QDir::cleanPath(QDir(path).absolutePath());
  if (path.isEmpty() || !QFileInfo(wanted).isDir()) throw RuntimeError(kErrPathNotFound);
  const bool changed = wanted != path_;
  if (changed) {
    impl_->watcher.removePath(path_);
    path_ = wanted;
    impl_->watcher.addPath(path_);
  }
  impl_->subfolders = SubfoldersOf(path_);
  Rebuild(-1);
  if (changed && change_) change_();
}

void DirListBox::Refresh() {
  impl_->subfolders = SubfoldersOf(path_);
  // The user's selection stays where it was, if that folder is still listed.
  const int selected = ListIndex();
  const QString keep = selected >= 0 ? entries_.value(selected) : QString();
  const QStringList next = ChainTo(path_) + impl_->subfolders;
  Rebuild(keep.isEmpty() ? -1 : static_cast<int>(next.indexOf(keep)));
}

void DirListBox::FolderChanged() {
  // Files coming and going (a program saving into the folder) leave the list as it is.
  if (SubfoldersOf(path_) == impl_->subfolders) return;
  Refresh();
}

void DirListBox::Rebuild(int selected) {
  QTreeWidget* tree = impl_->tree;
  const QStringList chain = ChainTo(path_);
  chainLength_ = static_cast<int>(chain.size());
  entries_ = chain + impl_->subfolders;
  if (!impl_->icons) {
    impl_->icons.emplace(tree->style()->standardIcon(QStyle::SP_DirOpenIcon),
                         tree->style()->standardIcon(QStyle::SP_DirClosedIcon));
  }
  const auto& [open, closed] = *impl_->icons;
  impl_->built = true;
  tree->clear();
  QTreeWidgetItem* parent = nullptr;
  QTreeWidgetItem* current = nullptr;
  std::vector<QTreeWidgetItem*> items;
  for (int i = 0; i < entries_.size(); ++i) {
    const bool inChain = i < chainLength_;
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, NameOf(entries_[i]));
    item->setToolTip(0, entries_[i]);
    item->setIcon(0, inChain ? open : closed);
    item->setData(0, kEntryRole, i);
    items.push_back(item);
    if (i == chainLength_ - 1) current = item;
    if (inChain) parent = item;
  }
  tree->expandAll();
  QTreeWidgetItem* chosen = selected >= 0 && selected < static_cast<int>(items.size()) ? items[selected] : current;
  tree->setCurrentItem(chosen);
  tree->scrollToItem(chosen);
}

void DirListBox::Open(const QString& target) {
  if (target.isEmpty()) return;
  // A folder that vanished since it was listed: show what is there now.
  if (!QFileInfo(target).isDir()) {
    Refresh();
    return;
  }
  RunHandler([&] { SetPath(target); });
}

int DirListBox::ListIndex() const {
  if (!impl_->built) return chainLength_ - 1;  // the current folder, as a new list selects it
  const QTreeWidgetItem* item = impl_->tree->currentItem();
  return item ? item->data(0, kEntryRole).toInt() : -1;
}

void DirListBox::SetListIndex(int at) {
  if (at < 0 || at >= entries_.size()) throw RuntimeError(kErrInvalidProperty);
  EnsureBuilt();
  QTreeWidgetItemIterator it(impl_->tree);
  for (; *it; ++it) {
    if ((*it)->data(0, kEntryRole).toInt() == at) {
      impl_->tree->setCurrentItem(*it);
      impl_->tree->scrollToItem(*it);
      return;
    }
  }
}

DirListBox::Design DirListBox::CurrentDesign() const {
  const Common c = CurrentCommon();
  return {.name = c.name,
          .index = c.index,
          .rect = c.rect,
          .path = path_,
          .tabIndex = c.tabIndex,
          .visible = c.visible,
          .enabled = c.enabled,
          .font = c.font};
}

}  // namespace rt
