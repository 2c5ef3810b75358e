/*
 * Holds the editor's controls, works out which parts of the window need redrawing and paints them
 * into one cairo image surface. Between frames, changes set dirty flags, queue overlay rectangles
 * or set mFullRedraw; DrawFrame gathers these, clears the affected pixels and redraws what touches
 * them: background, controls in attach order, then overlays. At most one popup, one text entry and
 * one message box are open at a time. A size change updates the scale, marks everything dirty and
 * tells the delegate, then the platform; the surface itself is replaced at the next frame.
 */
#include "framework/graphics/IGraphics.h"

#include <cmath>
#include <dlfcn.h>
#include <filesystem>

#include <cairo.h>
#include <librsvg/rsvg.h>

#include "framework/graphics/FontStore.h"
#include "framework/graphics/GraphicsOverlays.h"
#include "framework/graphics/IBasicControls.h"
#include "framework/graphics/IGEditorDelegate.h"
#include "framework/graphics/ShapedTextCache.h"

namespace iplug {
namespace igraphics {

namespace {

// A draw scale outside this range is a caller's mistake; keep the window sane.
constexpr float kMinDrawScale = 0.1f;
constexpr float kMaxDrawScale = 8.f;
// Beyond this many separate dirty rectangles one union is cheaper to clip.
constexpr size_t kMaxDirtyRects = 12;

int RoundHalfAway(float v) { return static_cast<int>(std::lround(v)); }

} // namespace

// Bad arguments are corrected instead of refused: a size below 1 becomes 1, a frame rate of 0 or
// less becomes 60, and a scale that is not finite or not positive becomes 1. A scale of 0.01 is
// raised to 0.1.
IGraphics::IGraphics(IGEditorDelegate& delegate, int width, int height, int fps, float scale)
  : mDelegate(delegate),
    mWidth(std::max(1, width)),
    mHeight(std::max(1, height)),
    mFPS(fps > 0 ? fps : 60),
    mDrawScale(std::isfinite(scale) && scale > 0.f ? std::clamp(scale, kMinDrawScale, kMaxDrawScale)
                                                   : 1.f),
    mResourceFolder(DefaultResourceFolder()),
    mFonts(std::make_unique<FontStore>()),
    mTextScratch(std::make_unique<TextScratch>()),
    mShapedText(std::make_unique<ShapedTextCache>()) {
  mOpenLayers.reserve(4);    // starting a layer inside Draw allocates nothing
  mGestureParams.reserve(4); // nor does a drag's gesture
}

// The overlays refer to controls and to this context, so they go first. They are reset directly,
// without the Close methods, so no control gets a completion call during destruction.
IGraphics::~IGraphics() {
  mPopup.reset();
  mTextEntry.reset();
  mMsgBox.reset();
  mPlatform.reset();
  mControls.clear();
  mRemoved.clear();
  mBackground.reset();
  if (mCairo) cairo_destroy(mCairo);
  if (mSurface) cairo_surface_destroy(mSurface);
}

// Rounded to whole pixels and never below 1, so a surface of this size is never empty. A design
// width of 601 at a total scale of 1.25 is 751.25, which gives 751.
int IGraphics::WindowWidth() const { return std::max(1, RoundHalfAway(mWidth * GetTotalScale())); }
int IGraphics::WindowHeight() const {
  return std::max(1, RoundHalfAway(mHeight * GetTotalScale()));
}

void IGraphics::SetPlatformWindowScale(float scale) {
  if (!std::isfinite(scale) || scale <= 0.f) scale = 1.f;
  if (scale == mScreenScale) return;
  mScreenScale = std::clamp(scale, kMinDrawScale, kMaxDrawScale);
  SetAllControlsDirty();
  mFullRedraw = true;
  mDelegate.EditorResizeFromUI(WindowWidth(), WindowHeight(), true);
  if (mPlatform) mPlatform->PlatformResize(WindowWidth(), WindowHeight(), true);
}

void IGraphics::Resize(int width, int height, float scale, bool needsPlatformResize) {
  if (width <= 0 || height <= 0 || !std::isfinite(scale) || scale <= 0.f) return;
  scale = std::clamp(scale, kMinDrawScale, kMaxDrawScale);
  const float screen = mScreenScale;
  int windowW = RoundHalfAway(width * scale * screen);
  int windowH = RoundHalfAway(height * scale * screen);
  // When the delegate changes the size, the smaller of the two ratios is used, so the design fits
  // inside it with its proportions kept. For 800 x 600 at window scale 1 and an allowed 600 x 600,
  // the ratios are 1 and 0.75; the scale becomes 0.75 and the window 600 x 450.
  if (!mDelegate.ConstrainEditorResize(windowW, windowH) && windowW > 0 && windowH > 0) {
    scale = std::min(windowH / (height * screen), windowW / (width * screen));
  }
  // Compared after the constraint, so a request that ends at the present size sends no resize to
  // the host.
  if (width == mWidth && height == mHeight && scale == mDrawScale) return;
  mWidth = width;
  mHeight = height;
  mDrawScale = scale;
  // The new size and scale are stored before this, so a control that asks for them in OnRescale
  // gets the new values.
  for (auto& c : mControls) c->OnRescale();
  if (mBackground) mBackground->SetTargetAndDrawRECTs(GetBounds());
  if (mLayoutOnResize && mDelegate.mLayoutFunc) mDelegate.mLayoutFunc(this);
  SetAllControlsDirty();
  mFullRedraw = true;
  mDelegate.EditorResizeFromUI(WindowWidth(), WindowHeight(), needsPlatformResize);
  if (mPlatform) mPlatform->PlatformResize(WindowWidth(), WindowHeight(), needsPlatformResize);
}

// --- Controls ---------------------------------------------------------------------

IControl* IGraphics::AttachControl(IControl* control, int ctrlTag) {
  if (!control) return nullptr;
  // The owner is set and the control listed before its handlers run, so OnInit, OnAttached and
  // OnResize can use GetUI and find the control by tag. The final SetDirty(false) asks for a
  // redraw without running the action or sending values.
  control->SetAttached(this, &mDelegate, ctrlTag);
  mControls.emplace_back(control);
  control->OnInit();
  control->OnAttached();
  control->OnResize();
  control->SetDirty(false);
  return control;
}

void IGraphics::AttachPanelBackground(const IPattern& pattern) {
  // The background is kept apart from mControls, so GetControl, ForAllControls and
  // RemoveAllControls pass it over. A second call replaces the first background.
  mBackground = std::make_unique<IPanelControl>(GetBounds(), pattern);
  mBackground->SetAttached(this, &mDelegate, kNoTag);
  mFullRedraw = true;
}

IControl* IGraphics::GetControl(int idx) const {
  return idx >= 0 && idx < NControls() ? mControls[static_cast<size_t>(idx)].get() : nullptr;
}

IControl* IGraphics::GetControlWithTag(int ctrlTag) const {
  // Untagged controls carry kNoTag, so searching for it would return an arbitrary one. When
  // controls share a tag, the one attached first is found.
  if (ctrlTag == kNoTag) return nullptr;
  for (const auto& c : mControls) {
    if (c->GetTag() == ctrlTag) return c.get();
  }
  return nullptr;
}

void IGraphics::ForControlWithParam(int paramIdx, const IControlFunction& func) {
  for (const auto& c : mControls) {
    if (c->GetValIdxForParam(paramIdx) >= 0) func(c.get());
  }
}

void IGraphics::ForAllControls(const IControlFunction& func) {
  for (const auto& c : mControls) func(c.get());
}

void IGraphics::RemoveAllControls() {
  // The menu is closed as dismissed while its control is still listed, because the control gets a
  // selection call. An open text entry is dropped without one, and its text is lost. The gesture
  // is ended before mCaptured is cleared, while the control it belongs to is still known.
  if (mPopup) ClosePopupMenu(false);
  mTextEntry.reset();
  if (mCaptured) EndGesture();
  mCaptured = nullptr;
  mMouseOver = nullptr;
  // A control's own handler may be what asked: the controls are deleted later,
  // once no call of theirs is on the stack.
  for (auto& c : mControls) mRemoved.push_back(std::move(c));
  mControls.clear();
  mFullRedraw = true;
}

void IGraphics::SetAllControlsDirty() {
  for (auto& c : mControls) c->SetDirty(false);
  if (mBackground) mBackground->SetDirty(false);
}

void IGraphics::SetAllControlsClean() {
  for (auto& c : mControls) c->ClearDirty();
  if (mBackground) mBackground->ClearDirty();
}

// --- Resources ------------------------------------------------------------------------

std::string IGraphics::DefaultResourceFolder() {
  Dl_info info{};
  // The address of this function makes dladdr name the library that contains it, which is the
  // plug-in module and not the host's executable.
  if (dladdr(reinterpret_cast<void*>(&IGraphics::DefaultResourceFolder), &info) == 0 ||
      !info.dli_fname)
    return {};
  std::error_code ec;
  // .../Name.vst3/Contents/x86_64-linux/Name.so -> .../Name.vst3/Contents/Resources
  const std::filesystem::path module = std::filesystem::weakly_canonical(info.dli_fname, ec);
  if (ec) return {};
  // The first parent_path drops the file name, the second the architecture folder, which leaves
  // Contents.
  const std::filesystem::path resources = module.parent_path().parent_path() / "Resources";
  return std::filesystem::is_directory(resources, ec) ? resources.string() : std::string();
}

namespace {

// A resource name is a file inside the resource folder, never a path out of it.
bool ResolveResource(const std::string& folder, const char* name, std::string& path) {
  if (!name || !*name || folder.empty()) return false;
  const std::filesystem::path rel(name);
  if (rel.is_absolute()) return false;
  // Whole path components are compared: "fonts/a..b.ttf" passes, while "fonts/../a.ttf" is refused
  // even though it would end inside the folder.
  for (const auto& part : rel) {
    if (part == "..") return false;
  }
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::path(folder) / rel;
  if (!std::filesystem::is_regular_file(full, ec)) return false;
  path = full.string();
  return true;
}

} // namespace

bool IGraphics::LoadFont(const char* fontID, const char* fileNameOrResID) {
  if (!fontID || !*fontID) return false;
  // A name that is already loaded succeeds without looking at the file, so a font cannot be
  // replaced by loading another file under its name.
  if (mFonts->Has(fontID)) return true;
  std::string path;
  if (!ResolveResource(mResourceFolder, fileNameOrResID, path)) return false;
  // Text in this font's name was shaped in the fallback font until now.
  mShapedText->Clear();
  return mFonts->Load(fontID, path);
}

namespace {

// librsvg registers its types with GLib once per process and cannot register them
// again: when a host unloads our module (and librsvg with it) and loads it again,
// the next SVG would abort the host. Once used, librsvg stays loaded.
void KeepRsvgLoaded() {
  static const bool kept = [] {
    Dl_info info{};
    // RTLD_NOLOAD opens nothing new; it finds the library already in memory, and RTLD_NODELETE
    // then marks it to stay. The static makes this run once.
    if (dladdr(reinterpret_cast<void*>(&rsvg_handle_new_from_file), &info) && info.dli_fname)
      dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return true;
  }();
  (void)kept;
}

} // namespace

ISVG IGraphics::LoadSVG(const char* fileNameOrResID, const char* units, float dpi) {
  std::string path;
  if (!ResolveResource(mResourceFolder, fileNameOrResID, path)) return ISVG();
  KeepRsvgLoaded();
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &error);
  if (!handle) {
    if (error) g_error_free(error);
    return ISVG();
  }
  // The resolution must be set before the size is asked for, because physical units depend on it:
  // a width of 1in is 72 pixels at 72 dpi.
  rsvg_handle_set_dpi(handle, dpi > 0.f ? dpi : 72.0);
  gdouble w = 0, h = 0;
  // No pixel size can be given when the width or height is a percentage. The viewBox then supplies
  // it: "0 0 24 24" gives 24 x 24. With neither, the handle is released and an invalid ISVG
  // returned.
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) || w <= 0 || h <= 0) {
    RsvgRectangle viewBox{};
    gboolean hasW, hasH, hasViewBox;
    RsvgLength lw, lh;
    rsvg_handle_get_intrinsic_dimensions(handle, &hasW, &lw, &hasH, &lh, &hasViewBox, &viewBox);
    if (!hasViewBox || viewBox.width <= 0 || viewBox.height <= 0) {
      g_object_unref(handle);
      return ISVG();
    }
    w = viewBox.width;
    h = viewBox.height;
  }
  (void)units; // sizes are taken in pixels at the given resolution
  std::shared_ptr<void> owner(handle, [](void* p) { g_object_unref(p); });
  return ISVG(owner, static_cast<float>(w), static_cast<float>(h));
}

