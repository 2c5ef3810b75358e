// The preset bar bound to the plug-in's preset operations, with real preset files
// in a temporary folder, clicked and typed at through the framework's events; the
// message boxes are real ones, answered by clicking their buttons.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <set>

#include "plugin/PresetBarBindings.h"
#include "presets/Base64.h"
#include "tests/editor/PresetBarFixture.h"
#include "tests/plugin/PluginUnderTest.h"

namespace fs = std::filesystem;
using namespace qmtest;
using namespace tallowmoor::controls;

namespace {

// A window whose user answers each message box by clicking the next button of the queue.
class AnsweringPlatform : public ig::IGraphicsPlatform {
public:
  explicit AnsweringPlatform(ig::IGraphics& g) : mG(g) {}
  void PlatformResize(int, int, bool) override {}
  void PlatformSetCursor(ig::ECursor) override {}
  void RunModalLoop(const std::function<bool()>& done) override {
    for (int frame = 0; frame < 10 && !done(); ++frame) {
      mG.DrawFrame();
      if (frame == 1) {
        const int button = answers.empty() ? 0 : answers.front();
        if (!answers.empty()) answers.pop_front();
        const ig::IRECT r = mG.GetMessageBoxButtonRect(button);
        mG.OnMouseDown(r.MW(), r.MH(), ig::IMouseMod(true));
      }
    }
  }
  std::deque<int> answers; // button indices: 0 Yes (or OK), 1 No

private:
  ig::IGraphics& mG;
};

class PresetBarEndToEnd : public testing::Test {
protected:
  void SetUp() override {
    Quillmere& p = plugin();
    p.mMakeGraphicsFunc = [&p] {
      return new ig::IGraphics(p, kEditorDesignWidth, kEditorDesignHeight);
    };
    // As the editor's layout places and binds the bar.
    p.mLayoutFunc = [this, &p](ig::IGraphics* g) {
      g->SetResourceFolder(kFontFolder);
      g->LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
      g->EnableMouseOver(true);
      hand.bar = static_cast<PresetBarControl*>(g->AttachControl(new PresetBarControl(
          ig::IRECT(0, 0, 542, 32), LayoutBarStyle(), MakePresetBarCallbacks(p), nullptr)));
    };
    p.OpenWindow(nullptr);
    hand.ui = p.GetUI();
    auto window = std::make_unique<AnsweringPlatform>(*hand.ui);
    platform = window.get();
    hand.ui->SetPlatform(std::move(window));
    // The boxes are the editor's own; this only notes what they said.
    p.mPresetMessageBoxHook = [this](const std::string& text, const char* title,
                                     ig::EMsgBoxType type) {
      instance.messages.push_back({text, title, type});
      return hand.ui->ShowMessageBox(text.c_str(), title, type);
    };
  }
  Quillmere& plugin() { return *instance.plugin; }
  void Tick() { plugin().OnIdle(); }
  void SetMix(double v) { plugin().GetParam(kParamMix)->Set(v); }
  double Mix() { return plugin().GetParam(kParamMix)->Value(); }
  void SaveAs(const std::string& typed) {
    hand.ClickPart(kRegionSaveAs);
    ASSERT_TRUE(hand.ui->IsTextEntryOpen());
    hand.Type(typed);
    hand.Key(ig::EKey::Return);
  }
  // The user presets' names, as the folder holds them now.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const PresetRecord& r : plugin().ListUserPresets()) names.push_back(r.name);
    return names;
  }
  // The rightmost column of the name field where text is drawn.
  int NameTextRightEdge() {
    hand.ui->DrawFrame(true);
    const ig::IRECT f = hand.Part(kRegionName);
    for (int x = static_cast<int>(f.R) - 7; x > static_cast<int>(f.L); --x) {
      for (int y = static_cast<int>(f.T) + 3; y < static_cast<int>(f.B) - 3; ++y)
        if (Red(hand.ui->GetPixel(x, y)) > 120) return x;
    }
    return -1;
  }
  // Clicks the top-level menu item with this text; false when there is none.
  bool ChooseFromMenu(const std::string& text) {
    hand.ClickPart(kRegionName);
    const ig::IPopupMenu& menu = hand.bar->GetMenu();
    for (int i = 0; hand.ui->IsPopupMenuOpen() && i < menu.NItems(); ++i) {
      if (menu.GetItemText(i) == text) {
        hand.Click(hand.ui->GetPopupItemRect(0, i));
        return true;
      }
    }
    if (hand.ui->IsPopupMenuOpen()) hand.ui->OnKeyDown(ig::EKey::Escape);
    return false;
  }

