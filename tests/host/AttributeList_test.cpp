#include "host/AttributeList.h"

#include <gtest/gtest.h>

using namespace qmhost;
using namespace Steinberg;

TEST(AttributeList, KeepsEachKindUnderItsKeyAndRefusesAnotherKind) {
  AttributeList list;
  ASSERT_EQ(list.setInt("channel index", 3), kResultTrue);
  ASSERT_EQ(list.setFloat("gain", -1.5), kResultTrue);
  ASSERT_EQ(list.setString("channel name", u"Drums"), kResultTrue);
  const std::uint8_t bytes[] = {1, 2, 3};
  ASSERT_EQ(list.setBinary("blob", bytes, 3), kResultTrue);

  int64 i = 0;
  double f = 0;
  EXPECT_EQ(list.getInt("channel index", i), kResultTrue);
  EXPECT_EQ(i, 3);
  EXPECT_EQ(list.getFloat("gain", f), kResultTrue);
  EXPECT_EQ(f, -1.5);
  EXPECT_EQ(list.getInt("gain", i), kResultFalse);
  EXPECT_EQ(list.getFloat("missing", f), kResultFalse);
  const void* data = nullptr;
  uint32 size = 0;
  EXPECT_EQ(list.getBinary("blob", data, size), kResultTrue);
  ASSERT_EQ(size, 3u);
  EXPECT_EQ(static_cast<const std::uint8_t*>(data)[2], 3);
  EXPECT_EQ(list.setInt(nullptr, 1), kInvalidArgument);
}

TEST(AttributeList, StringsAreCutToTheCallersBufferAndTerminated) {
  AttributeList list;
  list.setString("channel name", u"Lead vocal");
  Vst::TChar small[5];
  ASSERT_EQ(list.getString("channel name", small, sizeof small), kResultTrue);
  EXPECT_EQ(std::u16string(small), u"Lead");
  Vst::TChar none[1];
  EXPECT_EQ(list.getString("channel name", none, 1),
            kInvalidArgument); // not even a terminator fits
}

TEST(AttributeList, ASharedListGoesWithItsLastRelease) {
  AttributeList* shared = AttributeList::MakeShared();
  EXPECT_EQ(shared->addRef(), 2u);
  EXPECT_EQ(shared->release(), 1u);
  EXPECT_EQ(shared->release(), 0u);
  AttributeList owned;
  EXPECT_EQ(owned.release(), 0u); // host-owned: counted, never deleted
}
