#pragma once
// Plain value types of the editor side: rectangles, colours, blends, text styles,
// mouse modifiers, cursors, vector styles and message-box codes.

#include <algorithm>
#include <cmath>
#include <string>

namespace iplug {

constexpr int kNoParameter = -1;
constexpr int kNoValIdx = -1;
constexpr int kNoTag = -1;

namespace igraphics {

struct IRECT {
  float L = 0.f, T = 0.f, R = 0.f, B = 0.f;

  IRECT() = default;
  IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}

  float W() const { return R - L; }
  float H() const { return B - T; }
  float MW() const { return 0.5f * (L + R); }
  float MH() const { return 0.5f * (T + B); }
  bool Empty() const { return !(R > L) || !(B > T); }
  bool Contains(float x, float y) const { return x >= L && x < R && y >= T && y < B; }
  bool Contains(const IRECT& r) const { return r.L >= L && r.R <= R && r.T >= T && r.B <= B; }
  bool Intersects(const IRECT& r) const {
    return !Empty() && !r.Empty() && L < r.R && r.L < R && T < r.B && r.T < B;
  }
  bool operator==(const IRECT& o) const { return L == o.L && T == o.T && R == o.R && B == o.B; }
  bool operator!=(const IRECT& o) const { return !(*this == o); }

  IRECT Union(const IRECT& r) const {
    if (Empty()) return r;
    if (r.Empty()) return *this;
    return {std::min(L, r.L), std::min(T, r.T), std::max(R, r.R), std::max(B, r.B)};
  }
  IRECT Intersect(const IRECT& r) const {
    IRECT i{std::max(L, r.L), std::max(T, r.T), std::min(R, r.R), std::min(B, r.B)};
    return i.Empty() ? IRECT() : i;
  }
  IRECT GetPadded(float p) const { return {L - p, T - p, R + p, B + p}; }
  IRECT GetPadded(float l, float t, float r, float b) const { return {L + l, T + t, R + r, B + b}; }
  IRECT GetTranslated(float x, float y) const { return {L + x, T + y, R + x, B + y}; }
  IRECT GetScaled(float s) const { return {L * s, T * s, R * s, B * s}; }
  IRECT GetScaledAboutCentre(float s) const {
    const float hw = 0.5f * W() * s, hh = 0.5f * H() * s;
    return {MW() - hw, MH() - hh, MW() + hw, MH() + hh};
  }
  // The square of side `size` (or the rectangle w x h) centred on this one.
  IRECT GetCentredInside(float size) const { return GetCentredInside(size, size); }
  IRECT GetCentredInside(float w, float h) const {
    return {MW() - 0.5f * w, MH() - 0.5f * h, MW() + 0.5f * w, MH() + 0.5f * h};
  }
  IRECT GetFromTop(float h) const { return {L, T, R, T + h}; }
  IRECT GetFromBottom(float h) const { return {L, B - h, R, B}; }
  IRECT GetFromLeft(float w) const { return {L, T, L + w, B}; }
  IRECT GetFromRight(float w) const { return {R - w, T, R, B}; }
  // Whole device pixels covering this rectangle.
  IRECT GetPixelAligned() const {
    return {std::floor(L), std::floor(T), std::ceil(R), std::ceil(B)};
  }
};

// Colours are (alpha, red, green, blue), each 0..255.
struct IColor {
  int A = 255, R = 0, G = 0, B = 0;
  IColor() = default;
  constexpr IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}
  bool operator==(const IColor& o) const { return A == o.A && R == o.R && G == o.G && B == o.B; }
  bool operator!=(const IColor& o) const { return !(*this == o); }
  IColor WithOpacity(float alpha) const {
    return {static_cast<int>(std::clamp(alpha, 0.f, 1.f) * 255.f), R, G, B};
  }
};

const IColor COLOR_TRANSPARENT(0, 0, 0, 0);
const IColor COLOR_BLACK(255, 0, 0, 0);
const IColor COLOR_WHITE(255, 255, 255, 255);
const IColor COLOR_GRAY(255, 127, 127, 127);
const IColor COLOR_LIGHT_GRAY(255, 240, 240, 240);
const IColor COLOR_MID_GRAY(255, 200, 200, 200);
const IColor COLOR_DARK_GRAY(255, 70, 70, 70);
const IColor COLOR_RED(255, 255, 0, 0);
const IColor COLOR_GREEN(255, 0, 255, 0);
const IColor COLOR_BLUE(255, 0, 0, 255);
const IColor DEFAULT_BGCOLOR = COLOR_TRANSPARENT;
const IColor DEFAULT_FGCOLOR = COLOR_BLACK;
const IColor DEFAULT_TEXT_FGCOLOR = COLOR_BLACK;
const IColor DEFAULT_TEXTENTRY_BGCOLOR = COLOR_WHITE;
const IColor DEFAULT_TEXTENTRY_FGCOLOR = COLOR_BLACK;

