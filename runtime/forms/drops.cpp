// Drops of files: Qt's drag events turned into the drag-over and drop events of a window or label.
#include "runtime/forms/drops.h"

#include "runtime/core/units.h"
#include "runtime/forms/application.h"
#include "runtime/forms/internal/qt_glue.h"
#include "runtime/forms/long_work.h"
#include "runtime/platform/platform.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QSysInfo>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace rt {

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

// The local files of the dragged data, in the order of its URI list. The list's own bytes, not
// QMimeData::urls(): that decodes every path into text and loses the bytes of a name that is not
// UTF-8 (and a raw byte that was not percent-encoded).
DropData DataOf(const QMimeData* mime) {
  if (!mime || !mime->hasFormat(kUriList)) return {};
  return DropDataFromUriList(mime->data(kUriList));
}

bool IsThisComputer(const QByteArray& host) {
  if (host.isEmpty() || host.toLower() == "localhost") return true;
  return QString::fromUtf8(host).compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

// A path for the user to read, whatever its bytes.
QString Shown(const QByteArray& bytes) {
  QString shown = QString::fromUtf8(bytes);
  shown.replace(QChar(0), QChar(0x2400));  // ␀: a NUL would cut the text of a box short
  return shown;
}

// Why the path of a file URI cannot be taken, or nothing.
QString ProblemOf(const QByteArray& host, const QByteArray& encodedPath, const QByteArray& bytes, QString& path) {
  if (encodedPath.contains('?') || encodedPath.contains('#')) {
    return QStringLiteral("場所に「?」か「#」が含まれていて、どのファイルを指すのか確かめられません。");
  }
  if (!IsThisComputer(host)) return QStringLiteral("別のコンピューター（%1）のファイルです。").arg(Shown(host));
  // file:////server/share/x is how a network share (\\server\share\x) is written, not the local
  // path //server/share/x.
  if (encodedPath.startsWith("//")) {
    const QByteArray server = encodedPath.mid(2).left(encodedPath.indexOf('/', 2) - 2);
    return QStringLiteral("別のコンピューター（%1）の共有フォルダーのファイルです。")
        .arg(Shown(QByteArray::fromPercentEncoding(server)));
  }
  if (!bytes.startsWith('/')) return QStringLiteral("場所が完全なパスではありません。");
  // No name holds a '/': an encoded one would make a path to another file ("..%2F..%2Fetc").
  if (encodedPath.toLower().contains("%2f")) {
    return QStringLiteral(
        "場所に「/」を表す %2F が含まれています。名前には「/」を使えないので、別の場所のファイルと"
        "取り違えないよう、このファイルには触れません。");
  }
  if (bytes.contains('\0')) {
    return QStringLiteral(
        "場所に NUL 文字（%00）が含まれています。途中までの名前の別のファイルと取り違えないよう、"
        "このファイルには触れません。");
  }
  path = QFile::decodeName(bytes);
  if (QFile::encodeName(path) != bytes) {
    return QStringLiteral(
        "名前に UTF-8 として読めないバイトが含まれています。よく似た名前の別のファイルと取り違えない"
        "よう、このファイルには触れません。");
  }
  return {};
}

}  // namespace

DropData DropDataFromUriList(QByteArrayView uriList) {
  QStringList files;
  std::vector<RefusedFile> refused;
  for (QByteArray line : uriList.toByteArray().split('\n')) {
    if (line.endsWith('\r')) line.chop(1);  // the CR of CR LF
    // A blank or a control character around a URI is no part of one: it may be a name's last
    // character that was not encoded, or padding, so the name cannot be known.
    const QByteArray uri = line.trimmed();
    if (uri.isEmpty() || uri.startsWith('#')) continue;
    if (!uri.left(5).toLower().startsWith("file:")) continue;  // no file
    const bool padded = uri.size() != line.size();
    QByteArray rest = uri.mid(5), host;
    if (rest.startsWith("//")) {
      rest = rest.mid(2);
      const qsizetype slash = rest.indexOf('/');
      host = slash < 0 ? rest : rest.left(slash);
      rest = slash < 0 ? QByteArray() : rest.mid(slash);
    }
    const QByteArray bytes = QByteArray::fromPercentEncoding(rest);
    QString path;
    const QString problem = padded ? QStringLiteral(
                                         "場所の前か後ろに空白か制御文字があり、名前のどこまでが"
                                         "ファイルの名前なのか確かめられません。")
                                   : ProblemOf(host, rest, bytes, path);
    if (!problem.isEmpty()) {
      const QByteArray where = host.isEmpty() ? bytes : "//" + host + bytes;
      refused.push_back({Shown(where), problem});
      continue;
    }
    files.append(path);
  }
  return DropData(std::move(files), std::move(refused));
}

