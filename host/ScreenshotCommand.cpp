// qmhost screenshot BUNDLE OUT.png: opens the plug-in's editor through the VST3
// interfaces alone and writes what it shows. With an X display the view is
// attached to a real window of ours, driven by the host's run loop, captured
// from the server and removed again; without one the view draws headless into
// the file through the editor's own platform type.
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <iostream>
#include <vector>

#include "host/CommandLine.h"
#include "host/Commands.h"
#include "host/CrashGuard.h"
#include "host/EditorFrame.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

// Last: Xlib's macros (None, Status, Bool) clash with ordinary names.
#include <X11/Xlib.h>

using namespace Steinberg;
using namespace qmhost;

namespace {

// The editor's own platform type for drawing into a file.
constexpr FIDString kHeadlessPNG = "QuillmereHeadlessPNG";
// Long enough for the editor's first frames at 60 per second.
constexpr std::chrono::milliseconds kSettleTime(300);

// --- PNG writing (stored deflate blocks: no compression library needed) ---------

uint32_t Crc(const uint8_t* data, size_t n, uint32_t crc = 0xffffffffu) {
  // The table is computed bit by bit on the first call and kept for later ones.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
  // Returned without the final inversion, so a caller can pass it back in to continue over more
  // data; Chunk inverts it at the end.
  return crc;
}

// Most significant byte first, as PNG wants its numbers: 542 becomes 00 00 02 1E.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// The length counts the data alone, while the checksum covers the four type letters as well.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  Put32(out, Crc(body.data(), body.size()) ^ 0xffffffffu);
}

// rgb: width x height pixels, three bytes each.
bool WriteRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  // Each row gets a leading filter byte: at 542 x 606 a row takes 1 + 1626 bytes and the whole
  // image 985962. The caller must supply at least width x height x 3 bytes in rgb.
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(height) * (1 + 3 * width));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0); // no filter
    raw.insert(raw.end(), rgb.begin() + static_cast<long>(y) * 3 * width,
               rgb.begin() + static_cast<long>(y + 1) * 3 * width);
  }
  // The zlib header; its two bytes read as one number must be a multiple of 31, and 0x7801 is
  // 30721, or 31 x 991.
  std::vector<uint8_t> z = {0x78, 0x01};
  // A stored block keeps its length in 16 bits, so longer data has to be split.
  constexpr size_t kMaxStored = 65535;
  // The 985962 bytes of a 542 x 606 image give 15 full blocks and a last one of 2937. Empty data
  // still gets one block of length 0, because the stream needs a final block.
  for (size_t pos = 0; pos < raw.size() || pos == 0; pos += kMaxStored) {
    const size_t n = std::min(kMaxStored, raw.size() - pos);
    // The lowest bit marks the final block and the zero bits above it mean stored.
    z.push_back(pos + n >= raw.size() ? 1 : 0);
    // The length goes low byte first, followed by its complement as a check: 2937 is 0x0B79,
    // written 79 0B 86 F4.
    z.push_back(static_cast<uint8_t>(n));
    z.push_back(static_cast<uint8_t>(n >> 8));
    z.push_back(static_cast<uint8_t>(~n));
    z.push_back(static_cast<uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<long>(pos),
             raw.begin() + static_cast<long>(pos + n));
    if (raw.empty()) break;
  }
  // The Adler-32 checksum that closes a zlib stream, taken over the uncompressed bytes. For the
  // bytes 0 and 1, a ends at 2 and b at 3, giving 0x00030002.
  uint32_t a = 1, b = 0;
  for (uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  Put32(z, (b << 16) | a);

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> ihdr;
  Put32(ihdr, static_cast<uint32_t>(width));
  Put32(ihdr, static_cast<uint32_t>(height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0}); // 8-bit RGB
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // A file that could not be opened shows up here too, since its stream is already in a failed
  // state.
  return static_cast<bool>(file);
}

// --- Xlib, found at run time so the host also runs where no X library is installed ---

