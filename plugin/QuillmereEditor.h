#pragma once
// The plug-in's editor: the graphics context it asks the framework for, the
// layout of the whole window and the callbacks that bind the controls to the
// plug-in core, the presets and the update check. [user-interface thread]

#include <cstdint>
#include <utility>

#include "framework/graphics/IGraphics.h"

class Quillmere;

// The graphics context at the design size and 60 frames a second, at the draw
// scale that fits the remembered window size (1 when none is known yet). Its
// fonts and logo come from the bundle's resources. Allocates.
iplug::igraphics::IGraphics* MakeEditorGraphics(Quillmere& plugin);
// The framework's layout callback: builds every control of a fresh context.
void RunEditorLayout(Quillmere& plugin, iplug::igraphics::IGraphics* graphics);
// The frame (background, title, pills, preset bar, logo, status line, Output knob,
// corner grip) around the body.
void LayoutEditor(Quillmere& plugin, iplug::igraphics::IGraphics* graphics);
// The four sections of the body; fills the plug-in's control members and ends with
// the editor sync.
void LayoutEditorBody(Quillmere& plugin, iplug::igraphics::IGraphics* graphics,
                      const iplug::igraphics::IColor& accent, const iplug::igraphics::IColor& white,
                      const iplug::igraphics::IColor& dim);
// Moves the title's right edge clear of the update pill's capsule (empty: hidden).
void ReflowTitleForPill(Quillmere& plugin, const iplug::igraphics::IRECT& pill);

// --- Bindings of the body's controls -------------------------------------------------
// The Model parameter as an index, truncated.
int GetModelIndex(const Quillmere& plugin);
// Model := index, then Variant := 1, as two edits.
void SelectModel(Quillmere& plugin, int index);
// {model, variant index}; the variant index limited to the model's rows.
std::pair<int, int> GetModelAndVariant(const Quillmere& plugin);
void SelectVariant(Quillmere& plugin, int index);
// Decay := seconds over the current row's 1 kHz decay time.
void SetDecaySeconds(Quillmere& plugin, double seconds);

// --- Bindings of the reverb display --------------------------------------------------
// Stores the band the handles and the EQ section work on, and syncs the section at once.
void SelectEqBand(Quillmere& plugin, int band);
// Begin (end) edit of the band's frequency, then its gain.
void BeginEqBandGesture(Quillmere& plugin, int band);
void EndEqBandGesture(Quillmere& plugin, int band);
// Inside the drag's gesture: both values to the host and to every control of them.
void SetEqBandFromDisplay(Quillmere& plugin, int band, double frequencyHz, double gainDb);
// Mid Q as its own gesture.
void SetMidQ(Quillmere& plugin, double q);
