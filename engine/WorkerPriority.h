#pragma once

// Scheduling of our worker threads relative to the host's audio thread. A tail
// worker that runs at normal priority loses its deadline whenever the machine is
// busy; one above the audio thread would preempt it. So the worker follows the
// audio thread: a real-time class one step below it where the system permits,
// otherwise the normal class with a lower nice value (if that is permitted).

// The calling thread's real-time priority: SCHED_FIFO or SCHED_RR priority, 0
// for any other class. Two system calls, no lock. [any thread]
int RealtimePriorityOfThisThread() noexcept;

// Puts the calling thread just below a real-time thread of priority
// `audioPriority` (SCHED_FIFO, else SCHED_RR, at audioPriority - 1, at least the
// class minimum). Returns false, changing nothing, when audioPriority is 0 or
// the system refuses. [worker thread]
bool FollowAudioThreadPriority(int audioPriority) noexcept;

// Raises the calling thread within the normal class; quietly nothing when
// refused. [worker thread]
void RaiseNormalPriority() noexcept;
