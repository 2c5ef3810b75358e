#pragma once
// The Duck knob's activity ring level: the duck meter's gain reduction over 24 dB
// while the audio thread keeps counting blocks, and 0 once no block has come for
// 250 ms, so the ring falls when processing stops. [user-interface thread]

#include <chrono>
#include <cstdint>
#include <functional>

namespace quillmere::editor {

class DuckMeterLevel {
public:
  using Clock = std::chrono::steady_clock;
  // counter and decibels read the meter (counter first); now is the clock.
  DuckMeterLevel(std::function<std::int32_t()> counter, std::function<float()> decibels,
                 std::function<Clock::time_point()> now = Clock::now);

  // Polled by the knob on every frame; not limited to 0..1.
  double operator()();

private:
  std::function<std::int32_t()> mCounter;
  std::function<float()> mDecibels;
  std::function<Clock::time_point()> mNow;
  std::int32_t mLastCounter = 0;
  Clock::time_point mLastChange; // the layout's time until the counter first moves
};

} // namespace quillmere::editor