enum class EBlend { Default, Clobber, SourceOver, Add };

// How a drawing call mixes into the frame; the weight scales its opacity.
struct IBlend {
  EBlend mMethod = EBlend::Default;
  float mWeight = 1.f;
  IBlend() = default;
  IBlend(EBlend method, float weight = 1.f)
    : mMethod(method), mWeight(std::clamp(weight, 0.f, 1.f)) {}
};

inline float BlendWeight(const IBlend* blend) { return blend ? blend->mWeight : 1.f; }

// A fill: a solid colour or a linear gradient between two points.
struct IPattern {
  enum class EType { Solid, Linear };
  EType mType = EType::Solid;
  IColor mColor; // the solid colour, or the start colour of a gradient
  IColor mEndColor;
  float x1 = 0.f, y1 = 0.f, x2 = 0.f, y2 = 0.f;

  IPattern() = default;
  IPattern(const IColor& color) : mColor(color), mEndColor(color) {}
  static IPattern CreateLinearGradient(float x1, float y1, float x2, float y2, const IColor& from,
                                       const IColor& to) {
    IPattern p(from);
    p.mType = EType::Linear;
    p.mEndColor = to;
    p.x1 = x1;
    p.y1 = y1;
    p.x2 = x2;
    p.y2 = y2;
    return p;
  }
};

enum class EAlign { Near, Center, Far };
enum class EVAlign { Top, Middle, Bottom };

constexpr float DEFAULT_TEXT_SIZE = 14.f;
constexpr const char* DEFAULT_FONT = "Roboto-Regular";

struct IText {
  float mSize = DEFAULT_TEXT_SIZE;
  IColor mFGColor = DEFAULT_TEXT_FGCOLOR;
  std::string mFont = DEFAULT_FONT;
  EAlign mAlign = EAlign::Center;
  EVAlign mVAlign = EVAlign::Middle;
  float mAngle = 0.f;
  IColor mTextEntryBGColor = DEFAULT_TEXTENTRY_BGCOLOR;
  IColor mTextEntryFGColor = DEFAULT_TEXTENTRY_FGCOLOR;

  IText() = default;
  IText(float size, const IColor& color = DEFAULT_TEXT_FGCOLOR, const char* font = nullptr,
        EAlign align = EAlign::Center, EVAlign valign = EVAlign::Middle, float angle = 0.f,
        const IColor& entryBG = DEFAULT_TEXTENTRY_BGCOLOR,
        const IColor& entryFG = DEFAULT_TEXTENTRY_FGCOLOR)
    : mSize(size),
      mFGColor(color),
      mFont(font ? font : DEFAULT_FONT),
      mAlign(align),
      mVAlign(valign),
      mAngle(angle),
      mTextEntryBGColor(entryBG),
      mTextEntryFGColor(entryFG) {}
  IText(float size, EVAlign valign, const IColor& color = DEFAULT_TEXT_FGCOLOR)
    : IText(size, color) {
    mVAlign = valign;
  }
  IText(float size, EAlign align, const IColor& color = DEFAULT_TEXT_FGCOLOR) : IText(size, color) {
    mAlign = align;
  }

  IText WithFGColor(const IColor& c) const {
    IText t = *this;
    t.mFGColor = c;
    return t;
  }
  IText WithAlign(EAlign a) const {
    IText t = *this;
    t.mAlign = a;
    return t;
  }
  IText WithVAlign(EVAlign a) const {
    IText t = *this;
    t.mVAlign = a;
    return t;
  }
  IText WithSize(float s) const {
    IText t = *this;
    t.mSize = s;
    return t;
  }
  IText WithFont(const char* f) const {
    IText t = *this;
    t.mFont = f;
    return t;
  }
  IText WithTEColors(const IColor& bg, const IColor& fg) const {
    IText t = *this;
    t.mTextEntryBGColor = bg;
    t.mTextEntryFGColor = fg;
    return t;
  }
};

const IText DEFAULT_TEXT = IText();

