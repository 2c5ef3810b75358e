#pragma once
// The editor's window size rules as plain arithmetic, so the plug-in class, the
// state reader and the tests share one copy. Sizes are in single precision and
// round to whole pixels with halves away from zero.

inline constexpr int kEditorDesignWidth = 542;
inline constexpr int kEditorDesignHeight = 606;
inline constexpr int kEditorMinWidth = 407; // three quarters of the design size
inline constexpr int kEditorMinHeight = 455;
inline constexpr int kEditorMaxWidth = 1084; // twice the design size at a screen scale of 1
inline constexpr int kEditorMaxHeight = 1212;
// Width over height of the design; a stored size further off than this is not ours.
inline constexpr float kEditorAspect =
    static_cast<float>(kEditorDesignWidth) / static_cast<float>(kEditorDesignHeight);
inline constexpr float kStoredEditorAspectTolerance = 0.01f;
// A host resize that moves the draw scale by no more than this redraws nothing.
inline constexpr float kEditorRescaleThreshold = 0.001f;

// Nearest whole pixel, halves away from zero. [any thread]
int RoundEditorPixels(float value) noexcept;

// Adjusts a proposed window size in place: within the limits (the maximum grows
// with a screen scale above 1, the minimum never does) and at the design aspect.
// True when the size was already acceptable and is unchanged. [any thread]
bool ConstrainEditorSize(int& width, int& height, float screenScale) noexcept;

// The draw scale at which the design fills a window of this size in device
// pixels: the smaller of the two axes' ratios. [any thread]
float EditorDrawScaleForWindow(int width, int height, float screenScale) noexcept;
