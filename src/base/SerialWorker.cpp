#include "base/SerialWorker.hpp"

#include <utility>

namespace ovra {

SerialWorker::SerialWorker() : mThread([this](std::stop_token stop) { run(std::move(stop)); }) {}

SerialWorker::~SerialWorker() {
  cancel();
  mThread.request_stop();
  mWake.notify_all();
  // The jthread joins as it goes.
}

void SerialWorker::post(Task task) {
  {
    std::lock_guard lock(mMutex);
    mQueue.push_back(std::move(task));
  }
  mWake.notify_one();
}

void SerialWorker::cancel() {
  std::lock_guard lock(mMutex);
  mQueue.clear();
  mCancel.request_stop();
  mCancel = std::stop_source();
}

bool SerialWorker::isIdle() const {
  std::lock_guard lock(mMutex);
  return mQueue.empty() && !mBusy;
}

void SerialWorker::run(std::stop_token thread) {
  std::unique_lock lock(mMutex);
  while (true) {
    mWake.wait(lock, thread, [this] { return !mQueue.empty(); });
    if (thread.stop_requested()) {
      return;
    }
    Task task = std::move(mQueue.front());
    mQueue.pop_front();
    std::stop_token stop = mCancel.get_token();
    mBusy = true;
    lock.unlock();
    task(stop);
    // The task goes before the lock is taken again: what it holds may post.
    task = nullptr;
    lock.lock();
    mBusy = false;
  }
}

} // namespace ovra
