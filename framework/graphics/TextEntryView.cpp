/*
 * Edits one line of UTF-8 text in a box over the editor. Keys and clicks change the string, the
 * caret and a flag that selects the whole text; there are no partial selections. The caret is a
 * byte offset kept on a character boundary, which is why movement and deletion go through PrevChar
 * and NextChar. Return and Escape change nothing here and are only reported to the caller.
 */
#include <algorithm>
#include <cstring>

#include "framework/graphics/GraphicsOverlays.h"
#include "framework/graphics/IGraphics.h"

namespace iplug {
namespace igraphics {

namespace {
constexpr float kInset = 4.f; // text inset from the box's left edge
// Continuation bytes have the form 10xxxxxx; any other byte starts a character.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// True when utf8 is well-formed UTF-8 without control characters.
bool IsPrintableUtf8(const char* s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  while (*p) {
    const unsigned char c = *p;
    int extra;
    // Line breaks and tabs count as control characters, so Insert refuses a pasted text that holds
    // one as a whole.
    if (c < 0x20 || c == 0x7f) return false;
    // The first byte tells how many must follow: E2 82 AC passes with two. C0, C1, values above F4
    // and a continuation byte in first place are refused.
    if (c < 0x80)
      extra = 0;
    else if ((c & 0xE0) == 0xC0 && c >= 0xC2)
      extra = 1;
    else if ((c & 0xF0) == 0xE0)
      extra = 2;
    else if ((c & 0xF8) == 0xF0 && c <= 0xF4)
      extra = 3;
    else
      return false;
    ++p;
    for (int i = 0; i < extra; ++i, ++p) {
      // In a text cut short the closing zero fails this test, so the loop never reads past the
      // end.
      if (!IsContinuation(*p)) return false;
    }
  }
  return true;
}
} // namespace

TextEntryView::TextEntryView(IGraphics& g, IControl& control, const IText& text,
                             const IRECT& bounds, const char* str, int valIdx, int maxChars)
  : mGraphics(g),
    mControl(control),
    mText(text),
    mBounds(bounds),
    mStr(str ? str : ""),
    mValIdx(valIdx),
    mMaxChars(maxChars > 0 ? maxChars : 1) {
  // An initial text longer than the limit is cut at a whole character.
  while (CharCount() > static_cast<size_t>(mMaxChars)) mStr.erase(PrevChar(mStr.size()));
  // Set after the cut, so the caret cannot lie beyond the end.
  mCaret = mStr.size();
}

// Steps back over continuation bytes to the start of the character. In an a followed by a two-byte
// é, position 3 passes 2 and stops at 1.
size_t TextEntryView::PrevChar(size_t pos) const {
  if (pos == 0) return 0;
  --pos;
  while (pos > 0 && IsContinuation(static_cast<unsigned char>(mStr[pos]))) --pos;
  return pos;
}

size_t TextEntryView::NextChar(size_t pos) const {
  if (pos >= mStr.size()) return mStr.size();
  ++pos;
  while (pos < mStr.size() && IsContinuation(static_cast<unsigned char>(mStr[pos]))) ++pos;
  return pos;
}

// Counts code points, so a letter followed by a combining accent counts as two.
size_t TextEntryView::CharCount() const {
  size_t n = 0;
  for (unsigned char c : mStr) n += IsContinuation(c) ? 0 : 1;
  return n;
}

void TextEntryView::Insert(const char* utf8) {
  // Tested before the selection is cleared, so refused input leaves the text as it was.
  if (!utf8 || !*utf8 || !IsPrintableUtf8(utf8)) return;
  if (mAllSelected) {
    mStr.clear();
    mCaret = 0;
    mAllSelected = false;
  }
  // Character by character, so the limit never splits one.
  const std::string in(utf8);
  size_t i = 0;
  // With a limit of 5 and three characters present, only the first two of a longer paste go in.
  while (i < in.size() && CharCount() < static_cast<size_t>(mMaxChars)) {
    size_t j = i + 1;
    while (j < in.size() && IsContinuation(static_cast<unsigned char>(in[j]))) ++j;
    mStr.insert(mCaret, in, i, j - i);
    mCaret += j - i;
    i = j;
  }
}

TextEntryView::EResult TextEntryView::OnKey(EKey key, const char* utf8) {
  switch (key) {
    case EKey::Return:
      return EResult::Commit;
    case EKey::Escape:
      return EResult::Cancel;
    case EKey::Left:
      // With everything selected, Left and Right go to the start or end of the text instead of
      // moving by one character.
      mCaret = mAllSelected ? 0 : PrevChar(mCaret);
      mAllSelected = false;
      break;
    case EKey::Right:
      mCaret = mAllSelected ? mStr.size() : NextChar(mCaret);
      mAllSelected = false;
      break;
    case EKey::Home:
      mCaret = 0;
      mAllSelected = false;
      break;
    case EKey::End:
      mCaret = mStr.size();
      mAllSelected = false;
      break;
    case EKey::Backspace:
      if (mAllSelected) {
        mStr.clear();
        mCaret = 0;
      } else if (mCaret > 0) {
        const size_t p = PrevChar(mCaret);
        mStr.erase(p, mCaret - p);
        mCaret = p;
      }
      mAllSelected = false;
      break;
    case EKey::Delete:
      if (mAllSelected) {
        mStr.clear();
        mCaret = 0;
      } else if (mCaret < mStr.size()) {
        mStr.erase(mCaret, NextChar(mCaret) - mCaret);
      }
      mAllSelected = false;
      break;
    case EKey::Character:
      Insert(utf8);
      break;
    default:
      break;
  }
  return EResult::None;
}

bool TextEntryView::OnMouseDown(float x, float y) {
  if (!mBounds.Contains(x, y)) return false;
  mAllSelected = false;
  // The caret goes to the character boundary nearest the pointer.
  IRECT r = mBounds;
  const IText style = mText.WithAlign(EAlign::Near);
  const float left = mBounds.L + kInset;
  size_t best = 0;
  float bestDist = std::abs(x - left);
  // Measures whole prefixes rather than adding up single characters, so kerning counts. Position 0
  // is already covered by the starting values.
  for (size_t pos = NextChar(0); pos <= mStr.size(); pos = NextChar(pos)) {
    const std::string prefix = mStr.substr(0, pos);
    const float w = mGraphics.MeasureText(style, prefix.c_str(), r);
    // With boundaries 0, 8 and 16 from the left and the pointer at 11, the distances are 11, 3 and
    // 5, so the second wins; a tie keeps the earlier one.
    if (std::abs(x - (left + w)) < bestDist) {
      bestDist = std::abs(x - (left + w));
      best = pos;
    }
    // NextChar returns the end again when at the end, so without this the loop would not finish.
    if (pos == mStr.size()) break;
  }
  mCaret = best;
  return true;
}

void TextEntryView::Draw(IGraphics& g) {
  g.FillRect(mText.mTextEntryBGColor, mBounds);
  g.DrawRect(mText.mTextEntryFGColor.WithOpacity(0.35f), mBounds.GetPadded(-0.5f));
  const IText style = mText.WithAlign(EAlign::Near).WithFGColor(mText.mTextEntryFGColor);
  const IRECT inner(mBounds.L + kInset, mBounds.T, mBounds.R - kInset, mBounds.B);
  g.PathTransformSave();
  // Keeps text that is shifted or too long from being drawn outside the box.
  g.PathClipRegion(mBounds);
  IRECT measured = inner;
  const float width = g.MeasureText(style, mStr.c_str(), measured);
  const std::string prefix = mStr.substr(0, mCaret);
  IRECT pr = inner;
  float caretX = g.MeasureText(style, prefix.c_str(), pr);
  // Long texts scroll so the caret stays inside the box.
  const float shift = std::max(0.f, caretX - inner.W());
  // With an inner width of 100 and the caret at 130, the text moves 30 to the left and the caret
  // lands on the inner right edge.
  const IRECT textRect = inner.GetTranslated(-shift, 0.f);
  if (mAllSelected && !mStr.empty()) {
    IRECT sel = textRect;
    g.MeasureText(style, mStr.c_str(), sel);
    g.FillRect(IColor(110, 90, 140, 220), IRECT(textRect.L, sel.T, textRect.L + width, sel.B));
  }
  g.DrawText(style, mStr.c_str(), textRect);
  const float cx = textRect.L + caretX;
  const float h = mText.mSize;
  // The caret is 1.2 times the text size high and centred in the box: 16.8 for size 14.
  g.DrawLine(mText.mTextEntryFGColor, cx, mBounds.MH() - 0.6f * h, cx, mBounds.MH() + 0.6f * h,
             nullptr, 1.f);
  g.PathTransformRestore();
}

} // namespace igraphics
} // namespace iplug
