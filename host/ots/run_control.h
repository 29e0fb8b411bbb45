#pragma once
// Stopping a program run (a solver, the PDF filler) from another thread, and the bounds every run keeps to.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <list>
#include <mutex>

namespace velltax::ots {

struct RunLimits {
  // A program still running after this long is stopped. Its failure text names it in seconds.
  std::chrono::milliseconds time_limit{std::chrono::seconds(120)};
  // How long the console pipes may stay open after the program itself has ended (held by a
  // program it left behind).
  std::chrono::milliseconds pipe_grace{std::chrono::seconds(2)};
  // How long the keeper of a run may take to end everything once the run is over, and how long a
  // keeper may leave the program's end unreported; one that takes longer is killed.
  std::chrono::milliseconds keeper_grace{std::chrono::seconds(5)};
  // How long a run waits for another instance's run in the same work folder.
  std::chrono::milliseconds lock_wait{std::chrono::seconds(10)};
};

class RunTicket;

// The runs of one program instance. Thread-safe: runs register from worker threads, and the
// window's thread stops them.
class RunControl {
 public:
  // Asks every registered run to stop and ends the process group of each program already
  // started. True when a run was registered.
  bool stop();
  // True while a run waits for another instance's run to let go of the work folder.
  bool waiting() const { return waiting_.load() > 0; }

 private:
  friend class RunTicket;
  std::mutex mutex_;
  std::list<RunTicket*> runs_;
  std::atomic<int> waiting_{0};
};

// One run's registration with a RunControl (or with none: then nothing can stop it).
class RunTicket {
 public:
  explicit RunTicket(RunControl* control);
  RunTicket(const RunTicket&) = delete;
  RunTicket& operator=(const RunTicket&) = delete;
  ~RunTicket();

  bool stop_requested() const { return stop_requested_.load(); }
  // The program's process group is `group` from now on; a stop asked for earlier ends it at once.
  void started(pid_t group);
  // The group is about to be reaped: no stop may signal its number any more.
  void ended();
  // The run waits for another instance's run (true) or no longer does (false).
  void waiting(bool now);

 private:
  friend class RunControl;
  RunControl* control_;
  std::atomic<bool> stop_requested_{false};
  bool waiting_ = false;
  pid_t group_ = 0;  // guarded by the control's mutex
};

}  // namespace velltax::ots
