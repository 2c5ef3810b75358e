// The editor's frame: the graphics context the framework asks for, then the
// controls around the body, top to bottom.
#include "plugin/QuillmereEditor.h"

#include <algorithm>

#include "editor/CornerScaleControl.h"
#include "editor/EditorLayout.h"
#include "editor/EditorStyles.h"
#include "editor/OutputKnobControl.h"
#include "editor/PillToggleControl.h"
#include "editor/PresetBarControl.h"
#include "editor/SettingsMenuControl.h"
#include "editor/UpdatePillControl.h"
#include "framework/graphics/IBasicControls.h"
#include "plugin/EditorSizeRules.h"
#include "plugin/PresetBarBindings.h"
#include "plugin/Quillmere.h"
#include "plugin/QuillmereSettingsMenu.h"

namespace ig = iplug::igraphics;
using namespace quillmere::editor;

namespace {

// ReflowTitleForPill finds the title again by this tag, so it must stay distinct from the status
// line's.
constexpr int kTitleTag = 0;
constexpr int kStatusTag = 1;
constexpr int kFramesPerSecond = 60;
const ig::IRECT kBodyPanelRect(14, 96, 528, 552);
constexpr float kTitleLeft = 28.f, kTitleTop = 48.f, kTitleBottom = 82.f;
// The title ends 30 pixels before the Bypass pill, or 10 before the update capsule.
constexpr float kBypassPillLeft = 408.f;
constexpr float kTitleGapToBypass = 30.f;
constexpr float kTitleGapToCapsule = 10.f;
const ig::IRECT kUpdatePillRect(238, 47, 398, 77);
const ig::IRECT kStatusRect(150, 571, 392, 587);
const ig::IRECT kPresetBarRect(0, 0, 542, 32);
const ig::IRECT kBypassPillRect(408, 47, 514, 77);
const ig::IRECT kOutputKnobRect(468, 540, 538, 590);
constexpr float kOutputKnobSize = 22.f;
const ig::IRECT kCornerGripRect(528, 592, 540, 604);
// The logo is 22 pixels tall at its own aspect; the text in its place is a line lower.
constexpr float kLogoLeft = 28.f, kLogoTop = 568.f, kLogoBottom = 590.f;
const ig::IRECT kLogoTextRect(28, 570, 300, 588);
const char* const kProductTitle = "QUILLMERE";

// Loaded once per process: opening the editor again reads no file. A logo that
// could not be loaded is looked for again at the next opening.
const ig::ISVG& Logo(ig::IGraphics& graphics) {
  static ig::ISVG logo;
  if (!logo.IsValid()) logo = graphics.LoadSVG("quillmere-lockup.svg", "px", 72.f);
  return logo;
}

} // namespace

iplug::igraphics::IGraphics* MakeEditorGraphics(Quillmere& plugin) {
  const float screen = plugin.GetScreenScale();
  // The smaller of the two ratios wins, so the whole design fits in the window whichever side is
  // short. The remembered size includes the screen scale, which is divided out first: at screen
  // scale 2, a window twice the design size in both directions gives 1.
  float scale = std::min(
      static_cast<float>(plugin.mEditorHeight) / (screen * static_cast<float>(kEditorDesignHeight)),
      static_cast<float>(plugin.mEditorWidth) / (screen * static_cast<float>(kEditorDesignWidth)));
  // Written as a negation so that NaN, from a zero size over a zero screen scale, falls back to 1
  // together with zero and negative results.
  if (!(scale > 0.f)) scale = 1.f;
  return new ig::IGraphics(plugin, kEditorDesignWidth, kEditorDesignHeight, kFramesPerSecond,
                           scale);
}

void RunEditorLayout(Quillmere& plugin, iplug::igraphics::IGraphics* graphics) {
  LayoutEditor(plugin, graphics);
}

