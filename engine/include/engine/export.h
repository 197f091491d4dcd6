#pragma once

// Marks a C-linkage function that the engine or a host looks up in a loaded library (the
// application library's entry points, each native plug-in's registration function).
#ifdef _WIN32
#define VELTRIN_EXPORT __declspec(dllexport)
#else
#define VELTRIN_EXPORT __attribute__((visibility("default")))
#endif