struct Xlib {
  // Owned by this object: the function pointers below are valid only while it lives, because the
  // destructor unloads the library.
  void* lib = nullptr;
  Display* (*OpenDisplay)(const char*) = nullptr;
  int (*CloseDisplay)(Display*) = nullptr;
  Window (*DefaultRoot)(Display*) = nullptr;
  Window (*CreateSimpleWindow)(Display*, Window, int, int, unsigned, unsigned, unsigned,
                               unsigned long, unsigned long) = nullptr;
  int (*MapWindow)(Display*, Window) = nullptr;
  int (*DestroyWindow)(Display*, Window) = nullptr;
  int (*ResizeWindow)(Display*, Window, unsigned, unsigned) = nullptr;
  int (*Sync)(Display*, Bool) = nullptr;
  XImage* (*GetImage)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long,
                      int) = nullptr;
  Status (*QueryTree)(Display*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
  int (*Free)(void*) = nullptr;

  // The chain stops at the first missing function and leaves the later pointers null, so nothing
  // may be called through this object after a false return.
  bool Load() {
    lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    // The cast takes its type from the member it fills, so each member must be declared exactly as
    // Xlib declares the function; the compiler cannot check it.
    auto get = [this](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      return fn != nullptr;
    };
    return get(OpenDisplay, "XOpenDisplay") && get(CloseDisplay, "XCloseDisplay") &&
           get(DefaultRoot, "XDefaultRootWindow") &&
           get(CreateSimpleWindow, "XCreateSimpleWindow") && get(MapWindow, "XMapWindow") &&
           get(DestroyWindow, "XDestroyWindow") && get(ResizeWindow, "XResizeWindow") &&
           get(Sync, "XSync") && get(GetImage, "XGetImage") && get(QueryTree, "XQueryTree") &&
           get(Free, "XFree");
  }
  ~Xlib() {
    if (lib) dlclose(lib);
  }
};

// Xlib allocates the list of children, so it is freed here. A failed query counts as no children.
int ChildCount(Xlib& x, Display* d, Window w) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!x.QueryTree(d, w, &root, &parent, &children, &n)) return 0;
  if (children) x.Free(children);
  return static_cast<int>(n);
}

// True when the X path ran (successfully or not); result holds the exit code.
bool ShotOnDisplay(Session& session, IPlugView* view, double contentScale, const std::string& out,
                   int& result) {
  // The false returns all come before the view is touched, which leaves the caller free to draw it
  // headless instead.
  if (!std::getenv("DISPLAY")) return false;
  Xlib x;
  if (!x.Load()) return false;
  Display* display = x.OpenDisplay(nullptr);
  if (!display) return false;
  ViewRect size;
  // A view that gives no usable size gets 542 x 606. The scaling after it rounds to the nearest
  // pixel, so at 1.25 this becomes 678 x 758.
  if (view->getSize(&size) != kResultOk || size.getWidth() <= 0 || size.getHeight() <= 0)
    size = ViewRect(0, 0, 542, 606);
  // The host sizes its window for the content scale it gave; a closed view reports
  // its size without it.
  size = ViewRect(0, 0, static_cast<int32>(size.getWidth() * contentScale + 0.5),
                  static_cast<int32>(size.getHeight() * contentScale + 0.5));
  const Window window = x.CreateSimpleWindow(display, x.DefaultRoot(display), 0, 0,
                                             static_cast<unsigned>(size.getWidth()),
                                             static_cast<unsigned>(size.getHeight()), 0, 0, 0);
  x.MapWindow(display, window);
  // Xlib buffers requests. Waiting here makes sure the server knows the window before its ID goes
  // to the editor, which may use a connection of its own.
  x.Sync(display, False);
  EditorFrame frame(static_cast<Linux::IRunLoop*>(&session.Context()), [&](int w, int h) {
    x.ResizeWindow(display, window, static_cast<unsigned>(w), static_cast<unsigned>(h));
  });
  frame.width = size.getWidth();
  frame.height = size.getHeight();
  view->setFrame(&frame);
  // Stays a failure until the picture has been written.
  result = kExitFailure;
  if (view->attached(reinterpret_cast<void*>(window), kPlatformTypeX11EmbedWindowID) != kResultOk) {
    Fail("screenshot", "the editor could not be attached to the window");
  } else {
    // A content scale makes the open editor larger than a closed one reports.
    ViewRect open;
    if (view->getSize(&open) == kResultOk && open.getWidth() > 0 && open.getHeight() > 0 &&
        (open.getWidth() != frame.width || open.getHeight() != frame.height)) {
      x.ResizeWindow(display, window, static_cast<unsigned>(open.getWidth()),
                     static_cast<unsigned>(open.getHeight()));
      frame.width = open.getWidth();
      frame.height = open.getHeight();
    }
    // The editor's timers and events are served by this run loop, so it needs to run before there
    // is anything worth capturing.
    session.Context().RunFor(kSettleTime);
    x.Sync(display, False);
    // Copied once so that the capture, the pixel loop and the PNG header agree on one size.
    const int w = frame.width, h = frame.height;
    // If this returns null, rgb stays empty and the failure branch below reports it.
    XImage* image = x.GetImage(display, window, 0, 0, static_cast<unsigned>(w),
                               static_cast<unsigned>(h), AllPlanes, ZPixmap);
    std::vector<uint8_t> rgb;
    if (image) {
      rgb.reserve(static_cast<size_t>(w) * h * 3);
      for (int yy = 0; yy < h; ++yy) {
        for (int xx = 0; xx < w; ++xx) {
          // Called through the image's own function table, as Xlib's XGetPixel macro does, so no
          // further symbol has to be loaded. The pixel is read as red, green, blue from bit 23
          // down: 0x336699 gives 33, 66, 99.
          const unsigned long p = image->f.get_pixel(image, xx, yy);
          rgb.insert(rgb.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                 static_cast<uint8_t>(p)});
        }
      }
      image->f.destroy_image(image);
    }
    view->removed();
    x.Sync(display, False);
    // The host puts no windows inside its own, so children still there after removed() come from
    // the editor.
    const int left = ChildCount(x, display, window);
    if (rgb.empty() || !WriteRgbPng(out, w, h, rgb)) {
      Fail("screenshot", "could not capture the window into " + out);
    } else {
      std::cout << "screenshot: " << out << " (" << w << " x " << h << ", X11 window)\n";
      if (left > 0) std::cout << "warning: the editor left " << left << " windows behind\n";
      result = 0;
    }
  }
  // The frame is a local of this function while the view lives on in the caller, so the view must
  // let go of it here, also after a failed attach.
  view->setFrame(nullptr);
  x.DestroyWindow(display, window);
  x.CloseDisplay(display);
  // True even when the capture failed, so the caller does not go on to try the headless way.
  return true;
}

} // namespace

