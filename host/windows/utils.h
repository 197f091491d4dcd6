#pragma once

#include <string>
#include <vector>

// Creates a console for the process and points standard output and standard error at it.
void CreateDebugConsole();

// The process's command-line arguments without the program name, as UTF-8. An argument that
// cannot be converted keeps its place as an empty string.
std::vector<std::string> CollectCommandLineArguments();
