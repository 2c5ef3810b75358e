// REAPER's extension id, apart from the SDK's interface ids (see Vst3InterfaceIds.cpp).
#include "framework/IReaperHostApplication.h"

namespace iplug {
DEF_CLASS_IID(IReaperHostApplication)
} // namespace iplug
