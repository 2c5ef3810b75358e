#include "host/ParameterChanges.h"

#include <gtest/gtest.h>

#include "tests/support/AllocationCounter.h"

using namespace qmhost;
using Steinberg::int32;

namespace {
struct Point {
  int32 offset;
  double value;
};

std::vector<Point> Points(Steinberg::Vst::IParamValueQueue& queue) {
  std::vector<Point> points;
  for (int32 i = 0; i < queue.getPointCount(); ++i) {
    Point p{};
    EXPECT_EQ(queue.getPoint(i, p.offset, p.value), Steinberg::kResultTrue);
    points.push_back(p);
  }
  return points;
}
} // namespace

TEST(ParamValueQueue, KeepsPointsInOffsetOrderAndReplacesAnOffsetAlreadyThere) {
  ParamValueQueue queue;
  queue.Reset(7);
  int32 index = -1;
  ASSERT_EQ(queue.addPoint(100, 0.5, index), Steinberg::kResultTrue);
  ASSERT_EQ(queue.addPoint(10, 0.1, index), Steinberg::kResultTrue);
  EXPECT_EQ(index, 0);
  ASSERT_EQ(queue.addPoint(100, 0.9, index), Steinberg::kResultTrue);
  EXPECT_EQ(index, 1);
  ASSERT_EQ(queue.addPoint(50, 0.3, index), Steinberg::kResultTrue);
  const auto points = Points(queue);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0].offset, 10);
  EXPECT_EQ(points[1].offset, 50);
  EXPECT_EQ(points[2].offset, 100);
  EXPECT_DOUBLE_EQ(points[2].value, 0.9);
  EXPECT_EQ(queue.getParameterId(), 7u);
}

TEST(ParamValueQueue, RefusesNegativeOffsetsOutOfRangeReadsAndPointsPastItsCapacity) {
  ParamValueQueue queue;
  queue.Reset(1);
  int32 index = 0, offset = 0;
  double value = 0;
  EXPECT_EQ(queue.addPoint(-1, 0.5, index), Steinberg::kInvalidArgument);
  EXPECT_EQ(queue.getPoint(0, offset, value), Steinberg::kResultFalse);
  EXPECT_EQ(queue.getPoint(-1, offset, value), Steinberg::kResultFalse);
  for (int i = 0; i < ParamValueQueue::kCapacity; ++i)
    ASSERT_EQ(queue.addPoint(i, 0.0, index), Steinberg::kResultTrue);
  EXPECT_EQ(queue.addPoint(ParamValueQueue::kCapacity, 0.0, index), Steinberg::kResultFalse);
  EXPECT_EQ(queue.getPointCount(), ParamValueQueue::kCapacity);
}

TEST(ParameterChanges, OneQueuePerParameterClearedPerBlockWithoutAllocating) {
  ParameterChanges changes(2);
  std::size_t allocations = 0;
  {
    qmtest::AllocationScope scope;
    changes.Add(3, 0, 0.25);
    changes.Add(3, 64, 0.75);
    changes.Add(9, 5, 1.0);
    changes.Clear();
    changes.Add(4, 1, 0.5);
    allocations = scope.Allocations();
  }
  EXPECT_EQ(allocations, 0u);
  ASSERT_EQ(changes.getParameterCount(), 1);
  EXPECT_EQ(changes.getParameterData(0)->getParameterId(), 4u);
  EXPECT_EQ(changes.getParameterData(0)->getPointCount(), 1);
  EXPECT_EQ(changes.getParameterData(1), nullptr);
}

TEST(ParameterChanges, RefusesAParameterPastItsCapacity) {
  ParameterChanges changes(2);
  EXPECT_TRUE(changes.Add(1, 0, 0.0));
  EXPECT_TRUE(changes.Add(2, 0, 0.0));
  EXPECT_TRUE(changes.Add(1, 8, 1.0));
  EXPECT_FALSE(changes.Add(3, 0, 0.0));
  int32 index = -1;
  EXPECT_EQ(changes.addParameterData(2, index), changes.getParameterData(1));
  EXPECT_EQ(index, 1);
}
