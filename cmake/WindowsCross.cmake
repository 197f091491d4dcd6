# What the Windows cross build needs before any target: header-only JSON from the build
# machine (without putting all of its /usr/include on the cross compiler's path), the Windows
# flavour of the C++ headers, and the mingw runtime libraries that ship beside the program.

# nlohmann/json is header-only and platform-neutral; a build-tree include directory holds a link
# to Debian's copy only.
set(_cross_include ${CMAKE_BINARY_DIR}/cross-include)
set(VELTRIN_NLOHMANN_DIR /usr/include/nlohmann CACHE PATH "nlohmann/json headers of the build machine")
if(NOT EXISTS ${VELTRIN_NLOHMANN_DIR}/json.hpp)
  message(FATAL_ERROR "nlohmann/json headers not found in ${VELTRIN_NLOHMANN_DIR}: run scripts/deps")
endif()
file(MAKE_DIRECTORY ${_cross_include})
file(CREATE_LINK ${VELTRIN_NLOHMANN_DIR} ${_cross_include}/nlohmann SYMBOLIC)
add_library(nlohmann_json INTERFACE)
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${_cross_include})

# Wide-character Win32 calls everywhere; min and max stay the standard library's; M_PI from
# <cmath> as on Linux.
add_compile_definitions(UNICODE _UNICODE NOMINMAX _USE_MATH_DEFINES WINVER=0x0A00 _WIN32_WINNT=0x0A00)

# The runtime DLLs the compiler's output needs, shipped beside the executable: one shared C++
# runtime keeps exceptions and allocations consistent across the engine, the application and
# the plug-in libraries.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE _stdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgcc_s_seh-1.dll
                OUTPUT_VARIABLE _libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
find_file(VELTRIN_WINPTHREAD_DLL libwinpthread-1.dll PATHS /usr/${VELTRIN_MINGW_TRIPLET}/lib NO_DEFAULT_PATH)
set(VELTRIN_RUNTIME_DLLS ${_stdcxx} ${_libgcc} ${VELTRIN_WINPTHREAD_DLL})
foreach(dll ${VELTRIN_RUNTIME_DLLS})
  if(NOT EXISTS ${dll})
    message(FATAL_ERROR "mingw runtime library ${dll} not found: run scripts/deps")
  endif()
endforeach()
# Where tests running under Wine find the runtime DLLs (Wine maps / to drive Z:).
set(VELTRIN_WINE_RUNTIME_PATH)
foreach(dll ${VELTRIN_RUNTIME_DLLS})
  get_filename_component(_dir ${dll} DIRECTORY)
  string(REPLACE "/" "\\" _dir "Z:${_dir}")
  list(APPEND VELTRIN_WINE_RUNTIME_PATH ${_dir})
endforeach()
list(REMOVE_DUPLICATES VELTRIN_WINE_RUNTIME_PATH)

include(${CMAKE_CURRENT_LIST_DIR}/WebView2Sdk.cmake)
