#pragma once
#include <array>

// An address inside each FFTW library this code links with (the transforms and the
// threads support). FFTW's planner state lives in them and is never freed here
// (fftwf_cleanup could pull it from under another plug-in sharing FFTW), so the module
// keeps them loaded for the process instead of losing that state at every unload; the
// planner hooks the threads library installs then never point into unmapped code.
// [any thread]
std::array<const void*, 2> FftwLibrarySymbols();
