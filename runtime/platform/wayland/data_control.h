// The clipboard as a clipboard manager sees it, through the compositor's data control protocol
// (sway, KWin): every copy any program makes, whatever has the keyboard focus and whichever
// platform Qt runs on, through a Wayland connection of its own.
#pragma once

#include "runtime/platform/platform.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_data_control_manager_v1;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_offer_v1;
class QSocketNotifier;

namespace rt::platform {

class DataControlClipboard final : public CopyWatch {
 public:
  // A connection to the compositor of WAYLAND_DISPLAY with its data control for the first seat;
  // nothing where there is no compositor or it offers no data control (GNOME's Mutter).
  //   if (auto clipboard = DataControlClipboard::Connect()) clipboard->Types();
  static std::unique_ptr<DataControlClipboard> Connect();
  ~DataControlClipboard() override;

  // The number of the copy the clipboard holds: each new selection, a copy of the same picture
  // included, gets the next number; emptying gets one too.
  quint64 Copy() override;
  // The types the copy can be had in ("image/png", "text/plain;charset=utf-8"...); none when
  // the clipboard is empty.
  QStringList Types() override;
  // Reads the copy `copy` in `type` and hands the bytes to `done` once its owner has sent them
  // all; nothing when it is no longer the copy, or its owner sends nothing within `timeoutMs` of
  // the last bytes. The event loop runs meanwhile; `done` is not called after this object is gone.
  //   clipboard->Read(clipboard->Copy(), "image/png", 5000, [](std::optional<QByteArray> png) {...});
  void Read(quint64 copy, const QString& type, int timeoutMs,
            std::function<void(std::optional<QByteArray>)> done) override;
  // Empties the clipboard if it still holds copy `copy`, asking the compositor first whether a
  // newer copy came, so that one is never emptied unseen (short of one made in the moment the
  // request travels).
  CopyClearing Clear(quint64 copy) override;

 private:
  DataControlClipboard() = default;
  void Dispatch();
  bool RoundTrip();

  struct Offer;
  static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
  static void GlobalRemove(void*, wl_registry*, uint32_t) {}
  static void DataOffer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer);
  static void Selection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer);
  static void Finished(void* data, zwlr_data_control_device_v1*);
  static void PrimarySelection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer);

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  zwlr_data_control_manager_v1* manager_ = nullptr;
  bool extended_ = false;  // the manager is ext_data_control_manager_v1, not the wlroots one
  zwlr_data_control_device_v1* device_ = nullptr;
  QSocketNotifier* notifier_ = nullptr;
  std::unique_ptr<Offer> pending_;   // announced by data_offer, not yet made the selection
  std::unique_ptr<Offer> selected_;  // the clipboard's copy now
  quint64 copy_ = 0;
  bool finished_ = false;
};

}  // namespace rt::platform