QString RefusedFilesText(const DropData& data) {
  const std::vector<RefusedFile>& refused = data.Refused();
  if (refused.empty()) return {};
  constexpr std::size_t kListed = 20;
  QStringList lines;
  for (std::size_t i = 0; i < refused.size() && i < kListed; ++i) {
    lines << refused[i].shown + QStringLiteral("：") + refused[i].reason;
  }
  if (refused.size() > kListed)
    lines << QStringLiteral("ほか %1 件も同じく触れていません。").arg(refused.size() - kListed);
  return QStringLiteral("ドロップされた次の %1 件には触れませんでした。\n\n").arg(refused.size()) + lines.join(u'\n');
}

namespace {

// The handler's effect as Qt's action: move wins over copy when the handler sets both bits.
Qt::DropAction ActionOf(int effect) {
  if (effect & kDropMove) return Qt::MoveAction;
  if (effect & kDropCopy) return Qt::CopyAction;
  return Qt::IgnoreAction;
}

// The mouse buttons held during a drag, as a sum of MouseButton values.
int ButtonsOf(Qt::MouseButtons buttons) {
  int sum = 0;
  if (buttons & Qt::LeftButton) sum |= kLeftButton;
  if (buttons & Qt::RightButton) sum |= kRightButton;
  if (buttons & Qt::MiddleButton) sum |= kMiddleButton;
  return sum;
}

}  // namespace

class DropFilter : public QObject {
 public:
  DropFilter(DropSite& site, QWidget* widget) : site_(site), widget_(widget) {}

  // The files of the drag under way, read and parsed at its first event here and kept until it
  // leaves or drops: a long list is never parsed again on every move of the mouse. Where the
  // window system gives them only at the drop (Wayland), the drag's moments before it see none.
  const DropData& DragData(const QMimeData* mime, bool dropped) {
    static const DropData none;
    if (!dropped && !platform::Current().DragFilesBeforeTheDrop()) return none;
    if (!drag_) drag_ = DataOf(mime);
    return *drag_;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != widget_) return false;
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        const bool enter = event->type() == QEvent::DragEnter;
        if (enter) drag_.reset();  // a new drag
        site_.lastButton_ = ButtonsOf(drag->buttons());
        site_.lastShift_ = internal::ShiftFromModifiers(drag->modifiers());
        const QPointF pos = drag->position();
        const int effect = site_.DragOver(DragData(drag->mimeData(), false), enter ? DragState::Enter : DragState::Over,
                                          TwipsFromPixels(1) * pos.x(), TwipsFromPixels(1) * pos.y());
        const Qt::DropAction action = ActionOf(effect);
        if (action != Qt::IgnoreAction && (drag->possibleActions() & action)) {
          drag->setDropAction(action);
          drag->accept();
        } else if (action != Qt::IgnoreAction) {
          drag->acceptProposedAction();
        } else if (enter) {
          // Taking the enter keeps the moves coming, so a later position may still choose an effect.
          drag->setDropAction(Qt::IgnoreAction);
          drag->accept();
        } else {
          drag->ignore();
        }
        return true;
      }
      case QEvent::DragLeave:
        drag_.reset();
        site_.DragOver(DropData(), DragState::Leave);
        site_.lastEffect_ = kDropNone;
        return true;
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (site_.lastEffect_ == kDropNone) {
          drag_.reset();
          drop->ignore();
          return true;
        }
        const Qt::DropAction action = ActionOf(site_.lastEffect_);
        if (drop->possibleActions() & action) drop->setDropAction(action);
        drop->accept();
        const QPointF pos = drop->position();
        const DropData data = DragData(drop->mimeData(), true);
        drag_.reset();
        // The drag source waits until this event returns: answer it first and run the handler,
        // which may take a while over many files, right after.
        QTimer::singleShot(0, widget_, [this, data, pos] {
          RunHandler([&] { site_.Drop(data, TwipsFromPixels(1) * pos.x(), TwipsFromPixels(1) * pos.y()); });
        });
        return true;
      }
      default: return false;
    }
  }

 private:
  DropSite& site_;
  QWidget* widget_;
  std::optional<DropData> drag_;
};

DropSite::DropSite() = default;
DropSite::~DropSite() = default;

int DropSite::DragOver(const DropData& data, DragState state, double x, double y) {
  DragEvent drag{.data = data, .button = lastButton_, .shift = lastShift_, .x = x, .y = y, .state = state};
  // While a drop's long work runs, no window takes another drop, and no handler runs for it.
  if (LongWorkUnderWay())
    drag.effect = kDropNone;
  else if (dragOver_)
    dragOver_(drag);
  lastEffect_ = state == DragState::Leave ? kDropNone : drag.effect;
  return drag.effect;
}

void DropSite::Drop(const DropData& data, double x, double y) {
  const DragEvent drop{.data = data, .button = lastButton_, .shift = lastShift_, .x = x, .y = y, .effect = lastEffect_};
  lastEffect_ = kDropNone;
  if (dragDrop_ && !LongWorkUnderWay()) dragDrop_(drop);
}

void DropSite::AttachDropSite(QWidget* widget) {
  filter_ = std::make_unique<DropFilter>(*this, widget);
  widget->setAcceptDrops(true);
  widget->installEventFilter(filter_.get());
}

}  // namespace rt
