#pragma once
// The plug-in base every format sits on: the configuration, the parameters, and
// the default state format (every parameter as a double).

#include <memory>
#include <string>
#include <vector>

#include "framework/IPlugConfig.h"
#include "framework/IPlugParameter.h"
#include "framework/IPlugStructs.h"
#include "framework/IEditorDelegate.h"

namespace iplug {

// The editor delegate is a virtual base: a plug-in class with an editor also
// derives from the graphics delegate, and both share this one.
class IPluginBase : public virtual IEditorDelegate {
public:
  explicit IPluginBase(const Config& config);
  ~IPluginBase() override;

  // --- Parameters [any thread for the values] --------------------------------
  IParam* GetParam(int paramIdx) override;
  const IParam* GetParam(int paramIdx) const;
  int NParams() const override { return static_cast<int>(mParams.size()); }
  // The plain value, read from the values of all parameters side by side: a block
  // reads many of them, and each parameter's own record would be a cache miss of
  // its own. 0 for an index out of range.
  double GetParamValue(int paramIdx) const noexcept {
    return paramIdx >= 0 && paramIdx < NParams()
               ? mParamValues[static_cast<size_t>(paramIdx)].load(std::memory_order_relaxed)
               : 0.0;
  }

  // Called for every parameter change; the default forwards to the one-argument
  // hook. Host automation arrives on the audio thread, edits on the user-interface
  // thread, state restores on the host's main thread.
  virtual void OnParamChange(int paramIdx, EParamSource source, int sampleOffset = -1);
  virtual void OnParamChange(int paramIdx) { (void)paramIdx; }
  // OnParamChange(i, source) for every parameter in index order.
  void OnParamReset(EParamSource source);
  // After the host restored the state: every editor control follows.
  virtual void OnRestoreState() { SendCurrentParamValuesFromDelegate(); }

  // --- State [host's main thread or user-interface thread] ---------------------
  // Appends the whole state to chunk; false when the chunk could not grow.
  virtual bool SerializeState(IByteChunk& chunk) const { return SerializeParams(chunk); }
  // Reads a state written by SerializeState from startPos; returns the position
  // after it, or -1 when it ended early.
  virtual int UnserializeState(const IByteChunk& chunk, int startPos) {
    return UnserializeParams(chunk, startPos);
  }
  // Every parameter's plain value as a double, in index order.
  bool SerializeParams(IByteChunk& chunk) const;
  // Reads one double per parameter from startPos; each value that lies wholly
  // within the chunk sets its parameter; then OnParamReset(kPresetRecall).
  // Returns the position after the last value, or -1 when one was missing.
  int UnserializeParams(const IByteChunk& chunk, int startPos);

  // --- The single preset slot (internal; hosts see no program list) -----------
  int NPresets() const { return mNPresets; }
  // The first choice of a slot stores the current state, later ones restore it.
  bool RestorePreset(int idx);

  // --- Identity ------------------------------------------------------------------
  const Config& GetConfig() const { return mConfig; }
  const char* GetPluginName() const { return mConfig.pluginName; }
  const char* GetProductName() const { return mConfig.productName; }
  const char* GetMfrName() const { return mConfig.mfrName; }
  int GetPluginVersion(bool decimal) const;
  // "major.minor.patch"
  std::string GetPluginVersionStr() const;
  uint32_t GetUniqueID() const { return mConfig.uniqueID; }
  uint32_t GetMfrID() const { return mConfig.mfrID; }
  bool DoesStateChunks() const { return mConfig.plugDoesChunks; }
  bool HasUI() const { return mConfig.plugHasUI; }

private:
  Config mConfig;
  // Every parameter's value in index order; declared first, so it outlives the parameters.
  std::unique_ptr<std::atomic<double>[]> mParamValues;
  std::vector<std::unique_ptr<IParam>> mParams;
  int mNPresets = 0;
  std::vector<std::unique_ptr<IByteChunk>> mPresetSlots; // null until first chosen
};

} // namespace iplug
