#include "engine/WorkerPriority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Stands in for "highest normal priority"; refused without privilege.
constexpr int kWorkerNice = -5;

} // namespace

int RealtimePriorityOfThisThread() noexcept {
  const int policy = sched_getscheduler(0);
  if (policy != SCHED_FIFO && policy != SCHED_RR) return 0;
  sched_param param{};
  return sched_getparam(0, &param) == 0 ? param.sched_priority : 0;
}

bool FollowAudioThreadPriority(int audioPriority) noexcept {
  if (audioPriority <= 0) return false;
  for (const int policy : {SCHED_FIFO, SCHED_RR}) {
    sched_param param{};
    param.sched_priority = std::max(audioPriority - 1, sched_get_priority_min(policy));
    if (pthread_setschedparam(pthread_self(), policy, &param) == 0) return true;
  }
  return false;
}

void RaiseNormalPriority() noexcept {
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNice);
}
