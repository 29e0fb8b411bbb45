#include "ots/run_control.h"

#include <signal.h>

namespace velltax::ots {

bool RunControl::stop() {
  std::lock_guard lock(mutex_);
  for (RunTicket* run : runs_) {
    run->stop_requested_ = true;
    if (run->group_ > 0) ::kill(-run->group_, SIGKILL);
  }
  return !runs_.empty();
}

RunTicket::RunTicket(RunControl* control) : control_(control) {
  if (!control_) return;
  std::lock_guard lock(control_->mutex_);
  control_->runs_.push_back(this);
}

RunTicket::~RunTicket() {
  waiting(false);
  if (!control_) return;
  std::lock_guard lock(control_->mutex_);
  control_->runs_.remove(this);
}

void RunTicket::started(pid_t group) {
  if (!control_) return;
  std::lock_guard lock(control_->mutex_);
  group_ = group;
  if (stop_requested_) ::kill(-group_, SIGKILL);
}

void RunTicket::ended() {
  if (!control_) return;
  std::lock_guard lock(control_->mutex_);
  group_ = 0;
}

void RunTicket::waiting(bool now) {
  if (!control_ || now == waiting_) return;
  waiting_ = now;
  control_->waiting_.fetch_add(now ? 1 : -1);
}

}  // namespace velltax::ots
