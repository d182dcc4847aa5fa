// Reading, checking and copying replaced module files away from the cycle
// thread (panel serve --watch): however slow or large the file, the panel
// flies on, and only a copy ready to open is handed to the cycle.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/core/module_file.h"

namespace host::live {

// One worker thread that prepares the module files it is given, in order.
class ModulePreparer {
 public:
  ModulePreparer();
  ~ModulePreparer();  // waits for the file being prepared, drops the rest
  ModulePreparer(const ModulePreparer&) = delete;
  ModulePreparer& operator=(const ModulePreparer&) = delete;

  // Asks for the module file at `path` to be prepared (prepare_module).
  void prepare(const std::string& path);

  // A file prepared: its copy ready to open, or why it was refused.
  struct Done {
    std::string path;
    PreparedModule module;  // holds no copy when refused
    std::string error;      // empty when prepared
  };
  // The files prepared since the last call, in the order they were asked for.
  std::vector<Done> take_done();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable asked_;
  std::deque<std::string> waiting_;
  std::vector<Done> done_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace host::live