  PluginUnderTest instance;
  BarInput hand;
  AnsweringPlatform* platform = nullptr;
};

TEST_F(PresetBarEndToEnd, SaveStepLoadModifyReplaceAndDelete) {
  hand.ui->DrawFrame(true);
  SetMix(25);
  SaveAs("Alpha");
  SetMix(40);
  SaveAs("Beta");
  EXPECT_TRUE(instance.messages.empty());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(plugin().CurrentPresetName(), "Beta");

  hand.ClickPart(kRegionPrevious);
  EXPECT_EQ(plugin().CurrentPresetName(), "Alpha");
  EXPECT_DOUBLE_EQ(Mix(), 25);
  hand.ClickPart(kRegionNext);
  hand.ClickPart(kRegionNext); // wraps from the last to the first
  EXPECT_EQ(plugin().CurrentPresetName(), "Alpha");
  ASSERT_TRUE(ChooseFromMenu("Beta"));
  EXPECT_EQ(plugin().CurrentPresetName(), "Beta");
  EXPECT_DOUBLE_EQ(Mix(), 40);

  // Modify: the idle handler notices, and the bar shows the mark.
  Tick();
  const int plainEdge = NameTextRightEdge();
  SetMix(70);
  Tick();
  ASSERT_TRUE(plugin().IsPresetModified());
  EXPECT_GT(NameTextRightEdge(), plainEdge + 1) << "\"Beta*\" reaches further right";

  // Save as the other preset's name: asked on the next tick. No keeps everything.
  const fs::path alphaFile = instance.PresetsFolder() / "Alpha.qmpreset";
  const std::string alphaBefore = ReadWholeFile(alphaFile);
  SaveAs("Alpha");
  EXPECT_TRUE(instance.messages.empty()) << "queued, not asked yet";
  platform->answers = {1};
  Tick();
  ASSERT_EQ(instance.messages.size(), 1u);
  EXPECT_EQ(instance.messages[0].text, "A preset named \"Alpha\" already exists. Replace it?");
  EXPECT_EQ(instance.messages[0].type, ig::kMB_YESNO);
  EXPECT_FALSE(hand.ui->IsMessageBoxOpen());
  EXPECT_EQ(plugin().CurrentPresetName(), "Beta");
  EXPECT_TRUE(plugin().IsPresetModified());
  EXPECT_EQ(ReadWholeFile(alphaFile), alphaBefore);
  // Yes replaces it.
  SaveAs("Alpha");
  platform->answers = {0};
  Tick();
  ASSERT_EQ(instance.messages.size(), 2u);
  EXPECT_EQ(plugin().CurrentPresetName(), "Alpha");
  EXPECT_FALSE(plugin().IsPresetModified());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Beta"}));
  hand.ClickPart(kRegionNext); // Beta, 40
  hand.ClickPart(kRegionPrevious);
  EXPECT_DOUBLE_EQ(Mix(), 70) << "Alpha now holds the modified state";

  // Save: the current preset's own file, at once.
  SetMix(55);
  hand.ClickPart(kRegionSave);
  EXPECT_EQ(instance.messages.size(), 2u);
  hand.ClickPart(kRegionNext);
  hand.ClickPart(kRegionNext);
  EXPECT_DOUBLE_EQ(Mix(), 55);

  // Delete: two presses on the button.
  hand.ClickPart(kRegionDelete);
  EXPECT_TRUE(fs::exists(alphaFile));
  hand.ClickPart(kRegionDelete);
  EXPECT_FALSE(fs::exists(alphaFile));
  EXPECT_EQ(Names(), std::vector<std::string>{"Beta"});
  ASSERT_EQ(hand.bar->GetEntries().size(), 1u) << "the bar's list follows at once";
  EXPECT_EQ(instance.messages.size(), 2u);
}

