/*
 * Moves corking off the output's thread: ask() only sets a flag, and run() wakes to do the work.
 * mutex_ guards the flags and output_mutex_ the calls on the output; run() lets go of the first
 * before taking the second, so ask() never waits behind a call to the output.
 */
#include "platform/audio/corker.h"

#include <chrono>

#include "platform/audio/audio_output.h"

namespace kesmo::audio {

Corker::Corker(AudioOutput& output, std::function<bool()> may_cork) : output_(output), may_cork_(std::move(may_cork)) {}

Corker::~Corker() { stop(); }

void Corker::start() {
  if (thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ends_ = false;
  }
  thread_ = std::thread([this] { run(); });
}

void Corker::stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ends_ = true;
  }
  wanted_cv_.notify_all();
  thread_.join();
}

void Corker::ask() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!wanted_) {
    wanted_ = true;
    wanted_cv_.notify_one();
  }
}

void Corker::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!ends_) {
    if (wanted_) {
      wanted_ = false;
      lock.unlock();
      cork();
      lock.lock();
    } else if (corked_.load()) {
      // Times out only when neither a request nor the end came, and then the corked output is kept
      // awake.
      if (!wanted_cv_.wait_for(lock, std::chrono::seconds(KEEP_AWAKE_SECONDS), [this] { return wanted_ || ends_; })) {
        lock.unlock();
        {
          std::lock_guard<std::mutex> output_lock(output_mutex_);
          // Checked again, since uncork() may have run between the two locks.
          if (corked_.load()) output_.keep_awake();
        }
        lock.lock();
      }
    } else {
      wanted_cv_.wait(lock);
    }
  }
}

void Corker::cork() {
  std::lock_guard<std::mutex> output_lock(output_mutex_);
  if (corked_.load() || !may_cork_()) return;
  corked_.store(true);
  output_.cork(true);
}

void Corker::uncork() {
  if (!thread_.joinable() && !corked_.load()) return;
  std::lock_guard<std::mutex> output_lock(output_mutex_);
  if (!corked_.load()) return;
  // Before the uncork: the first fill after it must know.
  uncorked_.store(true);
  output_.cork(false);
  corked_.store(false);
}

}  // namespace kesmo::audio
