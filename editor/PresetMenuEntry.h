#pragma once
// One entry of the preset bar's combined list: a factory or a user preset by name.

#include <string>

namespace tallowmoor::controls {

struct PresetMenuEntry {
  std::string name; // UTF-8, as the callbacks give it
  bool isFactory = false;

  // A factory and a user preset of the same name are different entries.
  bool operator==(const PresetMenuEntry& other) const {
    return isFactory == other.isFactory && name == other.name;
  }
};

} // namespace tallowmoor::controls
