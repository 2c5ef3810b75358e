#pragma once
// The editor's graphics context: the control list, the frame loop that polls the
// controls and redraws what changed, input dispatch, resizing by one draw scale,
// and the drawing calls (cairo into an image surface, drawn in design pixels).
// Everything here runs on the user-interface thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/IControl.h"
#include "framework/graphics/ILayer.h"
#include "framework/graphics/IGraphicsStructs.h"
#include "framework/graphics/IPopupMenu.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace iplug {

class IGEditorDelegate;

namespace igraphics {

class FontStore;
class ShapedTextCache;
struct TextScratch;
class PopupMenuView;
class TextEntryView;
class MessageBoxView;

enum class ELineCap { Butt, Round, Square };
enum class ELineJoin { Miter, Round, Bevel };
enum class EFillRule { Winding, EvenOdd };
enum class EWinding { CW, CCW };

struct IStrokeOptions {
  ELineJoin mJoinOption = ELineJoin::Miter;
  ELineCap mCapOption = ELineCap::Butt;
  float mMiterLimit = 10.f;
  std::vector<float> mDash; // on/off lengths; empty for a solid line
  float mDashOffset = 0.f;
};

struct IFillOptions {
  EFillRule mFillRule = EFillRule::Winding;
  bool mPreserve = false;
};

// An SVG document loaded for drawing; shared between copies.
class ISVG {
public:
  ISVG() = default;
  explicit ISVG(std::shared_ptr<void> handle, float w, float h)
    : mHandle(std::move(handle)), mW(w), mH(h) {}
  bool IsValid() const { return mHandle != nullptr; }
  float W() const { return mW; }
  float H() const { return mH; }
  void* Handle() const { return mHandle.get(); }

private:
  std::shared_ptr<void> mHandle; // RsvgHandle
  float mW = 0.f, mH = 0.f;
};

using IMsgBoxCompletionHandlerFunc = std::function<void(EMsgBoxResult)>;

// What a native window offers the graphics context. The X11 window implements it;
// without one the context renders headless.
class IGraphicsPlatform {
public:
  virtual ~IGraphicsPlatform() = default;
  // The window is to become windowWidth x windowHeight device pixels; askHost
  // when the host's frame must resize its window too.
  virtual void PlatformResize(int windowWidth, int windowHeight, bool askHost) = 0;
  virtual void PlatformSetCursor(ECursor cursor) = 0;
  virtual void PlatformHideCursor(bool hide) { (void)hide; }
  // Handles the window's events and redraws until done() holds.
  virtual void RunModalLoop(const std::function<bool()>& done) = 0;
};

class IGraphics {
public:
  // A context for a design size of width x height pixels at the given draw scale.
  IGraphics(IGEditorDelegate& delegate, int width, int height, int fps = 60, float scale = 1.f);
  virtual ~IGraphics();
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  // --- Size -------------------------------------------------------------------------
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  IRECT GetBounds() const {
    return IRECT(0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight));
  }
  float GetDrawScale() const { return mDrawScale; }
  // The host's content scale, else 1.
  float GetPlatformWindowScale() const { return mScreenScale; }
  void SetPlatformWindowScale(float scale);
  // Device pixels of the whole window: design size x draw scale x window scale.
  float GetTotalScale() const { return mDrawScale * mScreenScale; }
  int WindowWidth() const;
  int WindowHeight() const;
  int FPS() const { return mFPS; }
  // Changes the design size and the draw scale; the delegate's size rules apply to
  // the window size first. Controls keep their design rectangles; the layout runs
  // again only when SetLayoutOnResize(true) was chosen.
  void Resize(int width, int height, float scale, bool needsPlatformResize = true);
  void SetLayoutOnResize(bool layout) { mLayoutOnResize = layout; }
  bool GetLayoutOnResize() const { return mLayoutOnResize; }

