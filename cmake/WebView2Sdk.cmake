# Microsoft's WebView2 SDK for the Windows web view: restored by scripts/deps (the version and
# checksum pinned in cmake/webview2-sdk.lock) into a cache outside the source tree. Without it
# configuration stops, unless the build asks for the stand-in web view, whose initialise always
# fails with a text saying so.
option(VELTRIN_WEBVIEW2_STAND_IN "Build the stand-in web view instead of the WebView2 module (no SDK needed)" OFF)

file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/webview2-sdk.lock _sdk_version REGEX "^version=")
string(REPLACE "version=" "" VELTRIN_WEBVIEW2_VERSION "${_sdk_version}")
if(DEFINED ENV{VELTRIN_NUGET_DIR})
  set(_nuget $ENV{VELTRIN_NUGET_DIR})
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(_nuget $ENV{XDG_CACHE_HOME}/veltrin/nuget)
else()
  set(_nuget $ENV{HOME}/.cache/veltrin/nuget)
endif()
set(VELTRIN_WEBVIEW2_SDK_DIR ${_nuget}/microsoft.web.webview2/${VELTRIN_WEBVIEW2_VERSION}
    CACHE PATH "The restored Microsoft.Web.WebView2 package")

if(NOT VELTRIN_WEBVIEW2_STAND_IN)
  set(VELTRIN_WEBVIEW2_LOADER_DLL ${VELTRIN_WEBVIEW2_SDK_DIR}/build/native/x64/WebView2Loader.dll)
  set(VELTRIN_WEBVIEW2_LICENSE ${VELTRIN_WEBVIEW2_SDK_DIR}/LICENSE.txt)
  set(_sdk_include ${VELTRIN_WEBVIEW2_SDK_DIR}/build/native/include)
  foreach(f ${_sdk_include}/WebView2.h ${VELTRIN_WEBVIEW2_LOADER_DLL} ${VELTRIN_WEBVIEW2_LICENSE})
    if(NOT EXISTS ${f})
      message(FATAL_ERROR
        "The WebView2 SDK (Microsoft.Web.WebView2 ${VELTRIN_WEBVIEW2_VERSION}) is missing: ${f} not found. "
        "Run scripts/deps to restore it from NuGet, set VELTRIN_WEBVIEW2_SDK_DIR to where it is, "
        "or configure with -DVELTRIN_WEBVIEW2_STAND_IN=ON for a build whose web view never starts.")
    endif()
  endforeach()
  # The SDK header includes <EventToken.h>, which mingw spells in lower case.
  set(_shim ${CMAKE_BINARY_DIR}/webview2-shim)
  file(WRITE ${_shim}/EventToken.h.new "#pragma once\n#include <eventtoken.h>\n")
  file(COPY_FILE ${_shim}/EventToken.h.new ${_shim}/EventToken.h ONLY_IF_DIFFERENT)
  add_library(veltrin_webview2_sdk INTERFACE)
  add_library(veltrin::webview2_sdk ALIAS veltrin_webview2_sdk)
  # System includes: the header carries MSVC pragmas that the compiler would warn about.
  target_include_directories(veltrin_webview2_sdk SYSTEM INTERFACE ${_sdk_include} ${_shim})
  target_link_libraries(veltrin_webview2_sdk INTERFACE uuid ole32 shell32)
endif()
