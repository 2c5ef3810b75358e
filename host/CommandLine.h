#pragma once
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/Session.h"

namespace qmhost {

// Options shared by the commands; each command says which it takes.
struct CommandOptions {
  std::vector<std::string> positional;
  std::vector<std::string> sets;
  std::vector<std::string> automations;
  std::optional<double> rate;
  std::vector<int> blocks;
  std::optional<bool> offline;
  std::vector<CallModeRun> callModes;
  std::optional<std::string> stateAfterActivation;
  double settleSeconds = 0.0;
  std::optional<double> tailSeconds;
  std::optional<std::string> stateIn;
  std::optional<std::string> stateOut;
  double tempo = 120.0;
  int timeSigNumerator = 4;
  int timeSigDenominator = 4;
  int outChannels = 0;
  bool sample64 = false;
  bool pace = true;
  double scale = 1.0;
  unsigned timeoutSeconds = 600;
  SessionOptions session;
};

// False with an error text for an unknown option or a malformed value.
bool ParseCommandOptions(int argc, char** argv, CommandOptions& options, std::string& error);

// The exit codes of Commands.h.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Prints "qmhost COMMAND: TEXT" to stderr and returns code.
int Fail(const char* command, const std::string& text, int code = kExitFailure);

// Ends the session's instance and prints a warning for whatever a well-behaved
// plug-in would have cleaned up: open gestures, run-loop registrations, references.
void CloseAndReport(Session& session, std::ostream& out);

// Reads and writes whole files of bytes.
bool ReadBytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);
bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes,
                std::string& error);

} // namespace qmhost
