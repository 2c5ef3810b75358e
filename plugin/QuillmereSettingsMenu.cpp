#include "plugin/QuillmereSettingsMenu.h"

#include "plugin/Quillmere.h"

SettingsMenuControl::Callbacks MakeSettingsMenuCallbacks(Quillmere& plugin) {
  Quillmere* p = &plugin;
  SettingsMenuControl::Callbacks callbacks;
  callbacks.getWindowScale = [p] { return p->GetWindowScale(); };
  callbacks.setWindowScale = [p](float scale) { p->SetEditorScale(scale); };
  callbacks.getAccentScheme = [p] { return p->GetAccentScheme(); };
  callbacks.setAccentScheme = [p](int scheme) { p->SetAccentScheme(scheme); };
  return callbacks;
}
