#pragma once
// The editor's colours, text styles and knob style as the layout gives them, for
// the control tests.

#include "framework/graphics/IGraphicsStructs.h"

namespace qmtest::look {

namespace ig = iplug::igraphics;

inline const ig::IColor kWhite(255, 250, 250, 250);
inline const ig::IColor kDim(107, 250, 250, 250);
inline const ig::IColor kAccent(255, 21, 232, 121);
inline const ig::IColor kTrack(36, 250, 250, 250);
inline const ig::IText kCaption(12.5f, kDim, "Roboto-Regular");
inline const ig::IText kEntry =
    ig::IText(12.5f, kWhite, "Roboto-Regular").WithTEColors(ig::IColor(255, 30, 30, 30), kWhite);
inline const ig::IText kSmall(11.f, kWhite, "Roboto-Regular");

inline ig::IVStyle KnobStyle() {
  return ig::DEFAULT_STYLE.WithHideCursor(false)
      .WithShowLabel(false)
      .WithShowValue(false)
      .WithDrawFrame(false)
      .WithDrawShadows(false)
      .WithWidgetFrac(0.92f)
      .WithColor(ig::kBG, ig::COLOR_TRANSPARENT)
      .WithColor(ig::kFG, ig::IColor(255, 19, 19, 19))
      .WithColor(ig::kPR, ig::IColor(255, 34, 34, 34))
      .WithColor(ig::kFR, kWhite)
      .WithColor(ig::kX1, kAccent);
}

} // namespace qmtest::look