// --- Interactions ------------------------------------------------------------------------

void IGraphics::CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& bounds,
                                int valIdx) {
  // An open menu is dismissed first, so its control receives its null selection before the new
  // menu appears. A menu without items is never shown and answers at once with null.
  if (mPopup) ClosePopupMenu(false);
  menu.SetChosenItemIdx(-1);
  if (menu.NItems() == 0) {
    control.OnPopupMenuSelection(nullptr, valIdx);
    return;
  }
  mPopup = std::make_unique<PopupMenuView>(*this, control, menu, bounds, valIdx);
  AddDirty(mPopup->Bounds());
}

void IGraphics::ClosePopupMenu(bool chosen) {
  if (!mPopup) return;
  // Moved out of the member before the callback, so the handler finds no menu open and may open
  // another. The local pointer keeps the view alive until the handler returns.
  std::unique_ptr<PopupMenuView> popup = std::move(mPopup);
  AddDirty(popup->Bounds());
  SetAllControlsDirty();
  IPopupMenu* menu = chosen ? popup->ChosenMenu() : nullptr;
  popup->Control().OnPopupMenuSelection(menu, popup->ValIdx());
}

void IGraphics::CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds,
                                const char* str, int valIdx) {
  if (mTextEntry) CloseTextEntry(false);
  mTextEntry = std::make_unique<TextEntryView>(*this, control, text, bounds, str, valIdx,
                                               control.GetTextEntryLength());
  AddDirty(mTextEntry->Bounds());
}

