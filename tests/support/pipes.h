#pragma once
// Pipes in the place of the programs' files, and a watch over a program
// that would wait on one for good: after a while the watch lets it go and
// tells the test, which then fails instead of hanging. A program that
// waits to read a pipe is let go as its writer that ends at once would let
// it go (an empty read); one that waits to write it, as a reader that takes
// all it writes. A program that never opens the pipes is never told of.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace pipes {

namespace fs = std::filesystem;

// A pipe at `path`; false when it cannot be made.
inline bool makepipe(const fs::path& path) { return ::mkfifo(path.c_str(), 0644) == 0; }

class Watch {
 public:
  // What the program watched may wait to do with the pipes.
  enum class Side { Reads, Writes };

  explicit Watch(std::vector<fs::path> pipes, Side side = Side::Reads,
                 std::chrono::milliseconds allowed = std::chrono::seconds(5))
      : pipes_(std::move(pipes)) {
    thread_ = std::thread([this, side, allowed] {
      const auto until = std::chrono::steady_clock::now() + allowed;
      std::vector<int> readers(pipes_.size(), -1);
      while (!stop_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (std::chrono::steady_clock::now() < until) continue;
        for (std::size_t i = 0; i < pipes_.size(); ++i) {
          const fs::path& p = pipes_[i];
          // Only a pipe (a link followed) is answered.
          struct stat st {};
          if (::stat(p.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) continue;
          if (side == Side::Reads) {
            // Opened for writing only while a reader has it open or waits.
            const int fd = ::open(p.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            waited_ = true;
            ::close(fd);
          } else {
            if (readers[i] < 0) readers[i] = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            char buf[4096];
            if (readers[i] >= 0 && ::read(readers[i], buf, sizeof buf) > 0) waited_ = true;
          }
        }
      }
      for (int fd : readers)
        if (fd >= 0) ::close(fd);
    });
  }
  ~Watch() { stop(); }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  // Ends the watch; whether the program waited on a pipe beyond the time
  // allowed.
  bool stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return waited_;
  }

 private:
  std::vector<fs::path> pipes_;
  std::atomic<bool> stop_{false}, waited_{false};
  std::thread thread_;
};

}  // namespace pipes
