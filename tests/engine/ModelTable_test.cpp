#include "engine/ModelTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const char* const kModelNames[] = {"Plate", "Hall", "Room", "Special"};

TEST(ModelTable, RowsOfEachModelAreContiguousAndInVariantOrder) {
  // Model parameter order, then variant order: 3 + 3 + 3 + 1 rows.
  const int expectedModel[kModelRowCount] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3};
  const int expectedVariant[kModelRowCount] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
  for (int i = 0; i < kModelRowCount; ++i) {
    EXPECT_EQ(std::string(ModelTable[i].model), kModelNames[expectedModel[i]]) << "row " << i;
    EXPECT_EQ(ModelTable[i].variant, expectedVariant[i]) << "row " << i;
  }
}

TEST(ModelTable, OnlyTheSpecialRowHasAButtonLabel) {
  for (int i = 0; i < kModelRowCount - 1; ++i)
    EXPECT_STREQ(ModelTable[i].variantLabel, "") << "row " << i;
  EXPECT_STREQ(ModelTable[9].variantLabel, "Fresh air");
}

TEST(ModelTable, FieldsLieInTheRangesTheSynthesisExpects) {
  for (int i = 0; i < kModelRowCount; ++i) {
    const ModelRow& row = ModelTable[i];
    SCOPED_TRACE("row " + std::to_string(i));
    EXPECT_GE(row.preDelayMs, 0.0);
    EXPECT_GT(row.minDelayMs, 0.0);
    EXPECT_GT(row.maxDelayMs, row.minDelayMs);
    EXPECT_GE(row.mixingOrder, 1);
    EXPECT_LE(row.mixingOrder, 16);
    EXPECT_GE(row.diffuserCount, 0);
    EXPECT_LE(row.diffuserCount, 6);
    EXPECT_GE(row.diffuserGain, 0.0);
    EXPECT_LE(row.diffuserGain, 0.95);
    EXPECT_EQ(row.seed, i + 2); // seeds run 2..11 in table order
    EXPECT_GT(row.earlyGain, 0.0);
    EXPECT_GT(row.earlyMs, 0.0);
    EXPECT_LT(row.outputLevelDb, 0.0);
    for (int b = 0; b < kOctaveBandCount; ++b) {
      EXPECT_GT(row.rt60[b], 0.1) << "band " << b;
      EXPECT_LT(row.rt60[b], 3.0) << "band " << b;
      EXPECT_GT(row.levelDb[b], -25.0) << "band " << b;
      EXPECT_LT(row.levelDb[b], 5.0) << "band " << b;
    }
    // The two lowest bands share one decay time in every model.
    EXPECT_EQ(row.rt60[0], row.rt60[1]);
  }
}

struct RowValue {
  const char* name;
  int row;
  double ModelRow::*field;
  double expected;
};

void PrintTo(const RowValue& c, std::ostream* os) { *os << c.name; }

class ModelTableValue : public ::testing::TestWithParam<RowValue> {};

TEST_P(ModelTableValue, HoldsTheExactFigure) {
  const RowValue& c = GetParam();
  EXPECT_EQ(ModelTable[c.row].*c.field, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Figures, ModelTableValue,
    ::testing::Values(RowValue{"Row2PreDelay", 2, &ModelRow::preDelayMs, 0.204},
                      RowValue{"Row3PreDelay", 3, &ModelRow::preDelayMs, 21.599},
                      RowValue{"Row4PreDelay", 4, &ModelRow::preDelayMs, 18.005},
                      RowValue{"Row9PreDelay", 9, &ModelRow::preDelayMs, 7.959},
                      RowValue{"Row5MaxDelay", 5, &ModelRow::maxDelayMs, 160.0},
                      RowValue{"Row8MinDelay", 8, &ModelRow::minDelayMs, 5.0},
                      RowValue{"Row0DiffuserGain", 0, &ModelRow::diffuserGain, 0.7},
                      RowValue{"Row9EarlyGain", 9, &ModelRow::earlyGain, 3.0},
                      RowValue{"Row5EarlyMs", 5, &ModelRow::earlyMs, 300.0},
                      RowValue{"Row7OutputLevel", 7, &ModelRow::outputLevelDb, -7.97},
                      RowValue{"Row9OutputLevel", 9, &ModelRow::outputLevelDb, -4.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModelTable, BandFiguresSpotChecks) {
  EXPECT_EQ(ModelTable[0].rt60[4], 1.7322);
  EXPECT_EQ(ModelTable[8].rt60[4], 0.6551);
  EXPECT_EQ(ModelTable[2].rt60[0], 2.1201);
  EXPECT_EQ(ModelTable[3].rt60[8], 0.675);
  EXPECT_EQ(ModelTable[0].levelDb[4], 0.283);
  EXPECT_EQ(ModelTable[3].levelDb[8], -21.056);
  EXPECT_EQ(ModelTable[9].levelDb[8], -13.472);
  EXPECT_EQ(ModelTable[6].levelDb[2], 4.321);
}

TEST(ModelTable, IntegerFieldsOfEveryRow) {
  const int order[kModelRowCount] = {16, 16, 4, 4, 4, 8, 4, 4, 8, 2};
  const int diffusers[kModelRowCount] = {6, 0, 2, 1, 2, 2, 2, 2, 0, 0};
  for (int i = 0; i < kModelRowCount; ++i) {
    EXPECT_EQ(ModelTable[i].mixingOrder, order[i]) << "row " << i;
    EXPECT_EQ(ModelTable[i].diffuserCount, diffusers[i]) << "row " << i;
  }
}

TEST(OctaveCentres, DoubleFromOctaveToOctaveAround1kHz) {
  EXPECT_EQ(kOctaveCentresHz[0], 63.0);
  EXPECT_EQ(kOctaveCentresHz[4], 1000.0);
  for (int j = 2; j < kOctaveBandCount; ++j)
    EXPECT_EQ(kOctaveCentresHz[j], 2.0 * kOctaveCentresHz[j - 1]) << "band " << j;
  EXPECT_NEAR(kOctaveCentresHz[1] / kOctaveCentresHz[0], 2.0, 0.02);
}

} // namespace