IControl* IGraphics::GetTextEntryControl() const {
  return mTextEntry ? &mTextEntry->Control() : nullptr;
}

void IGraphics::CloseTextEntry(bool commit) {
  if (!mTextEntry) return;
  // As with the popup, the member is emptied before any callback, and the text is copied out of
  // the view. Cancelling calls no handler. On commit, a value bound to a parameter is read by that
  // parameter; other text goes to OnTextEntryCompletion.
  std::unique_ptr<TextEntryView> entry = std::move(mTextEntry);
  AddDirty(entry->Bounds());
  entry->Control().SetDirty(false);
  if (!commit) return;
  IControl& control = entry->Control();
  const int valIdx = entry->ValIdx();
  const std::string text = entry->Text();
  if (valIdx >= 0 && control.GetParamIdx(valIdx) >= 0) {
    control.SetValueFromText(text.c_str(), valIdx);
  } else {
    control.OnTextEntryCompletion(text.c_str(), valIdx);
  }
}

EMsgBoxResult IGraphics::ShowMessageBox(const char* str, const char* title, EMsgBoxType type,
                                        IMsgBoxCompletionHandlerFunc completionHandler) {
  EMsgBoxResult result = kNoResult;
  if (!mPlatform || mMsgBox) {
    // Nobody can answer: as if the box had been dismissed.
    result = type == kMB_OK ? kOK : (type == kMB_YESNO ? kNO : kCANCEL);
  } else {
    if (mPopup) ClosePopupMenu(false);
    // The modal loop may last long and the release may never reach the control, so its host
    // gesture is ended now.
    if (mCaptured) {
      EndGesture();
      mCaptured = nullptr;
    }
    mMsgBox = std::make_unique<MessageBoxView>(*this, str ? str : "", title ? title : "", type);
    mFullRedraw = true;
    mPlatform->RunModalLoop([this] { return !mMsgBox || mMsgBox->Answered(); });
    result = mMsgBox ? mMsgBox->Result() : kNoResult;
    // The box is gone before the completion handler runs, so the handler can show another box
    // instead of getting the dismissed answer.
    mMsgBox.reset();
    SetAllControlsDirty();
    mFullRedraw = true;
  }
  if (completionHandler) completionHandler(result);
  return result;
}

