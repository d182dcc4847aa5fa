#include "cli/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace cli {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, bool join_stderr, bool* missing) {
  if (missing != nullptr) *missing = false;
  int in[2] = {-1, -1}, out[2] = {-1, -1};
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(wake_, O_CLOEXEC) != 0) {
    for (int fd : {in[0], in[1], out[0], out[1], wake_[0], wake_[1]})
      if (fd >= 0) close(fd);
    throw std::runtime_error("bench: cannot make a pipe");
  }
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_adddup2(&files, in[0], 0);
  posix_spawn_file_actions_adddup2(&files, out[1], 1);
  if (join_stderr) posix_spawn_file_actions_adddup2(&files, out[1], 2);
  // The child starts with no signal blocked and the stopping ones at their
  // defaults, whatever this process has set for its own threads.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, stopping;
  sigemptyset(&none);
  sigemptyset(&stopping);
  for (int s : {SIGINT, SIGTERM, SIGPIPE}) sigaddset(&stopping, s);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &stopping);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const int failed = posix_spawnp(&pid_, args[0], &files, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  close(in[0]);
  close(out[1]);
  if (failed != 0) {
    pid_ = -1;
    for (int fd : {in[1], out[0], wake_[0], wake_[1]}) close(fd);
    wake_[0] = wake_[1] = -1;
    if (failed == ENOENT && missing != nullptr) {
      *missing = true;
      return;
    }
    throw std::runtime_error("bench: cannot start " + argv[0] + ": " + std::strerror(failed));
  }
  input_ = in[1];
  output_ = out[0];
  reader_ = std::thread([this] { read_output(); });
}

ChildProcess::~ChildProcess() { stop(SIGTERM); }

void ChildProcess::read_output() {
  char buffer[4096];
  for (;;) {
    pollfd ready[2] = {{output_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(ready, 2, -1) < 0 && errno == EINTR) continue;
    // Woken by stop(): the child is gone, but a program it started may
    // still hold its output open.
    const bool woken = (ready[1].revents & POLLIN) != 0 && (ready[0].revents & (POLLIN | POLLHUP)) == 0;
    const ssize_t got = woken ? 0 : read(output_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    std::lock_guard lock(mutex_);
    if (got <= 0) {
      if (!partial_.empty()) lines_.push_back(partial_);
      partial_.clear();
      ended_ = true;
      changed_.notify_all();
      return;
    }
    all_.append(buffer, size_t(got));
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] != '\n') {
        partial_ += buffer[i];
        continue;
      }
      lines_.push_back(partial_);
      partial_.clear();
    }
    changed_.notify_all();
  }
}

std::optional<std::string> ChildProcess::next_line(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [this] { return !lines_.empty() || ended_; });
  if (lines_.empty()) return std::nullopt;
  std::string line = lines_.front();
  lines_.pop_front();
  return line;
}

std::string ChildProcess::output() const {
  std::lock_guard lock(mutex_);
  return all_;
}

bool ChildProcess::send(const std::string& line) {
  if (input_ < 0) return false;
  const std::string text = line + "\n";
  size_t sent = 0;
  while (sent < text.size()) {
    // A write to a pipe whose reader is gone raises SIGPIPE (MSG_NOSIGNAL
    // is for sockets): the signal is blocked for this thread's write and
    // taken back when it came, the write's error telling the child is gone.
    sigset_t pipe_signal, old;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &old);
    const ssize_t n = write(input_, text.data() + sent, text.size() - sent);
    const int error = errno;
    if (n < 0 && error == EPIPE) {
      const timespec now{};
      sigtimedwait(&pipe_signal, nullptr, &now);  // the pending SIGPIPE taken back
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (n < 0 && error == EINTR) continue;
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

void ChildProcess::stop(int signal, std::chrono::milliseconds grace) {
  if (input_ >= 0) close(input_);
  input_ = -1;
  if (pid_ > 0) {
    if (signal != 0) kill(pid_, signal);
    // It ends when its output does (or, for a child that passed its output
    // on to its own children, when the grace runs out) and then exits.
    const auto deadline = std::chrono::steady_clock::now() + grace;
    {
      std::unique_lock lock(mutex_);
      changed_.wait_until(lock, deadline, [this] { return ended_; });
    }
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
  }
  if (reader_.joinable()) {
    const char wake = 1;
    (void)!write(wake_[1], &wake, 1);
    reader_.join();
  }
  for (int* fd : {&output_, &wake_[0], &wake_[1]}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

}  // namespace cli
