// Corks an output while it has nothing to play, so that an idle program is
// not woken for every buffer, and keeps it in use to the server meanwhile.
//
// The output's thread asks (it must not wait on the server from a fill);
// a thread of the corker's own corks, if the stream is still quiet then.
// A server suspends a sink that nothing has used for a while (5 s by
// default), and a sink woken from that would make the next tone late: so
// while corked, the stream is uncorked a moment every KEEP_AWAKE_SECONDS.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace kesmo::audio {

class AudioOutput;

class Corker {
 public:
  static constexpr int KEEP_AWAKE_SECONDS = 3;

  // may_cork: whether nothing sounds or waits to be played; asked with the
  // corker's lock held, which uncork() takes too, so that a change given
  // after it said yes finds the stream corked and uncorks it.
  Corker(AudioOutput& output, std::function<bool()> may_cork);
  ~Corker();
  Corker(const Corker&) = delete;
  Corker& operator=(const Corker&) = delete;

  // The thread; an ask() that came before is taken as it starts.
  void start();
  void stop();
  // From the output's thread: cork once you can.
  void ask();
  // From the thread that gives a change, after it is queued: uncorks at
  // once where the stream is corked.
  void uncork();
  bool corked() const { return corked_.load(); }
  // Whether the stream was uncorked since the last call (on the output's
  // thread: its position then starts again from the next timing info).
  bool take_uncorked() { return uncorked_.exchange(false); }

 private:
  void run();
  void cork();

  AudioOutput& output_;
  std::function<bool()> may_cork_;
  std::atomic<bool> corked_{false};
  std::atomic<bool> uncorked_{false};
  std::mutex output_mutex_;  // corking and uncorking
  std::mutex mutex_;         // the requests below
  std::condition_variable wanted_cv_;
  bool wanted_ = false;
  bool ends_ = false;
  std::thread thread_;
};

}  // namespace kesmo::audio
