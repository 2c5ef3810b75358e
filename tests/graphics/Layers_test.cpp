// Offscreen layers: drawn once, composited later, stale after a rescale or an
// invalidation, reused without allocating, and the same picture as drawing
// directly.
#include <gtest/gtest.h>

#include "framework/graphics/IGraphics.h"
#include "tests/graphics/TestDelegate.h"
#include "tests/support/AllocationCounter.h"

using namespace iplug::igraphics;
using namespace qmtest;

namespace {

// Compares drawing through offscreen layers with drawing straight to the window, and counts how
// often a layer is filled. LayerControl keeps its layer between frames, fills it again only when
// CheckLayer rejects it, and composites it on every draw. Shapes is the one picture both routes
// share, so a difference can come only from the layer. The area has fractional edges on purpose,
// so that layer placement and edge smoothing are tested off the pixel grid.
const IRECT kArea(10.3f, 20.6f, 90.2f, 70.4f);

// The circle and the line are translucent and overlap the filled shape, so blending inside the
// layer is compared as well as plain colour.
void Shapes(IGraphics& g) {
  g.FillRoundRect(IColor(255, 30, 40, 50), kArea, 4.f);
  g.DrawCircle(IColor(160, 250, 200, 20), 50.f, 45.f, 17.3f, nullptr, 2.5f);
  g.DrawLine(IColor(90, 255, 255, 255), 12.f, 22.f, 88.f, 69.f, nullptr, 1.3f);
}

struct LayerControl : IControl {
  explicit LayerControl(const IRECT& r) : IControl(r) {}
  void Draw(IGraphics& g) override {
    if (!g.CheckLayer(layer)) {
      ++layerDraws;
      // Handing over the old layer lets its pixels be reused. The member is empty from here until
      // EndLayer gives the layer back, and on the first draw there is nothing to hand over.
      g.StartLayer(this, kArea, std::move(layer));
      Shapes(g);
      layer = g.EndLayer();
    }
    g.DrawLayer(layer);
  }
  ILayerPtr layer;
  int layerDraws = 0;
};

// Returns the largest difference in any one channel, alpha included. The loops use the first
// context's size, so both must have the same window size.
int MaxDifference(IGraphics& a, IGraphics& b) {
  int worst = 0;
  for (int y = 0; y < a.WindowHeight(); ++y)
    for (int x = 0; x < a.WindowWidth(); ++x)
      for (int shift : {0, 8, 16, 24})
        worst = std::max(worst, std::abs(static_cast<int>((a.GetPixel(x, y) >> shift) & 0xff) -
                                         static_cast<int>((b.GetPixel(x, y) >> shift) & 0xff)));
  return worst;
}

} // namespace

TEST(Layers, ALayerLooksLikeTheSameDrawingMadeDirectly) {
  for (float scale : {1.f, 1.5f, 2.f}) {
    TestDelegate d1, d2;
    auto layered = MakeGraphics(d1, 100, 90, scale);
    auto direct = MakeGraphics(d2, 100, 90, scale);
    layered->AttachControl(new LayerControl(IRECT(0, 0, 100, 90)));
    direct->AttachControl(
        new ProbeControl(IRECT(0, 0, 100, 90), [](IGraphics& g, const IRECT&) { Shapes(g); }));
    layered->DrawFrame(true);
    direct->DrawFrame(true);
    // One step out of 255 is allowed for rounding, since the layer's pixels are blended a second
    // time when composited.
    EXPECT_LE(MaxDifference(*layered, *direct), 1) << scale;
  }
}

TEST(Layers, StaleAfterInvalidateOrRescaleAndReusedWithoutAllocating) {
  TestDelegate d;
  auto g = MakeGraphics(d, 100, 90);
  auto* c = static_cast<LayerControl*>(g->AttachControl(new LayerControl(IRECT(0, 0, 100, 90))));
  g->DrawFrame(true);
  // Passing true draws the control again although nothing changed, so the unchanged count shows
  // that the layer was reused.
  g->DrawFrame(true);
  EXPECT_EQ(c->layerDraws, 1) << "a valid layer is only composited";
  const ILayer* first = c->layer.get();
  c->layer->Invalidate();
  g->DrawFrame(true);
  EXPECT_EQ(c->layerDraws, 2);
  EXPECT_EQ(c->layer.get(), first) << "the same pixels, recycled";
  g->Resize(100, 90, 2.f);
  EXPECT_FALSE(g->CheckLayer(c->layer)) << "a rescale makes it stale";
  // This frame refills the layer at scale 2, so the measured frame below finds one of the right
  // size to recycle.
  g->DrawFrame(true);
  EXPECT_EQ(c->layerDraws, 3);
  EXPECT_TRUE(g->CheckLayer(c->layer));
  // Redrawing into a recycled layer allocates nothing of ours.
  size_t allocations = 0;
  c->layer->Invalidate();
  {
    // The count is taken inside the braces, so the test macros after them cannot add allocations
    // of their own.
    AllocationScope scope;
    g->DrawFrame(true);
    allocations = scope.Allocations();
  }
  EXPECT_EQ(allocations, 0u);
}

TEST(Layers, CoverageLayerPaintsOneColourAndNestedLayersReturnToTheirTarget) {
  TestDelegate d;
  auto g = MakeGraphics(d, 60, 60);
  bool leftOpen = false;
  g->AttachControl(new ProbeControl(IRECT(0, 0, 60, 60), [&](IGraphics& gr, const IRECT&) {
    gr.StartLayer(nullptr, IRECT(0, 0, 60, 60));
    gr.StartLayer(nullptr, IRECT(10, 10, 30, 30), nullptr, ELayerFormat::kCoverage);
    gr.FillRect(IColor(255, 1, 2, 3), IRECT(10, 10, 30, 30)); // only its coverage counts
    ILayerPtr mask = gr.EndLayer();
    // Ending the inner layer made the outer one the target again, so the mask is painted there.
    // The colour comes from this call: 200, 100, 50 is c86432 in hex.
    gr.DrawLayerMask(mask, IColor(255, 200, 100, 50));
    ILayerPtr outer = gr.EndLayer();
    gr.DrawLayer(outer);
    if (leftOpen) gr.StartLayer(nullptr, IRECT(0, 0, 60, 60)); // never ended
  }));
  g->DrawFrame(true);
  EXPECT_EQ(g->GetPixel(20, 20) & 0xffffff, 0xc86432u);
  EXPECT_EQ(g->GetPixel(40, 40) & 0xffffff, 0u);
  // The next frame paints the window first and then leaves a layer open. The frame after it must
  // start on the window again instead of drawing into that leftover layer.
  leftOpen = true;
  g->DrawFrame(true);
  EXPECT_EQ(g->GetPixel(20, 20) & 0xffffff, 0xc86432u) << "drawing went to the window";
  leftOpen = false;
  g->DrawFrame(true);
  EXPECT_EQ(g->GetPixel(20, 20) & 0xffffff, 0xc86432u);
}
