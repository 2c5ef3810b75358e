#pragma once
// The preset bar's callbacks bound to the plug-in's preset operations: what the
// editor layout hands the bar. [user-interface thread]

#include "editor/PresetBarControl.h"

class Quillmere;

// Every callback holds the plug-in, which must outlive the bar. Allocates.
tallowmoor::controls::PresetBarControl::Callbacks MakePresetBarCallbacks(Quillmere& plugin);