IRECT IGraphics::GetMessageBoxButtonRect(int i) const {
  return mMsgBox && i >= 0 && i < mMsgBox->NButtons() ? mMsgBox->ButtonRect(i) : IRECT();
}

IRECT IGraphics::GetPopupItemRect(int level, int item) const {
  return mPopup ? mPopup->ItemRect(level, item) : IRECT();
}

ECursor IGraphics::SetMouseCursor(ECursor cursor) {
  const ECursor previous = mCursor;
  mCursor = cursor;
  if (mPlatform) mPlatform->PlatformSetCursor(cursor);
  return previous;
}

void IGraphics::HideMouseCursor(bool hide) {
  if (mPlatform) mPlatform->PlatformHideCursor(hide);
}

// --- Frames ---------------------------------------------------------------------------------

void IGraphics::AddDirty(const IRECT& designRect) {
  if (!designRect.Empty()) mOverlayDirty.push_back(designRect);
}

void IGraphics::EnsureSurface() {
  const int w = WindowWidth(), h = WindowHeight();
  // The surface is kept while the window size is unchanged. A new one starts out blank, hence the
  // full redraw, and a pointer from GetSurface is stale after the replacement.
  if (mSurface && cairo_image_surface_get_width(mSurface) == w &&
      cairo_image_surface_get_height(mSurface) == h)
    return;
  if (mCairo) cairo_destroy(mCairo);
  if (mSurface) cairo_surface_destroy(mSurface);
  mSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  mCairo = cairo_create(mSurface);
  SetTextOptions(mCairo);
  mFullRedraw = true;
}