  // --- Controls -------------------------------------------------------------------
  // Takes ownership.
  IControl* AttachControl(IControl* control, int ctrlTag = kNoTag);
  void AttachPanelBackground(const IPattern& pattern);
  IControl* GetBackgroundControl() const { return mBackground.get(); }
  int NControls() const { return static_cast<int>(mControls.size()); }
  IControl* GetControl(int idx) const;
  IControl* GetControlWithTag(int ctrlTag) const;
  void ForControlWithParam(int paramIdx, const IControlFunction& func);
  void ForAllControls(const IControlFunction& func);
  // Deletes every control; an open menu, entry or box of theirs is closed first.
  void RemoveAllControls();
  void SetAllControlsDirty();
  void SetAllControlsClean();
  void EnableMouseOver(bool enable) { mEnableMouseOver = enable; }
  bool MouseOverEnabled() const { return mEnableMouseOver; }
  IControl* GetMouseOverControl() const { return mMouseOver; }
  IControl* GetCapturedControl() const { return mCaptured; }
  // A value of a user's edit on its way to the host. While a press (or a wheel
  // notch) holds the control, its first value of a parameter opens that
  // parameter's host gesture and the release closes it: a press that changes
  // nothing sends nothing, a drag is one begin, its values, one end.
  void SendValueFromControl(IControl& control, int paramIdx, double normalizedValue);

  // --- Resources ------------------------------------------------------------------
  // Loads a TrueType font from the resource folder under the given name.
  bool LoadFont(const char* fontID, const char* fileNameOrResID);
  ISVG LoadSVG(const char* fileNameOrResID, const char* units = "px", float dpi = 72.f);
  // The folder resources are looked up in; by default the bundle's Contents/Resources.
  void SetResourceFolder(const std::string& folder) { mResourceFolder = folder; }
  const std::string& GetResourceFolder() const { return mResourceFolder; }
  // Contents/Resources of the bundle holding this code; empty when not in a bundle.
  static std::string DefaultResourceFolder();

