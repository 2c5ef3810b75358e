// The editor window's size and its opening and closing.
#include "plugin/Quillmere.h"

void Quillmere::OnParentWindowResize(int width, int height) { IPlugVST3::OnParentWindowResize(width, height); }

void Quillmere::OnUIOpen() { IPlugVST3::OnUIOpen(); }

void Quillmere::OnUIClose() { IPlugVST3::OnUIClose(); }

bool Quillmere::ConstrainEditorResize(int& width, int& height) const {
  return IPlugVST3::ConstrainEditorResize(width, height);
}
