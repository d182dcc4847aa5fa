// A program the bench starts and talks to (child_process.cpp): its standard
// output read line by line on a thread of its own, so that a chatty child
// never blocks on a full pipe, and lines written to its standard input.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace cli {

class ChildProcess {
 public:
  // Starts `argv` (argv[0] looked up in PATH when it has no slash), its
  // standard error joined to its standard output when `join_stderr`, else
  // left as ours. Throws std::runtime_error when it cannot start; `missing`
  // is set instead when the program is not there.
  ChildProcess(const std::vector<std::string>& argv, bool join_stderr, bool* missing = nullptr);
  // Ends the child as stop() does.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // The next line of its output, waiting up to `timeout`; nothing when the
  // time ran out or its output ended first.
  std::optional<std::string> next_line(std::chrono::milliseconds timeout);
  // Everything it printed so far, for an error message.
  std::string output() const;

  // Writes `line` and a newline to its standard input; false when it is gone.
  bool send(const std::string& line);
  // Closes its standard input, sends `signal` (0 for none), and waits up to
  // `grace` for it to end before it is killed.
  void stop(int signal, std::chrono::milliseconds grace = std::chrono::seconds(10));

 private:
  void read_output();

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int wake_[2] = {-1, -1};  // written by stop() to end the reader
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> lines_;
  std::string partial_;
  std::string all_;
  bool ended_ = false;
};

}  // namespace cli