  // --- Drawing, in design pixels [inside Draw] ------------------------------------
  void FillRect(const IColor& color, const IRECT& bounds, const IBlend* blend = nullptr);
  void DrawRect(const IColor& color, const IRECT& bounds, const IBlend* blend = nullptr,
                float thickness = 1.f);
  void FillRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius = 5.f,
                     const IBlend* blend = nullptr);
  void DrawRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius = 5.f,
                     const IBlend* blend = nullptr, float thickness = 1.f);
  void FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend = nullptr);
  void DrawCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend = nullptr,
                  float thickness = 1.f);
  void FillEllipse(const IColor& color, const IRECT& bounds, const IBlend* blend = nullptr);
  void DrawEllipse(const IColor& color, const IRECT& bounds, const IBlend* blend = nullptr,
                   float thickness = 1.f);
  // Angles in degrees, 0 at twelve o'clock, growing clockwise; drawn from a1 to a2.
  void DrawArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
               const IBlend* blend = nullptr, float thickness = 1.f);
  void FillArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
               const IBlend* blend = nullptr);
  void DrawLine(const IColor& color, float x1, float y1, float x2, float y2,
                const IBlend* blend = nullptr, float thickness = 1.f);
  void FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                    const IBlend* blend = nullptr);
  void DrawTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                    const IBlend* blend = nullptr, float thickness = 1.f);
  void FillConvexPolygon(const IColor& color, const float* x, const float* y, int n,
                         const IBlend* blend = nullptr);

  void PathClear();
  void PathClose();
  void PathMoveTo(float x, float y);
  void PathLineTo(float x, float y);
  void PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x2, float y2);
  void PathArc(float cx, float cy, float r, float a1, float a2, EWinding winding = EWinding::CW);
  void PathRect(const IRECT& bounds);
  void PathRoundRect(const IRECT& bounds, float cornerRadius);
  void PathCircle(float cx, float cy, float r);
  void PathEllipse(const IRECT& bounds);
  void PathStroke(const IPattern& pattern, float thickness = 1.f,
                  const IStrokeOptions& options = IStrokeOptions(), const IBlend* blend = nullptr);
  void PathFill(const IPattern& pattern, const IFillOptions& options = IFillOptions(),
                const IBlend* blend = nullptr);
  void PathTransformSave();
  void PathTransformRestore();
  void PathTransformTranslate(float x, float y);
  void PathTransformScale(float s);
  void PathTransformRotate(float degrees);
  void PathClipRegion(const IRECT& r = IRECT());

  // Draws nothing for an empty string. Text is shaped (kerning, ligatures); a
  // text drawn or measured lately is not shaped again, and allocates nothing.
  void DrawText(const IText& text, const char* str, const IRECT& bounds,
                const IBlend* blend = nullptr);
  // The width of str; bounds becomes the rectangle the text takes when drawn in it.
  float MeasureText(const IText& text, const char* str, IRECT& bounds) const;
  void DrawSVG(const ISVG& svg, const IRECT& bounds, const IBlend* blend = nullptr);

  // --- Layers [inside Draw] ---------------------------------------------------------
  // Drawing calls go into a new layer covering bounds, unclipped, until EndLayer.
  // A recycled layer of the same pixel size and format lends its pixels (cleared),
  // so redrawing a layer allocates nothing; otherwise this allocates. Layers nest.
  // A coverage layer keeps only how much each pixel was covered, not the colour.
  void StartLayer(IControl* owner, const IRECT& bounds, ILayerPtr recycle = nullptr,
                  ELayerFormat format = ELayerFormat::kColour);
  // Ends the innermost layer; drawing goes back where it went before.
  ILayerPtr EndLayer();
  // True when the layer holds a picture drawn at the current scale, not invalidated.
  bool CheckLayer(const ILayerPtr& layer) const;
  // Composites the layer where it was drawn, with the blend's weight.
  void DrawLayer(const ILayerPtr& layer, const IBlend* blend = nullptr);
  // Paints the colour through a coverage layer where it was drawn: the same as
  // drawing the layer's shapes in that colour.
  void DrawLayerMask(const ILayerPtr& layer, const IColor& color, const IBlend* blend = nullptr);

  // --- Interactions -----------------------------------------------------------------
  // Shows the menu inside the editor; OnPopupMenuSelection follows when it closes.
  void CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& bounds, int valIdx = 0);
  bool IsPopupMenuOpen() const { return mPopup != nullptr; }
  // Opens an entry box with keyboard focus; Enter commits, Escape cancels.
  void CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds,
                       const char* str = "", int valIdx = 0);
  bool IsTextEntryOpen() const { return mTextEntry != nullptr; }
  IControl* GetTextEntryControl() const;
  // Answers before it returns: the box is drawn inside the editor and the window's
  // own events are handled until it is answered. Without a window it answers at
  // once as if dismissed (kOK for an information box, else kNO or kCANCEL).
  EMsgBoxResult ShowMessageBox(const char* str, const char* title, EMsgBoxType type,
                               IMsgBoxCompletionHandlerFunc completionHandler = nullptr);
  bool IsMessageBoxOpen() const { return mMsgBox != nullptr; }
  // Where the open box's button i is, in design pixels; empty when none is open.
  IRECT GetMessageBoxButtonRect(int i) const;
  // Where item of an open popup's level (0 the top menu) is; empty when not shown.
  IRECT GetPopupItemRect(int level, int item) const;
  // Returns the cursor shown before.
  ECursor SetMouseCursor(ECursor cursor = ECursor::ARROW);
  void HideMouseCursor(bool hide = true);
  // Opens an http or https page in the desktop's browser; false when refused or failed.
  bool OpenURL(const char* url, const char* msgWindowTitle = nullptr,
               const char* confirmMsg = nullptr, const char* errMsgOnFailure = nullptr);

  // --- Input, in design pixels (from the window, or from tests) ---------------------
  void OnMouseDown(float x, float y, const IMouseMod& mod);
  void OnMouseUp(float x, float y, const IMouseMod& mod);
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
  void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  // The mouse moved with no button held.
  void OnMouseOver(float x, float y, const IMouseMod& mod);
  // The mouse left the window.
  void OnMouseOut();
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float delta);
  // utf8 carries the text of a Character key. True when the editor used the key.
  bool OnKeyDown(EKey key, const char* utf8 = nullptr, const IMouseMod& mod = IMouseMod());

  // --- Frames ---------------------------------------------------------------------------
  // Polls every control and redraws the dirty ones (everything when full).
  // Returns the window-pixel rectangles that changed; empty when nothing did.
  const std::vector<IRECT>& DrawFrame(bool full = false);
  // The frame in premultiplied ARGB32, WindowWidth() x WindowHeight().
  cairo_surface_t* GetSurface() const { return mSurface; }
  // ARGB of one window pixel of the last frame.
  uint32_t GetPixel(int x, int y) const;
  bool WritePNG(const char* path) const;
  // How many controls the last frame drew (the background counts too).
  int LastFrameDrawCount() const { return mLastDrawCount; }

  // --- Window -----------------------------------------------------------------------
  // Opens the native window under parent (a LinuxParent, or null for headless).
  void* OpenWindow(void* parent);
  void CloseWindow();
  void SetPlatform(std::unique_ptr<IGraphicsPlatform> platform);
  IGraphicsPlatform* GetPlatform() const { return mPlatform.get(); }
  IGEditorDelegate* GetDelegate() const { return &mDelegate; }
  cairo_t* GetDrawContext() const { return mCairo; }

