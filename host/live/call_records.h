// What the viewer's inspector shows of a gauge beyond the gauge itself: the
// module variables it refreshed at its last update, in order, the last key
// events it sent (from a click, a callback or a service), oldest first, and
// for each click rectangle what its handler sent at its last click. The
// records are kept by watching the host's calls into its modules.
#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "host/core/host.h"

namespace host {

class CallRecords : public ModuleCallObserver {
 public:
  struct Record {
    std::vector<const ModuleVar*> refreshed;
    std::vector<KeyEvent> sent;
    std::map<int, std::vector<KeyEvent>> clicked;  // by rectangle number; what its last click sent
  };
  static constexpr size_t kSentKept = 64;

  // The gauge's record; an empty one for a gauge the host has not called.
  const Record& of(const Gauge& gauge) const;

  void on_call(Gauge& gauge, Call call, int32_t service) override;
  void on_return(Gauge& gauge) override;
  void on_refresh(const ModuleVar& var) override;
  void on_key_event(const KeyEvent& event) override;
  void on_unload(const Gauge& gauge) override;

 private:
  struct Open {
    Record* record;  // the gauge's (a map's entries stay where they are)
    bool update;     // the gauge's update service: what it refreshes is recorded
    int rect;     // a click: its rectangle's number; 0 for other calls
  };
  static void keep(std::vector<KeyEvent>& events, const KeyEvent& event);  // the last kSentKept
  std::vector<Open> open_;  // the calls under way, innermost last
  std::map<const Gauge*, Record> records_;
};

}  // namespace host
