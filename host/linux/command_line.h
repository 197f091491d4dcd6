#pragma once

#include <string>
#include <vector>

#include "engine/project.h"

// The process's command-line arguments after the program name, as UTF-8. An argument that is
// not valid UTF-8 and cannot be converted from the locale's encoding becomes an empty string
// in its place, so positions never shift.
std::vector<std::string> CollectCommandLineArguments(int argc, char** argv);

// The directory that holds the running executable.
std::string ExecutableDirectory();

// The project description for the data directory (absolute), with the given arguments.
veltrin::EngineProject BuildEngineProject(const std::string& dataDirectory, std::vector<std::string> arguments);
