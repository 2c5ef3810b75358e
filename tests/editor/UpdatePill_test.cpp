#include "editor/UpdatePillControl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "tests/graphics/TestDelegate.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"
#include "updates/JsonReader.h"
#include "updates/UpdateCheck.h"

namespace ig = iplug::igraphics;
using tallowmoor::controls::UpdatePillControl;
using namespace tallowmoor::updates;

namespace {

const ig::IRECT kBounds(238, 47, 398, 77);
const ig::IColor kFill(255, 252, 120, 92);
const ig::IColor kHoverFill(255, 253, 146, 124);
const ig::IColor kLabel(255, 10, 10, 10);
const ig::IText kPillText(11.5f, ig::IColor(255, 250, 250, 250), "Roboto-Regular",
                          ig::EAlign::Center, ig::EVAlign::Middle);

// One editor with one pill on a check whose feed and folders the test controls.
class UpdatePillTest : public testing::Test {
protected:
  void SetUp() override {
    UpdateCheckConfig config;
    config.mProduct = "quillmere";
    config.mCurrentVersion = "1.2.1";
    config.mDataDir = mFolder.Path() / "Shared";
    config.mFeedUrl = "http://127.0.0.1:9/updates.json";
    config.mClock = [] { return std::int64_t{100000}; };
    config.mHttpGet = [](const std::string&) { return tallowmoor::platform::HttpResult{}; };
    check = std::make_unique<UpdateCheck>(std::move(config));
    ui = qmtest::MakeGraphics(delegate, 542, 606);
    ui->EnableMouseOver(true);
    pill = new UpdatePillControl(kBounds, kFill, kHoverFill, kLabel, kPillText, check.get(),
                                 [this](const ig::IRECT& r) { reported.push_back(r); });
    ui->AttachControl(pill);
  }

  // Publishes a cached feed offering version, as the worker would after a check.
  void Offer(const std::string& version) {
    const std::string feed =
        "{\"quillmere\":{\"version\":" + JsonQuote(version) + ",\"page\":\"/quillmere\"}}";
    ASSERT_TRUE(check->SaveCache({100000, feed}));
    check->ReloadState();
  }
  float LabelWidth(const std::string& label) {
    ig::IRECT r;
    ui->MeasureText(kPillText, label.c_str(), r);
    return r.W();
  }

  qmtest::TempFolder mFolder;
  qmtest::ScopedEnv mNoDirEnv{"TALLOWMOOR_DATA_DIR", std::nullopt};
  qmtest::ScopedEnv mNoUrlEnv{"TALLOWMOOR_UPDATES_URL", std::nullopt};
  std::unique_ptr<UpdateCheck> check;
  qmtest::TestDelegate delegate;
  std::unique_ptr<ig::IGraphics> ui;
  UpdatePillControl* pill = nullptr;
  std::vector<ig::IRECT> reported;
};

TEST_F(UpdatePillTest, WithoutAnOfferNothingIsDrawnAndClicksPassThrough) {
  ui->AttachControl(
      new qmtest::ProbeControl(ig::IRECT(200, 40, 420, 90), qmtest::Fill(ig::COLOR_BLACK)));
  EXPECT_TRUE(pill->IsDirty()) << "the first poll refreshes";
  ui->DrawFrame(true);
  EXPECT_FALSE(pill->IsHit(300, 60));
  EXPECT_TRUE(pill->GetLabel().empty());
  EXPECT_TRUE(reported.empty()) << "an unchanged empty rectangle reports nothing";
  pill->OnMouseDown(300, 60, {});
  EXPECT_EQ(qmtest::Red(ui->GetPixel(380, 62)), 0) << "nothing drawn where the capsule would be";
}

TEST_F(UpdatePillTest, AnOfferShowsARightAlignedCapsuleOfTheLabelWidthPlusTwenty) {
  Offer("1.3.0");
  ASSERT_TRUE(pill->IsDirty());
  EXPECT_EQ(pill->GetLabel(), "1.3.0 AVAILABLE");
  EXPECT_EQ(pill->GetLink(), std::string(kMakerSitePrefix) + "/quillmere");
  const ig::IRECT r = pill->GetPillRect();
  EXPECT_FLOAT_EQ(r.R, 398.f);
  EXPECT_NEAR(r.W(), LabelWidth("1.3.0 AVAILABLE") + 20.f, 1e-3);
  EXPECT_FLOAT_EQ(r.T, 47.f);
  EXPECT_FLOAT_EQ(r.B, 77.f);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported.back(), r);
  EXPECT_FALSE(pill->IsDirty() && reported.size() > 1) << "an unmoved counter measures nothing";

  ui->DrawFrame(true);
  // The drawn capsule is inset by 3 pixels top and bottom: fill inside, background above.
  const uint32_t inside = ui->GetPixel(static_cast<int>(r.L) + 4, 52);
  EXPECT_EQ(qmtest::Red(inside), 252);
  EXPECT_EQ(qmtest::Green(inside), 120);
  EXPECT_NE(qmtest::Red(ui->GetPixel(static_cast<int>(r.L) + 4, 48)), 252);
  EXPECT_FALSE(pill->IsHit(r.L - 1.f, 60));
  EXPECT_TRUE(pill->IsHit(r.L, 60));
  EXPECT_FALSE(pill->IsHit(398, 60));
}