void IGraphics::DrawControl(IControl& c) {
  cairo_save(mCairo);
  // cairo_save does not cover the current path, so it is cleared before and after. Layers left
  // open are ended before the restore, because an open layer points mCairo at another context than
  // the one saved.
  cairo_new_path(mCairo);
  c.Draw(*this);
  EndOpenLayers();
  cairo_restore(mCairo);
  cairo_new_path(mCairo);
  ++mLastDrawCount;
}

const std::vector<IRECT>& IGraphics::DrawFrame(bool full) {
  mChanged.clear();
  mRemoved.clear();
  mLastDrawCount = 0;
  EnsureSurface();
  full = full || mFullRedraw;

  // Poll every control, hidden ones too: periodic work lives in IsDirty.
  // Members, so that their capacity carries over: a frame allocates nothing.
  std::vector<IRECT>& dirty = mFrameDirty;
  dirty.clear();
  auto poll = [&](IControl* c) {
    if (c->IsDirty()) {
      // Cleared before drawing, so a control that marks itself dirty inside Draw is drawn again in
      // the next frame.
      c->ClearDirty();
      dirty.push_back(c->GetRECT());
    }
  };
  if (mBackground) poll(mBackground.get());
  for (auto& c : mControls) poll(c.get());
  // Overlays are redrawn where they changed; over redrawn controls they are
  // drawn again anyway, as the last thing of every frame.
  for (const IRECT& r : mOverlayDirty) dirty.push_back(r);
  mOverlayDirty.clear();

  // Window pixels to redraw: each dirty rectangle padded for anti-aliasing.
  const float s = GetTotalScale();
  const IRECT window(0.f, 0.f, static_cast<float>(WindowWidth()),
                     static_cast<float>(WindowHeight()));
  if (full) {
    mChanged.push_back(window);
  } else {
    for (const IRECT& r : dirty) {
      // An edge pair of 10 and 20 at scale 1.5 is padded to 9 and 21, then scaled to 13.5 and 31.5
      // before pixel alignment. Parts outside the window are cut off.
      IRECT px = r.GetPadded(1.f).GetScaled(s).GetPixelAligned().Intersect(window);
      if (px.Empty()) continue;
      bool merged = false;
      for (IRECT& m : mChanged) {
        if (m.Intersects(px) || m.Contains(px)) {
          m = m.Union(px);
          merged = true;
          break;
        }
      }
      if (!merged) mChanged.push_back(px);
    }
    if (mChanged.size() > kMaxDirtyRects) {
      IRECT u;
      for (const IRECT& m : mChanged) u = u.Union(m);
      mChanged.assign(1, u);
    }
  }
  if (mChanged.empty()) return mChanged;
  mFullRedraw = false;

  cairo_t* cr = mCairo;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  for (const IRECT& r : mChanged) cairo_rectangle(cr, r.L, r.T, r.W(), r.H());
  cairo_clip(cr);
  // The SOURCE operator replaces the old pixels with opaque black. With OVER, translucent controls
  // would build up on their previous picture frame after frame. The clip was set in window pixels,
  // so the design scale comes only after it.
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_scale(cr, s, s);

  // Design-space rectangles that the clip covers, to skip controls outside them
  // (in the dirty list's storage, which is done with).
  std::vector<IRECT>& region = dirty;
  region.clear();
  for (const IRECT& r : mChanged) region.push_back(r.GetScaled(1.f / s).GetPadded(1.f));
  auto touches = [&](const IRECT& r) {
    for (const IRECT& g : region) {
      if (g.Intersects(r)) return true;
    }
    return false;
  };
  if (mBackground && touches(mBackground->GetRECT())) DrawControl(*mBackground);
  // A clean control is drawn too when it touches the region, since its pixels there were just
  // cleared. List order decides overlap: later controls lie on top.
  for (auto& c : mControls) {
    if (!c->IsHidden() && touches(c->GetRECT())) DrawControl(*c);
  }
  if (mPopup) mPopup->Draw(*this);
  if (mTextEntry) mTextEntry->Draw(*this);
  if (mMsgBox) mMsgBox->Draw(*this);
  cairo_restore(cr);
  cairo_new_path(cr);
  // Cairo requires a flush before the image data is read directly, as GetPixel does.
  cairo_surface_flush(mSurface);
  return mChanged;
}

uint32_t IGraphics::GetPixel(int x, int y) const {
  if (!mSurface || x < 0 || y < 0 || x >= cairo_image_surface_get_width(mSurface) ||
      y >= cairo_image_surface_get_height(mSurface)) {
    return 0;
  }
  const unsigned char* data = cairo_image_surface_get_data(mSurface);
  const int stride = cairo_image_surface_get_stride(mSurface);
  // The stride counts bytes per row and a pixel takes 4: with a stride of 400, pixel (3, 2) starts
  // at byte 812.
  return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
}

bool IGraphics::WritePNG(const char* path) const {
  if (!mSurface || !path) return false;
  return cairo_surface_write_to_png(mSurface, path) == CAIRO_STATUS_SUCCESS;
}

void IGraphics::SetPlatform(std::unique_ptr<IGraphicsPlatform> platform) {
  mPlatform = std::move(platform);
}

} // namespace igraphics
} // namespace iplug
