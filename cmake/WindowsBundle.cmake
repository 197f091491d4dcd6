# The rest of the Windows install tree: the executable, the four plug-in libraries and the
# compiler's runtime DLLs beside the engine.
set(_windows_bundle_files
  $<TARGET_FILE:veltrin_delivery_app>
  $<TARGET_FILE:veltrin_screen_info_plugin>
  $<TARGET_FILE:veltrin_url_launcher_plugin>
  $<TARGET_FILE:veltrin_web_view_plugin>
  $<TARGET_FILE:veltrin_window_manager_plugin>
  ${VELTRIN_RUNTIME_DLLS})
# The WebView2 SDK's loader beside the executable, and its licence among the third-party notices.
set(_notices)
if(NOT VELTRIN_WEBVIEW2_STAND_IN)
  list(APPEND _windows_bundle_files ${VELTRIN_WEBVIEW2_LOADER_DLL})
  set(_notices
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VELTRIN_BUNDLE_DIR}/third-party-notices
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VELTRIN_WEBVIEW2_LICENSE}
            ${VELTRIN_BUNDLE_DIR}/third-party-notices/Microsoft.Web.WebView2-LICENSE.txt)
endif()
add_custom_target(windows_bundle
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELTRIN_BUNDLE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_windows_bundle_files} ${VELTRIN_BUNDLE_DIR}/
  ${_notices}
  DEPENDS veltrin_delivery_app veltrin_screen_info_plugin veltrin_url_launcher_plugin veltrin_web_view_plugin
          veltrin_window_manager_plugin
  COMMENT "Adding the Windows executable, plug-ins and runtime to ${VELTRIN_BUNDLE_DIR}")
add_dependencies(bundle windows_bundle)
