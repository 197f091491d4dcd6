#pragma once

#include "engine/task.h"

namespace veltrin::app {

// The application's start: connects to the engine, prepares the window, runs the root
// application. Completes once the root application has been started.
Task<void> main();

}  // namespace veltrin::app