TEST_F(PresetBarEndToEnd, TypedNamesStayInsideTheFolderAndNoPresetIsLost) {
  const struct {
    std::string typed;
    std::string name; // empty: nothing saved
  } cases[] = {
      {"../../outside", "../../outside"},
      {"a/b\\c:d", "a/b\\c:d"},
      {"a?b", "a?b"},
      {"a*b", "a*b"}, // the same file name as a?b: a numbered file, not a replaced one
      {"..", ".."},
      {"con", "con"},
      {"  spaced\t ", "spaced"},
      {"ab\x01"
       "c\xff"
       "d",
       "abcd"}, // control characters and stray bytes are not typed
      {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"},
      {std::string(500, 'n'), std::string(80, 'n')},
      {"   ", ""},
  };
  std::set<std::string> expected;
  for (const auto& c : cases) {
    SaveAs(c.typed);
    Tick();
    if (!c.name.empty()) expected.insert(c.name);
  }
  EXPECT_TRUE(instance.messages.empty()) << instance.messages.front().text;
  const std::vector<std::string> names = Names();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
  EXPECT_EQ(names.size(), expected.size());
  // Every file the saves wrote lies directly in the preset folder.
  const fs::path data = instance.PresetsFolder().parent_path().parent_path();
  for (const auto& entry : fs::recursive_directory_iterator(data)) {
    if (entry.is_regular_file()) {
      EXPECT_EQ(entry.path().parent_path(), instance.PresetsFolder());
    }
  }
  // And each loads back by stepping through the list.
  std::set<std::string> visited;
  for (size_t i = 0; i < expected.size(); ++i) {
    hand.ClickPart(kRegionNext);
    visited.insert(plugin().CurrentPresetName());
  }
  EXPECT_EQ(visited, expected);
  EXPECT_TRUE(instance.messages.empty());
}

TEST_F(PresetBarEndToEnd, FilesThatChangeAfterListingAreHandledByTheOperations) {
  SetMix(10);
  SaveAs("Alpha");
  SetMix(20);
  SaveAs("Beta");
  const fs::path folder = instance.PresetsFolder();

  // Vanished after the menu listed it: nothing is loaded, and the next list is right.
  hand.ClickPart(kRegionName);
  ASSERT_TRUE(hand.ui->IsPopupMenuOpen());
  fs::remove(folder / "Alpha.qmpreset");
  hand.Click(hand.ui->GetPopupItemRect(0, 0));
  EXPECT_EQ(plugin().CurrentPresetName(), "Beta");
  EXPECT_FALSE(ChooseFromMenu("Alpha")) << "no longer listed";

  // Replaced by a file without a state of ours: the load reports it.
  SaveAs("Alpha");
  const unsigned char bytes[] = {'h', 'e', 'l', 'l', 'o', '!'};
  hand.ClickPart(kRegionName);
  std::ofstream(folder / "Alpha.qmpreset", std::ios::trunc)
      << "Quillmere preset 1\nname=Alpha\nstate=" << Base64Encode(bytes) << "\n";
  hand.Click(hand.ui->GetPopupItemRect(0, 0));
  ASSERT_EQ(instance.messages.size(), 1u);
  EXPECT_EQ(instance.messages[0].text,
            "Could not load the preset: it does not hold a Quillmere state.");
  EXPECT_FALSE(hand.ui->IsMessageBoxOpen()) << "answered by the OK button";

  // Replaced by another preset's content under the same name: that content loads.
  std::string beta = ReadWholeFile(folder / "Beta.qmpreset");
  beta.replace(beta.find("name=Beta"), 9, "name=Alpha");
  std::ofstream(folder / "Alpha.qmpreset", std::ios::trunc) << beta;
  SetMix(90);
  ASSERT_TRUE(ChooseFromMenu("Alpha"));
  EXPECT_DOUBLE_EQ(Mix(), 20);

  // Unreadable: left out of the list at the next rebuild.
  std::ofstream(folder / "Beta.qmpreset", std::ios::trunc) << "not a preset";
  hand.ClickPart(kRegionNext);
  EXPECT_EQ(hand.bar->GetEntries().size(), 1u);
  EXPECT_EQ(instance.messages.size(), 1u);
}

} // namespace
