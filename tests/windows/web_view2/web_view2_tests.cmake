# The WebView2 module against fake runtime objects. The fakes derive from stubs of the SDK's
# interfaces, generated from the restored SDK header at build time.
set(_wv2 ${CMAKE_CURRENT_LIST_DIR})
set(_stubs ${CMAKE_CURRENT_BINARY_DIR}/web_view2_stubs/web_view2_stubs.h)
add_custom_command(OUTPUT ${_stubs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/web_view2_stubs
  COMMAND python3 ${_wv2}/make_com_stubs.py ${VELTRIN_WEBVIEW2_SDK_DIR}/build/native/include/WebView2.h ${_stubs}
          ICoreWebView2Deferral ICoreWebView2NavigationStartingEventArgs ICoreWebView2NavigationCompletedEventArgs
          ICoreWebView2WebMessageReceivedEventArgs ICoreWebView2NewWindowRequestedEventArgs
          ICoreWebView2ProcessFailedEventArgs ICoreWebView2MoveFocusRequestedEventArgs
          ICoreWebView2DownloadOperation ICoreWebView2DownloadStartingEventArgs ICoreWebView2_16
          ICoreWebView2Controller2 ICoreWebView2Environment ICoreWebView2NavigationCompletedEventArgs2
          ICoreWebView2ProcessFailedEventArgs2 ICoreWebView2AcceleratorKeyPressedEventArgs2 ICoreWebView2Settings
          ICoreWebView2_18 ICoreWebView2LaunchingExternalUriSchemeEventArgs ICoreWebView2NewWindowRequestedEventArgs3
          ICoreWebView2FrameInfo ICoreWebView2ContextMenuItem ICoreWebView2ContextMenuItemCollection
          ICoreWebView2ContextMenuRequestedEventArgs ICoreWebView2PermissionRequestedEventArgs ICoreWebView2_28
          ICoreWebView2Environment15 ICoreWebView2Find ICoreWebView2FindOptions
  DEPENDS ${_wv2}/make_com_stubs.py ${VELTRIN_WEBVIEW2_SDK_DIR}/build/native/include/WebView2.h
  COMMENT "Generating stubs of the WebView2 interfaces")
add_library(web_view2_fakes STATIC ${_wv2}/fake_web_view2.cpp ${_stubs})
target_include_directories(web_view2_fakes PUBLIC ${_wv2} ${CMAKE_CURRENT_BINARY_DIR}/web_view2_stubs
                           ${CMAKE_SOURCE_DIR}/plugins ${CMAKE_SOURCE_DIR}/engine/include)
target_link_libraries(web_view2_fakes PUBLIC veltrin::webview2_sdk user32)

add_executable(web_view2_tests ${CMAKE_CURRENT_LIST_DIR}/../test_main.cpp ${_wv2}/web_view2_plugin_test.cpp)
target_link_libraries(web_view2_tests PRIVATE gtest windows_test_support veltrin_web_view2 web_view2_fakes veltrin_app_core
                      user32)
add_dependencies(web_view2_tests bundle)
veltrin_wine_test(web_view2_tests web_view2_tests)
# The real loader beside the test program, where the module looks for it.
add_custom_command(TARGET web_view2_tests POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VELTRIN_WEBVIEW2_LOADER_DLL} $<TARGET_FILE_DIR:web_view2_tests>/)

# The fake runtime, laid out as the loader looks for it: <folder>\EBWebView\x64\. The loader
# loads it by its full path, so its imports are looked for beside the program and on PATH, never
# beside it: it carries the compiler's runtime inside.
add_library(fake_web_view2_runtime SHARED ${_wv2}/fake_runtime.cpp ${_wv2}/fake_runtime.rc)
target_link_libraries(fake_web_view2_runtime PRIVATE web_view2_fakes user32 gdi32 ole32)
target_link_options(fake_web_view2_runtime PRIVATE -static)
set_target_properties(fake_web_view2_runtime PROPERTIES PREFIX "" OUTPUT_NAME EmbeddedBrowserWebView)
set(VELTRIN_FAKE_RUNTIME_DIR ${CMAKE_CURRENT_BINARY_DIR}/fake-runtime)
add_custom_command(TARGET fake_web_view2_runtime POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELTRIN_FAKE_RUNTIME_DIR}/EBWebView/x64
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:fake_web_view2_runtime>
          ${VELTRIN_FAKE_RUNTIME_DIR}/EBWebView/x64/)

# The program a test registers for other applications' links (mailto:, tel:).
add_executable(fake_opener ${_wv2}/fake_opener.cpp)
target_link_options(fake_opener PRIVATE -static)
set_target_properties(fake_opener PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fake-opener)

# The product with the real loader and the fake runtime.
add_executable(web_view2_app_tests ${CMAKE_CURRENT_LIST_DIR}/../test_main.cpp
               ${CMAKE_CURRENT_LIST_DIR}/../app_process.cpp ${CMAKE_CURRENT_LIST_DIR}/../screen_capture.cpp
               ${_wv2}/fake_runtime_client.cpp ${_wv2}/fake_runtime_test.cpp)
target_include_directories(web_view2_app_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/.. ${CMAKE_SOURCE_DIR}/host/windows)
target_link_libraries(web_view2_app_tests PRIVATE gtest windows_test_support user32 gdi32)
add_dependencies(web_view2_app_tests windows_test_bundles fake_web_view2_runtime fake_opener)
veltrin_wine_test(web_view2_app_tests web_view2_app_tests)
string(REPLACE "/" "\\" _fake_runtime_windows "Z:${VELTRIN_FAKE_RUNTIME_DIR}")
string(REPLACE "/" "\\" _fake_opener_windows "Z:${CMAKE_CURRENT_BINARY_DIR}/fake-opener/fake_opener.exe")
string(REPLACE "/" "\\" _screenshots_windows "Z:${CMAKE_BINARY_DIR}/screenshots")
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/screenshots)
set_property(TEST web_view2_app_tests APPEND PROPERTY ENVIRONMENT
  "VELTRIN_TEST_BUNDLES=${_bundles_windows}" "VELTRIN_FAKE_RUNTIME_DIR=${_fake_runtime_windows}"
  "VELTRIN_SCREENSHOT_DIR=${_screenshots_windows}" "VELTRIN_FAKE_OPENER=${_fake_opener_windows}")
