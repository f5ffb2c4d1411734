// Long work over many or large files, off the window's thread: a wait cursor at once, and a
// progress window when it takes longer than about a second.
#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

class QWidget;

namespace rt {

// What a long work has got to. The work's thread writes it, the window's thread reads it.
class WorkProgress {
 public:
  struct Now {
    qint64 item = 0;    // the item at hand, counted from 1; 0 before the first
    qint64 items = 0;   // how many there are
    QString name;       // the item's name, as the user knows it
    qint64 done = 0;    // how much of the item is done (bytes, say), of `amount`
    qint64 amount = 0;  // 0 when the item's size is not known
    bool operator==(const Now&) const = default;
  };

  // Item `item` of `items` (from 1), called `name`, with `done` of `amount` of it done.
  //   progress.Set(3, 120, u"a.txt");  // the window reads "… (3 / 120)" and "a.txt"
  void Set(qint64 item, qint64 items, const QString& name, qint64 done = 0, qint64 amount = 0);
  // How much of the item at hand is done.
  void SetDone(qint64 done, qint64 amount);
  Now Get() const;

 private:
  mutable std::mutex mutex_;
  Now now_;
};

// Runs `work(progress)` on a thread of its own and returns when it has ended; an exception it
// throws comes out here. The work must touch no widget and nothing the window's handlers change.
// Meanwhile this thread shows the wait cursor, keeps the windows painted and answering the
// desktop, and ignores the user's input: for the first ProgressWindowDelay() through the event
// loop, then through a modal progress window over `owner` with the program's name for its title,
// the line "`doing` (3 / 120)", the item's name and a bar. The window has no cancel button (a
// work half done is not what the user asked for) and cannot be closed; it is gone, and the
// cursor is restored, before this returns. Work that ends sooner shows no window at all. Closing
// a window meanwhile is refused, and so is a drop on any window (its drag shows no drop).
//   const Report report = RunLongWork(Window(), u"ファイルを処理しています…",
//                                     [&](WorkProgress& progress) { return Work(paths, progress); });
void RunLongWork(QWidget* owner, const QString& doing, const std::function<void(WorkProgress&)>& work);

// The same for a work that gives a result.
template <typename Work>
  requires(!std::is_void_v<std::invoke_result_t<Work&, WorkProgress&>>)
std::invoke_result_t<Work&, WorkProgress&> RunLongWork(QWidget* owner, const QString& doing, Work&& work) {
  std::optional<std::invoke_result_t<Work&, WorkProgress&>> result;
  RunLongWork(owner, doing,
              std::function<void(WorkProgress&)>([&](WorkProgress& progress) { result.emplace(work(progress)); }));
  return std::move(*result);
}

// Whether RunLongWork is under way in this process.
bool LongWorkUnderWay();

// How long a work runs before its progress window shows: a second unless set (tests set 0, or
// hours).
std::chrono::milliseconds ProgressWindowDelay();
void SetProgressWindowDelay(std::chrono::milliseconds delay);

// For tests: the progress window on the screen, or null; and a hook that runs on the work's
// thread after each WorkProgress::Set, with what was set (to hold the work there).
QWidget* ProgressWindow();
void SetWorkReportHook(std::function<void(const WorkProgress::Now&)> hook);

}  // namespace rt
