#pragma once
// Web pages in the desktop's browser: the platform side of IGraphics::OpenURL,
// beside the X11 window. [user-interface thread]

namespace iplug {
namespace igraphics {

// True for an http or https address of at most 4096 bytes without blanks or
// control characters.
bool IsWebUrl(const char* url);

// Hands a web address (IsWebUrl) to xdg-open without waiting for the browser;
// false when refused or when xdg-open could not be started.
bool OpenInDesktopBrowser(const char* url);

} // namespace igraphics
} // namespace iplug