void LayoutEditor(Quillmere& plugin, iplug::igraphics::IGraphics* graphics) {
  if (!graphics) return;
  ig::IGraphics& g = *graphics;
  g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
  g.LoadFont("RobotoCondensed-Bold", "RobotoCondensed-Bold.ttf");
  // Size changes only alter the draw scale. Running this layout again for them would build a
  // second set of controls and replace the pointers the plug-in holds.
  g.SetLayoutOnResize(false);
  const EditorTextStyles styles = MakeEditorTextStyles();
  // Fixed for the life of the controls this run builds.
  const ig::IColor accent = plugin.GetAccentColour(255);

  // Controls are drawn in the order they are attached, so the background and the body panel come
  // before everything that sits on them.
  g.AttachPanelBackground(kWindowBackground);
  g.EnableMouseOver(true);

  g.AttachControl(new ig::IPanelControl(kBodyPanelRect, kBodyPanel, false));
  // The body's controls are listed in mBodyControls, which the sync dims under Bypass. The frame's
  // controls are attached directly to the graphics and stay out of that list, so the Bypass pill
  // itself keeps its full opacity.
  LayoutEditorBody(plugin, graphics, accent, kWhite, kDim);

  const std::string& title = plugin.GetTrackTitle();
  // An empty track title shows the product name instead. The right edge starts at 408 - 30 = 378,
  // the position for a hidden update capsule; ReflowTitleForPill moves it when the capsule reports
  // its rectangle.
  g.AttachControl(
      new ig::ITextControl(
          ig::IRECT(kTitleLeft, kTitleTop, kBypassPillLeft - kTitleGapToBypass, kTitleBottom),
          title.empty() ? kProductTitle : title.c_str(), styles.title, ig::COLOR_TRANSPARENT),
      kTitleTag);

  g.AttachControl(new PillToggleControl(kBypassPillRect, kParamBypass,
                                        {"ACTIVE", "BYPASSED", styles.pill, 1.f, accent, true}));

  // Built before the settings menu, whose update items hold it, and attached after it.
  auto* updatePill = new tallowmoor::controls::UpdatePillControl(
      kUpdatePillRect, kUpdateFill, kUpdateHoverFill, kUpdateLabel, styles.pill,
      plugin.GetUpdateCheck(), [&plugin](const ig::IRECT& r) { ReflowTitleForPill(plugin, r); });
  SettingsMenuControl::Callbacks menu = MakeSettingsMenuCallbacks(plugin);
  // Both update callbacks keep a bare pointer to the pill, so the pill has to stay alive for as
  // long as the menu can call them. Attaching both to the same graphics context ties their
  // lifetimes together.
  menu.addUpdateItems = [updatePill](ig::IPopupMenu& m) {
    tallowmoor::controls::AddUpdateMenuItems(*updatePill, m);
  };
  menu.onUpdateItem = [updatePill](int item) {
    tallowmoor::controls::OnUpdateMenuItem(*updatePill, item);
  };
  // The callbacks are moved into the control here, so each one must be set before this line.
  auto* settings = new SettingsMenuControl(std::move(menu), plugin.GetPluginVersionStr().c_str());
  g.AttachControl(settings);
  g.AttachControl(updatePill);

  tallowmoor::controls::PresetBarControl::Style bar;
  bar.fieldFillColor = ig::IColor(255, 20, 20, 20);
  bar.fieldOutlineColor = ig::IColor(77, 250, 250, 250);
  bar.textColor = kWhite;
  bar.dimTextColor = kDim;
  bar.hoverFillColor = ig::IColor(20, 250, 250, 250);
  bar.armedColor = ig::IColor(255, 255, 157, 46);
  bar.textStyle = styles.bar;
  bar.scale = 1.f;
  bar.backgroundColor = ig::IColor(255, 17, 17, 17);
  bar.bottomLineColor = ig::IColor(26, 250, 250, 250);
  // The bar's insets reuse the title's left edge, 28 pixels, so moving the title also moves the
  // contents of the bar.
  bar.insetLeft = kTitleLeft;
  bar.insetRight = kTitleLeft;
  // The bar's icon opens the settings menu at its own rectangle, which is why the settings control
  // has to exist before the bar is built.
  g.AttachControl(new tallowmoor::controls::PresetBarControl(
      kPresetBarRect, bar, MakePresetBarCallbacks(plugin),
      [settings](const ig::IRECT& icon) { settings->ShowMenu(icon); }));

  if (const ig::ISVG& logo = Logo(g); logo.IsValid()) {
    // The height is fixed at 22 and the width follows the picture's aspect: a logo 100 wide and 20
    // high becomes 22 * 100 / 20 = 110 pixels wide.
    const float width = (kLogoBottom - kLogoTop) * logo.W() / logo.H();
    g.AttachControl(new ig::ISVGControl(
        ig::IRECT(kLogoLeft, kLogoTop, kLogoLeft + width, kLogoBottom), logo, false));
  } else {
    g.AttachControl(
        new ig::ITextControl(kLogoTextRect, kProductTitle, styles.logo, ig::COLOR_TRANSPARENT));
  }

  g.AttachControl(new ig::ITextControl(kStatusRect, "", styles.status, ig::COLOR_TRANSPARENT),
                  kStatusTag);
  tallowmoor::controls::OutputKnobControl::Style output;
  output.trackColor = kKnobTrack;
  output.bubbleFillColor = kEntryBackground;
  output.bubbleOutlineColor = kKnobTrack;
  output.bubbleText = styles.outputValue;
  output.entryText = styles.outputEntry;
  g.AttachControl(new tallowmoor::controls::OutputKnobControl(
      kOutputKnobRect, kParamOutput, MakeKnobStyle(accent), 0.f, output, kOutputKnobSize));

  // The fresh status line gets its text at the next idle tick.
  plugin.ForgetEditorStatusText();

  g.AttachControl(new CornerScaleControl(kCornerGripRect, {static_cast<float>(kEditorDesignWidth),
                                                           0.75f, 2.f, kKnobTrack, kGripHover}));
}

// The update pill calls this with its capsule's rectangle. A capsule whose left edge is at 238
// ends the title at 228; a hidden one gives the title back its full width, up to 378. Without an
// open editor or a tagged title the call does nothing.
void ReflowTitleForPill(Quillmere& plugin, const ig::IRECT& pill) {
  ig::IGraphics* ui = plugin.GetUI();
  if (!ui) return;
  ig::IControl* title = ui->GetControlWithTag(kTitleTag);
  if (!title) return;
  // Only a rectangle with all four edges at exactly zero counts as hidden.
  const bool hidden = pill.L == 0.f && pill.T == 0.f && pill.R == 0.f && pill.B == 0.f;
  const float right = hidden ? kBypassPillLeft - kTitleGapToBypass : pill.L - kTitleGapToCapsule;
  // The target and drawing areas move together, so the title's mouse area keeps matching what is
  // seen.
  title->SetTargetAndDrawRECTs(ig::IRECT(kTitleLeft, kTitleTop, right, kTitleBottom));
  ui->SetAllControlsDirty();
}
