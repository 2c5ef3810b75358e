#include "editor/DuckMeterLevel.h"

namespace quillmere::editor {

namespace {

// The ring's full scale, and how long a still counter keeps the last level.
constexpr double kFullScaleDb = 24.0;
constexpr std::chrono::milliseconds kHold(250);

} // namespace

DuckMeterLevel::DuckMeterLevel(std::function<std::int32_t()> counter,
                               std::function<float()> decibels,
                               std::function<Clock::time_point()> now)
  : mCounter(std::move(counter)),
    mDecibels(std::move(decibels)),
    mNow(std::move(now)),
    mLastChange(mNow()) {}

double DuckMeterLevel::operator()() {
  const std::int32_t counter = mCounter();
  const Clock::time_point now = mNow();
  if (counter != mLastCounter) {
    mLastCounter = counter;
    mLastChange = now;
  } else if (now - mLastChange > kHold) {
    return 0.0;
  }
  return static_cast<double>(mDecibels()) / kFullScaleDb;
}

} // namespace quillmere::editor
