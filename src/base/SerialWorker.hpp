#pragma once
// One thread that runs slow work beside the frames (a run's proof, a records
// file's write, the autopilot's run) one task after another, in the order
// given. Cancelling drops what is queued and asks the running task to stop
// through its stop token: a task that checks the token between its steps
// ends within a step, so nobody waits for a long one to finish.
//
// Thread safety: post, cancel and isIdle may be called from any thread; the
// destructor cancels and joins.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace ovra {

class SerialWorker {
public:
  using Task = std::function<void(std::stop_token)>;

  SerialWorker();
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  /// Queues `task` after the ones already given.
  void post(Task task);
  /// Drops the queued tasks and asks the running one to stop; returns at
  /// once. Tasks posted afterwards run as usual.
  void cancel();
  /// Nothing queued and nothing running.
  bool isIdle() const;

private:
  void run(std::stop_token thread);

  mutable std::mutex mMutex;
  std::condition_variable_any mWake;
  std::deque<Task> mQueue;
  std::stop_source mCancel; ///< the running task's; replaced at each cancel
  bool mBusy = false;
  std::jthread mThread; ///< last: it stops and joins before the rest goes
};

} // namespace ovra
