// The per-tick editor sync. The editor's controls arrive with the editor; until
// then there is nothing to keep in step.
#include "plugin/Quillmere.h"

void Quillmere::SyncEditorToParameters() {}
