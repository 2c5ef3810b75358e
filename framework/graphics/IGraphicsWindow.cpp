#include "graphics/IGraphics.h"
namespace iplug { namespace igraphics {
void* IGraphics::OpenWindow(void* parent) { (void)parent; return nullptr; }
void IGraphics::CloseWindow() { mPlatform.reset(); }
}}