TEST_F(UpdatePillTest, ALabelWiderThanTheBoundsFillsThemWhole) {
  Offer("1.3.0");
  pill->IsDirty();
  // A larger text style makes the label wider than 140 pixels: the capsule takes the
  // whole bounds, never more.
  ig::IText big = kPillText;
  big.mSize = 30.f;
  pill->SetText(big);
  ASSERT_GT(LabelWidth("1.3.0 AVAILABLE") * 30.f / 11.5f, 140.f);
  EXPECT_EQ(pill->GetPillRect(), kBounds);
  EXPECT_EQ(reported.back(), kBounds);
}

TEST_F(UpdatePillTest, HoverShowsTheHandAndTheLighterFill) {
  Offer("1.3.0");
  pill->IsDirty();
  const ig::IRECT r = pill->GetPillRect();
  ui->OnMouseOver(r.MW(), r.MH(), {});
  EXPECT_TRUE(pill->IsHovered());
  EXPECT_EQ(ui->SetMouseCursor(ig::ECursor::HAND), ig::ECursor::HAND);
  ui->DrawFrame(true);
  EXPECT_EQ(qmtest::Red(ui->GetPixel(static_cast<int>(r.L) + 4, 52)), 253);
  EXPECT_EQ(qmtest::Green(ui->GetPixel(static_cast<int>(r.L) + 4, 52)), 146);

  ui->OnMouseOver(100, 300, {});
  EXPECT_FALSE(pill->IsHovered());
  EXPECT_EQ(ui->SetMouseCursor(ig::ECursor::ARROW), ig::ECursor::ARROW);
  ui->DrawFrame(true);
  EXPECT_EQ(qmtest::Green(ui->GetPixel(static_cast<int>(r.L) + 4, 52)), 120);
}

TEST_F(UpdatePillTest, TheMenuItemSwitchesChecksAndThePillFollowsAtTheNextFrame) {
  Offer("1.3.0");
  pill->IsDirty();
  ASSERT_FALSE(pill->GetLabel().empty());

  ig::IPopupMenu menu;
  tallowmoor::controls::AddUpdateMenuItems(*pill, menu);
  ASSERT_EQ(menu.NItems(), 2);
  EXPECT_STREQ(menu.GetItem(0)->GetText(), "Check for updates");
  EXPECT_EQ(menu.GetItem(0)->GetFlags(), ig::IPopupMenu::Item::kChecked);
  EXPECT_EQ(menu.GetItem(0)->GetTag(), -1);
  EXPECT_EQ(menu.GetItem(1)->GetFlags(), ig::IPopupMenu::Item::kSeparator);
  EXPECT_STREQ(menu.GetItem(1)->GetText(), "");

  tallowmoor::controls::OnUpdateMenuItem(*pill, 1);
  EXPECT_TRUE(check->ChecksEnabled()) << "only item 0 switches";

  tallowmoor::controls::OnUpdateMenuItem(*pill, 0);
  EXPECT_FALSE(check->ChecksEnabled());
  EXPECT_TRUE(std::filesystem::exists(mFolder.Path() / "Shared" / "updates-off"));
  EXPECT_TRUE(pill->IsDirty());
  EXPECT_TRUE(pill->GetLabel().empty());
  EXPECT_EQ(reported.back(), ig::IRECT()) << "hiding reports the empty rectangle";
  ig::IPopupMenu unticked;
  tallowmoor::controls::AddUpdateMenuItems(*pill, unticked);
  EXPECT_EQ(unticked.GetItem(0)->GetFlags(), ig::IPopupMenu::Item::kNoFlags);

  tallowmoor::controls::OnUpdateMenuItem(*pill, 0);
  EXPECT_TRUE(pill->IsDirty());
  EXPECT_EQ(pill->GetLabel(), "1.3.0 AVAILABLE") << "shown again from the cached feed";
}

// A stand-in for the desktop's opener: records its argument instead of starting a browser.
class FakeOpener {
public:
  FakeOpener() {
    std::ofstream script(mFolder.Path() / "xdg-open");
    script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << Log().string() << "'\n";
    script.close();
    std::filesystem::permissions(mFolder.Path() / "xdg-open", std::filesystem::perms::owner_all);
  }
  std::filesystem::path Log() const { return mFolder.Path() / "opened.txt"; }
  // The log once the opener has run, waiting a bounded time for it.
  std::string WaitForLog() const {
    for (int i = 0; i < 500; ++i) {
      const std::string text = qmtest::ReadWholeFile(Log());
      if (!text.empty()) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
  }
  const std::filesystem::path& Folder() const { return mFolder.Path(); }

private:
  qmtest::TempFolder mFolder;
};

TEST_F(UpdatePillTest, AClickOnTheCapsuleOpensTheLinkOnceWithoutAQuestion) {
  FakeOpener opener;
  qmtest::ScopedEnv path("PATH", opener.Folder().string());

  pill->OnMouseDown(390, 60, {});
  Offer("1.3.0");
  pill->IsDirty();
  ui->OnMouseDown(390, 60, {});
  ui->OnMouseUp(390, 60, {});
  EXPECT_FALSE(ui->IsMessageBoxOpen());
  EXPECT_EQ(opener.WaitForLog(), std::string(kMakerSitePrefix) + "/quillmere\n");
}

} // namespace
