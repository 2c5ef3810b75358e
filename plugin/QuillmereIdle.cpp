// Periodic housekeeping on the user-interface thread.
#include "plugin/Quillmere.h"

void Quillmere::OnIdle() {}