// Buttons and modifier keys of one mouse event.
struct IMouseMod {
  bool L = false, R = false, S = false, C = false, A = false;
  IMouseMod() = default;
  IMouseMod(bool l, bool r = false, bool s = false, bool c = false, bool a = false)
    : L(l), R(r), S(s), C(c), A(a) {}
};

enum class ECursor {
  ARROW,
  IBEAM,
  WAIT,
  CROSS,
  UPARROW,
  SIZENWSE,
  SIZENESW,
  SIZEWE,
  SIZENS,
  SIZEALL,
  INO,
  HAND,
  APPSTARTING,
  HELP
};

// Keys the editor's own widgets understand.
enum class EKey {
  NoKey,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  Backspace,
  Delete,
  Return,
  Escape,
  Tab,
  Character
};

enum EMsgBoxType {
  kMB_OK = 0,
  kMB_OKCANCEL = 1,
  kMB_ABORTRETRYIGNORE = 2,
  kMB_YESNOCANCEL = 3,
  kMB_YESNO = 4,
  kMB_RETRYCANCEL = 5
};
enum EMsgBoxResult {
  kNoResult = 0,
  kOK = 1,
  kCANCEL = 2,
  kABORT = 3,
  kRETRY = 4,
  kIGNORE = 5,
  kYES = 6,
  kNO = 7
};

enum class EDirection { Vertical, Horizontal };

// The nine colours of a vector control.
enum EVColor { kBG = 0, kFG, kPR, kFR, kHL, kSH, kX1, kX2, kX3, kNumVColors };

struct IVColorSpec {
  IColor mColors[kNumVColors] = {
      DEFAULT_BGCOLOR,            // kBG background
      IColor(255, 200, 200, 200), // kFG foreground: knob body
      IColor(255, 240, 240, 240), // kPR pressed
      IColor(255, 70, 70, 70),    // kFR frame and pointer
      IColor(30, 0, 0, 0),        // kHL highlight under the mouse
      IColor(60, 0, 0, 0),        // kSH shadow
      IColor(255, 249, 206, 34),  // kX1 value arc
      IColor(255, 48, 166, 186),  // kX2
      IColor(255, 249, 206, 34),  // kX3
  };
  const IColor& GetColor(EVColor c) const { return mColors[c]; }
};

struct IVStyle {
  bool hideCursor = true;
  bool showLabel = true;
  bool showValue = true;
  IVColorSpec colorSpec;
  IText labelText = IText(DEFAULT_TEXT_SIZE + 5.f, EVAlign::Top);
  IText valueText = IText(DEFAULT_TEXT_SIZE, EVAlign::Bottom);
  bool drawFrame = true;
  bool drawShadows = true;
  bool emboss = false;
  float roundness = 0.f;
  float frameThickness = 1.f;
  float shadowOffset = 3.f;
  float widgetFrac = 1.f;
  float angle = 0.f;

  IVStyle WithHideCursor(bool v) const {
    IVStyle s = *this;
    s.hideCursor = v;
    return s;
  }
  IVStyle WithShowLabel(bool v) const {
    IVStyle s = *this;
    s.showLabel = v;
    return s;
  }
  IVStyle WithShowValue(bool v) const {
    IVStyle s = *this;
    s.showValue = v;
    return s;
  }
  IVStyle WithDrawFrame(bool v) const {
    IVStyle s = *this;
    s.drawFrame = v;
    return s;
  }
  IVStyle WithDrawShadows(bool v) const {
    IVStyle s = *this;
    s.drawShadows = v;
    return s;
  }
  IVStyle WithWidgetFrac(float v) const {
    IVStyle s = *this;
    s.widgetFrac = std::clamp(v, 0.f, 1.f);
    return s;
  }
  IVStyle WithRoundness(float v) const {
    IVStyle s = *this;
    s.roundness = std::clamp(v, 0.f, 1.f);
    return s;
  }
  IVStyle WithFrameThickness(float v) const {
    IVStyle s = *this;
    s.frameThickness = v;
    return s;
  }
  IVStyle WithLabelText(const IText& t) const {
    IVStyle s = *this;
    s.labelText = t;
    return s;
  }
  IVStyle WithValueText(const IText& t) const {
    IVStyle s = *this;
    s.valueText = t;
    return s;
  }
  IVStyle WithColor(EVColor which, const IColor& c) const {
    IVStyle s = *this;
    s.colorSpec.mColors[which] = c;
    return s;
  }
};

const IVStyle DEFAULT_STYLE = IVStyle();

} // namespace igraphics
} // namespace iplug