int ScreenshotCommand(int argc, char** argv) {
  CommandOptions options;
  std::string error;
  if (!ParseCommandOptions(argc, argv, options, error))
    return Fail("screenshot", error, kExitUsage);
  if (options.positional.size() != 2) {
    return Fail("screenshot", "usage: qmhost screenshot BUNDLE OUT.png [--scale FACTOR]",
                kExitUsage);
  }
  CrashGuard::Install(options.timeoutSeconds);

  Session session;
  if (!session.Open(options.positional[0], options.session, error))
    return Fail("screenshot", error);
  // The caller owns one reference to the view, so each way out below releases it once.
  IPlugView* view = session.Instance().Controller()->createView("editor");
  if (!view) return Fail("screenshot", "the plug-in offers no editor");
  // Given before the view is measured or attached, so the editor can open at that scale. Support
  // is optional, and a view without the interface simply keeps its own size.
  if (options.scale != 1.0) {
    IPlugViewContentScaleSupport* scale = nullptr;
    if (view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scale)) ==
            kResultOk &&
        scale) {
      scale->setContentScaleFactor(static_cast<float>(options.scale));
      scale->release();
    }
  }
  const std::string& out = options.positional[1];
  int result = 0;
  if (!ShotOnDisplay(session, view, options.scale, out, result)) {
    if (view->isPlatformTypeSupported(kHeadlessPNG) != kResultTrue) {
      view->release();
      return Fail("screenshot", "no X display, and the editor cannot draw without a window");
    }
    // For this platform type the parent argument carries the output path instead of a window; the
    // cast is there because attached() takes a non-const pointer.
    const tresult attached = view->attached(const_cast<char*>(out.c_str()), kHeadlessPNG);
    ViewRect size;
    const bool sized = view->getSize(&size) == kResultOk;
    // The size is read before this, while the view is still attached, and removed() only answers a
    // successful attached().
    if (attached == kResultOk) view->removed();
    if (attached != kResultOk) {
      result = Fail("screenshot", "the editor could not be drawn into " + out);
    } else {
      std::cout << "screenshot: " << out;
      if (sized) std::cout << " (" << size.getWidth() << " x " << size.getHeight() << ", headless)";
      std::cout << "\n";
    }
  }
  // The view came from the instance's controller, so it is released before the instance is closed.
  view->release();
  session.CloseInstance();
  // CloseInstance sets this count, so it can only be read afterwards.
  if (session.LeftRegistrations() > 0)
    std::cout << "warning: the plug-in left " << session.LeftRegistrations()
              << " run-loop registrations behind\n";
  return result;
}