private:
  friend class PopupMenuView;
  friend class TextEntryView;
  friend class MessageBoxView;

  IControl* ControlAt(float x, float y) const;
  void EnsureSurface();
  void SetSourceColor(const IColor& color, const IBlend* blend);
  void SetSourcePattern(const IPattern& pattern, const IBlend* blend);
  void StrokeCurrent(const IColor& color, const IBlend* blend, float thickness);
  void FillCurrent(const IColor& color, const IBlend* blend);
  void DrawControl(IControl& c);
  void Capture(IControl* c);
  void EndGesture();
  void ClosePopupMenu(bool chosen);
  void PopupChanged(const IRECT& before);
  void CloseTextEntry(bool commit);
  void AddDirty(const IRECT& designRect);
  void EndOpenLayers();
  // A layer where it was drawn: its colours, or the colour through its coverage.
  void PaintLayer(const ILayerPtr& layer, const IColor* color, const IBlend* blend);
  static void SetTextOptions(cairo_t* cr);

  IGEditorDelegate& mDelegate;
  int mWidth, mHeight, mFPS;
  float mDrawScale;
  float mScreenScale = 1.f;
  bool mLayoutOnResize = false;
  bool mEnableMouseOver = false;
  std::string mResourceFolder;

  std::unique_ptr<IControl> mBackground;
  std::vector<std::unique_ptr<IControl>> mControls;
  std::vector<std::unique_ptr<IControl>> mRemoved; // deleted at the next frame
  IControl* mCaptured = nullptr;                   // the control a press went to, until release
  std::vector<int> mGestureParams;                 // parameters the captured control's edit began
  IControl* mMouseOver = nullptr;
  ECursor mCursor = ECursor::ARROW;

  std::unique_ptr<FontStore> mFonts;
  std::unique_ptr<PopupMenuView> mPopup;
  std::unique_ptr<TextEntryView> mTextEntry;
  std::unique_ptr<MessageBoxView> mMsgBox;
  std::unique_ptr<IGraphicsPlatform> mPlatform;

  cairo_surface_t* mSurface = nullptr;
  cairo_t* mCairo = nullptr; // the context drawing goes to: the window's or a layer's

  struct OpenLayer {
    ILayerPtr layer;
    cairo_t* previous;
    int previousX, previousY;
  };
  std::vector<OpenLayer> mOpenLayers;
  int mTargetX = 0, mTargetY = 0;   // window pixel of the drawing target's origin
  std::vector<IRECT> mOverlayDirty; // design rectangles of overlays to redraw
  std::vector<IRECT> mChanged;      // window rectangles of the last frame
  bool mFullRedraw = true;
  int mLastDrawCount = 0;
  // Scratch of DrawFrame and DrawText, reused by every frame.
  std::vector<IRECT> mFrameDirty;
  std::unique_ptr<TextScratch> mTextScratch;
  std::unique_ptr<ShapedTextCache> mShapedText; // what DrawText and MeasureText shaped
};

// The graphics context for an editor of width x height design pixels; the
// platform window comes later, when the view is attached. Allocates.
inline IGraphics* MakeGraphics(IGEditorDelegate& delegate, int width, int height, int fps = 60,
                               float scale = 1.f) {
  return new IGraphics(delegate, width, height, fps, scale);
}

// What the VST3 view hands OpenWindow on Linux.
struct LinuxParent {
  unsigned long window = 0;                        // the host's X11 parent window
  void* runLoop = nullptr;                         // Steinberg::Linux::IRunLoop*
  std::function<void(int, int)> requestHostResize; // the frame's resizeView
  float contentScale = 1.f;                        // the host's content scale factor
};

} // namespace igraphics
} // namespace iplug
