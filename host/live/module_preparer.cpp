/*
 * The caller's thread and the worker share two lists under one mutex: paths go in through prepare,
 * and results wait until take_done collects them.
 */
#include "host/live/module_preparer.h"

#include <utility>

#include "host/core/host.h"

namespace host::live {

// thread_ is declared last, so the mutex and lists exist before work() runs.
ModulePreparer::ModulePreparer() : thread_([this] { work(); }) {}

ModulePreparer::~ModulePreparer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  asked_.notify_one();
  thread_.join();
}

void ModulePreparer::prepare(const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(path);
  }
  asked_.notify_one();
}

std::vector<ModulePreparer::Done> ModulePreparer::take_done() {
  std::lock_guard lock(mutex_);
  return std::exchange(done_, {});
}

void ModulePreparer::work() {
  std::unique_lock lock(mutex_);
  while (true) {
    asked_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    Done done{.path = waiting_.front()};
    waiting_.pop_front();
    // The file is prepared without the lock, so prepare and take_done need not wait for it.
    lock.unlock();
    try {
      done.module = prepare_module(done.path);
    } catch (const std::exception& e) {  // a LoadError naming the file, or no memory for it
      done.error = e.what();
    }
    lock.lock();
    done_.push_back(std::move(done));
  }
}

}  // namespace host::live
