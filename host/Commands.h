#pragma once

// The qmhost commands. Each takes the arguments after the command's name
// (argv[0] is the command) and returns the process exit code: 0 success,
// 1 a failure the plug-in or the input caused, 2 a usage error, 3 a crash or hang.
int InfoCommand(int argc, char** argv);
int RenderCommand(int argc, char** argv);
int DemoInputCommand(int argc, char** argv);
int StateSaveCommand(int argc, char** argv);
int StateLoadCommand(int argc, char** argv);
int StateRoundtripCommand(int argc, char** argv);
int ScreenshotCommand(int argc, char** argv);
