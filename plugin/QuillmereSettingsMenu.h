#pragma once
// The settings menu's callbacks bound to the plug-in: window size and accent
// scheme. The two update callbacks stay empty; the update pill fills them.

#include "editor/SettingsMenuControl.h"

class Quillmere;

// The callbacks hold the plug-in and own nothing of it. [user-interface thread]
SettingsMenuControl::Callbacks MakeSettingsMenuCallbacks(Quillmere& plugin);
