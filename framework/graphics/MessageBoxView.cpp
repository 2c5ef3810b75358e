/*
 * Lays out and draws a message box over the editor and turns clicks and keys into a result. The
 * constructor picks the buttons and the answer for Escape from the box type, then wraps the text
 * and places the panel. Drawing and hit testing take the button positions from the same function,
 * so what is shown is what can be clicked. Input only records a result or a hovered button in
 * members; closing the box is left to the caller.
 */
#include <algorithm>

#include "framework/graphics/GraphicsOverlays.h"
#include "framework/graphics/IGraphics.h"

namespace iplug {
namespace igraphics {

namespace {
constexpr float kTitleSize = 14.f;
constexpr float kTextSize = 12.5f;
constexpr float kLineHeight = 17.f;
constexpr float kButtonW = 76.f, kButtonH = 24.f, kButtonGap = 10.f;
constexpr float kPad = 16.f;
constexpr float kMaxPanelW = 360.f; // wider boxes are hard to read
const IColor kShade(150, 0, 0, 0);
const IColor kPanel(255, 32, 32, 32);
const IColor kOutline(255, 85, 85, 85);
const IColor kText(255, 235, 235, 235);
const IColor kButton(255, 52, 52, 52);
const IColor kButtonHover(255, 72, 72, 72);

const char* ButtonName(EMsgBoxResult r) {
  switch (r) {
    case kOK:
      return "OK";
    case kCANCEL:
      return "Cancel";
    case kABORT:
      return "Abort";
    case kRETRY:
      return "Retry";
    case kIGNORE:
      return "Ignore";
    case kYES:
      return "Yes";
    case kNO:
      return "No";
    default:
      return "";
  }
}
} // namespace

// Buttons are listed from left to right and Return picks the first, so their order is behaviour as
// well as looks. mCancelResult is one of the listed buttons in every case, so Escape gives no
// answer that the box does not offer.
MessageBoxView::MessageBoxView(IGraphics& g, const char* str, const char* title, EMsgBoxType type)
  : mGraphics(g), mStr(str), mTitle(title) {
  switch (type) {
    case kMB_OKCANCEL:
      mButtons = {kOK, kCANCEL};
      mCancelResult = kCANCEL;
      break;
    case kMB_ABORTRETRYIGNORE:
      mButtons = {kABORT, kRETRY, kIGNORE};
      mCancelResult = kABORT;
      break;
    case kMB_YESNOCANCEL:
      mButtons = {kYES, kNO, kCANCEL};
      mCancelResult = kCANCEL;
      break;
    case kMB_YESNO:
      mButtons = {kYES, kNO};
      mCancelResult = kNO;
      break;
    case kMB_RETRYCANCEL:
      mButtons = {kRETRY, kCANCEL};
      mCancelResult = kCANCEL;
      break;
    // An unlisted type gets a single button, so mButtons is never empty and OnKey may call
    // front().
    default:
      mButtons = {kOK};
      mCancelResult = kOK;
      break;
  }
  Layout();
}

void MessageBoxView::Layout() {
  const IRECT editor = mGraphics.GetBounds();
  // Keeps 8 free on each side of a narrow editor: at a width of 300 the panel is 284 wide and the
  // text column 252.
  const float panelW = std::min(kMaxPanelW, editor.W() - 16.f);
  const float textW = panelW - 2.f * kPad;
  const IText style(kTextSize, kText, DEFAULT_FONT, EAlign::Near);
  // Greedy word wrap; explicit line breaks are kept.
  mLines.clear();
  size_t start = 0;
  // With <= an empty text, or the empty paragraph after a final line break, still runs once and
  // gives one blank line.
  while (start <= mStr.size()) {
    size_t end = mStr.find('\n', start);
    if (end == std::string::npos) end = mStr.size();
    const std::string para = mStr.substr(start, end - start);
    std::string line;
    size_t i = 0;
    while (i < para.size()) {
      size_t j = para.find(' ', i);
      if (j == std::string::npos) j = para.size();
      const std::string word = para.substr(i, j - i);
      // Two spaces in a row give an empty word, which adds a space to a started line but vanishes
      // at the start of one.
      const std::string candidate = line.empty() ? word : line + " " + word;
      IRECT r;
      // The first word of a line is taken unmeasured, so a word wider than the column gets its own
      // line and the loop moves on.
      if (!line.empty() && mGraphics.MeasureText(style, candidate.c_str(), r) > textW) {
        mLines.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
      i = j + 1;
    }
    mLines.push_back(line);
    if (end == mStr.size()) break;
    start = end + 1;
  }
  const float titleH = mTitle.empty() ? 0.f : 24.f;
  // A title and three lines give 16 + 24 + 51 + 16 + 24 + 16 = 147.
  const float panelH = kPad + titleH + kLineHeight * mLines.size() + kPad + kButtonH + kPad;
  // When the editor is too low the panel is cut, and Draw leaves out the lines that would reach
  // the buttons.
  const float h = std::min(panelH, editor.H() - 16.f);
  mPanel = editor.GetCentredInside(panelW, h);
}

IRECT MessageBoxView::Bounds() const { return mGraphics.GetBounds(); }

IRECT MessageBoxView::ButtonRect(int i) const {
  const float n = static_cast<float>(mButtons.size());
  const float total = n * kButtonW + (n - 1.f) * kButtonGap;
  // Aligned to the right: two buttons take 2 * 76 + 10 = 162, so the first starts 178 left of the
  // panel's right edge.
  const float left = mPanel.R - kPad - total + i * (kButtonW + kButtonGap);
  return IRECT(left, mPanel.B - kPad - kButtonH, left + kButtonW, mPanel.B - kPad);
}

void MessageBoxView::OnMouseDown(float x, float y) {
  for (int i = 0; i < NButtons(); ++i) {
    // Acts on the press, not the release; a press beside the buttons leaves mResult as it was.
    if (ButtonRect(i).Contains(x, y)) mResult = mButtons[static_cast<size_t>(i)];
  }
}

bool MessageBoxView::OnMouseOver(float x, float y) {
  int hover = -1;
  for (int i = 0; i < NButtons(); ++i) {
    if (ButtonRect(i).Contains(x, y)) hover = i;
  }
  // The return value says whether the look changed; -1 stands for no button.
  if (hover == mHover) return false;
  mHover = hover;
  return true;
}

void MessageBoxView::OnKey(EKey key) {
  if (key == EKey::Return) mResult = mButtons.front();
  if (key == EKey::Escape) mResult = mCancelResult;
}

void MessageBoxView::Draw(IGraphics& g) {
  g.FillRect(kShade, g.GetBounds());
  g.FillRoundRect(kPanel, mPanel, 6.f);
  g.DrawRoundRect(kOutline, mPanel.GetPadded(-0.5f), 6.f);
  float y = mPanel.T + kPad;
  if (!mTitle.empty()) {
    const IText title(kTitleSize, kText, "RobotoCondensed-Bold", EAlign::Near);
    g.DrawText(title, mTitle.c_str(), IRECT(mPanel.L + kPad, y, mPanel.R - kPad, y + 18.f));
    y += 24.f;
  }
  const IText style(kTextSize, kText, DEFAULT_FONT, EAlign::Near);
  for (const std::string& line : mLines) {
    if (y + kLineHeight > mPanel.B - kPad - kButtonH) break;
    g.DrawText(style, line.c_str(), IRECT(mPanel.L + kPad, y, mPanel.R - kPad, y + kLineHeight));
    y += kLineHeight;
  }
  const IText label(kTextSize, kText);
  for (int i = 0; i < NButtons(); ++i) {
    const IRECT r = ButtonRect(i);
    g.FillRoundRect(i == mHover ? kButtonHover : kButton, r, 4.f);
    g.DrawRoundRect(kOutline, r.GetPadded(-0.5f), 4.f);
    g.DrawText(label, ButtonName(mButtons[static_cast<size_t>(i)]), r);
  }
}

} // namespace igraphics
} // namespace iplug
