#include <iostream>

#include "host/Commands.h"

int ScreenshotCommand(int, char**) {
  std::cerr << "screenshot: editor not available\n";
  return 1;
}
