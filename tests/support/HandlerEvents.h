#pragma once
#include <string>
#include <vector>

#include "host/ComponentHandler.h"

namespace qmtest {

// The handler's calls as "begin 4", "perform 4", "end 4", "restart 1", "dirty 1".
inline std::vector<std::string> HandlerEvents(const qmhost::ComponentHandler& handler) {
  std::vector<std::string> events;
  for (const qmhost::HandlerCall& call : handler.Calls()) {
    switch (call.kind) {
      case qmhost::HandlerCall::Kind::kBeginEdit:
        events.push_back("begin " + std::to_string(call.id));
        break;
      case qmhost::HandlerCall::Kind::kPerformEdit:
        events.push_back("perform " + std::to_string(call.id));
        break;
      case qmhost::HandlerCall::Kind::kEndEdit:
        events.push_back("end " + std::to_string(call.id));
        break;
      case qmhost::HandlerCall::Kind::kRestartComponent:
        events.push_back("restart " + std::to_string(call.flags));
        break;
      case qmhost::HandlerCall::Kind::kSetDirty:
        events.push_back(call.value != 0.0 ? "dirty 1" : "dirty 0");
        break;
    }
  }
  return events;
}

// The values of the handler's performEdit calls, in order.
inline std::vector<double> PerformedValues(const qmhost::ComponentHandler& handler) {
  std::vector<double> values;
  for (const qmhost::HandlerCall& call : handler.Calls())
    if (call.kind == qmhost::HandlerCall::Kind::kPerformEdit) values.push_back(call.value);
  return values;
}

} // namespace qmtest
