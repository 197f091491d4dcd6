# The host's window classes against a stand-in engine (fake_engine.cpp), which also takes the
# title bar's DwmSetWindowAttribute calls.
set(_host ${CMAKE_SOURCE_DIR}/host/windows)
add_executable(host_window_tests
  ${CMAKE_CURRENT_LIST_DIR}/test_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fake_engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win32_window_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine_host_window_test.cpp
  ${_host}/win32_window.cpp
  ${_host}/single_instance.cpp
  ${_host}/engine_host_window.cpp
  ${_host}/native_plugins.cpp
  ${_host}/utils.cpp
  ${CMAKE_SOURCE_DIR}/engine/src/windows/win32_text.cpp)
target_include_directories(host_window_tests PRIVATE ${_host} ${CMAKE_SOURCE_DIR}/engine/include
                           ${CMAKE_SOURCE_DIR}/plugins ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(host_window_tests PRIVATE gtest nlohmann_json::nlohmann_json shell32 advapi32 user32)
veltrin_wine_test(host_window_tests host_window_tests)

# The stand-in application library of the end-to-end tests.
add_library(recording_app MODULE ${CMAKE_CURRENT_LIST_DIR}/recording_app.cpp)
target_link_libraries(recording_app PRIVATE veltrin::engine windows_test_support)
set_target_properties(recording_app PROPERTIES PREFIX "" OUTPUT_NAME recording_app SUFFIX ".so")

# Three copies of the install tree: the product itself, one running the stand-in application,
# and one without an application library, where the engine cannot start.
set(_bundles ${CMAKE_CURRENT_BINARY_DIR}/bundles)
add_custom_target(windows_test_bundles ALL
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${VELTRIN_BUNDLE_DIR} ${_bundles}/product
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${VELTRIN_BUNDLE_DIR} ${_bundles}/recording
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:recording_app> ${_bundles}/recording/data/app.so
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${VELTRIN_BUNDLE_DIR} ${_bundles}/broken
  COMMAND ${CMAKE_COMMAND} -E rm -f ${_bundles}/broken/data/app.so
  DEPENDS bundle recording_app
  COMMENT "Laying out the test bundles")
string(REPLACE "/" "\\" _bundles_windows "Z:${_bundles}")

add_executable(host_app_tests
  ${CMAKE_CURRENT_LIST_DIR}/test_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_app_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/error_view_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen_capture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resources_test.cpp)
target_include_directories(host_app_tests PRIVATE ${_host})
# The version the executable's resources must carry: the project's own.
target_compile_definitions(host_app_tests PRIVATE VELTRIN_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  VELTRIN_VERSION_MINOR=${PROJECT_VERSION_MINOR} VELTRIN_VERSION_PATCH=${PROJECT_VERSION_PATCH}
  VELTRIN_VERSION_TWEAK=${PROJECT_VERSION_TWEAK})
target_link_libraries(host_app_tests PRIVATE gtest windows_test_support nlohmann_json::nlohmann_json user32 gdi32 version)
add_dependencies(host_app_tests windows_test_bundles)
veltrin_wine_test(host_app_tests host_app_tests)
set_property(TEST host_app_tests APPEND PROPERTY ENVIRONMENT "VELTRIN_TEST_BUNDLES=${_bundles_windows}")

# The plug-in libraries over their channels.
add_executable(plugin_tests ${CMAKE_CURRENT_LIST_DIR}/test_main.cpp ${CMAKE_CURRENT_LIST_DIR}/plugins_test.cpp)
target_include_directories(plugin_tests PRIVATE ${CMAKE_SOURCE_DIR}/plugins)
target_link_libraries(plugin_tests PRIVATE gtest windows_test_support veltrin::engine veltrin_screen_info_plugin
                      veltrin_url_launcher_plugin veltrin_web_view_plugin veltrin_window_manager_plugin user32)
add_dependencies(plugin_tests bundle)
veltrin_wine_test(plugin_tests plugin_tests)

# The application's download receiver and policy reader as built for Windows.
add_executable(download_receiver_tests ${CMAKE_CURRENT_LIST_DIR}/test_main.cpp
               ${CMAKE_CURRENT_LIST_DIR}/download_receiver_test.cpp ${CMAKE_CURRENT_LIST_DIR}/policy_registry_test.cpp)
target_link_libraries(download_receiver_tests PRIVATE gtest windows_test_support veltrin_app_core user32 advapi32)
add_dependencies(download_receiver_tests bundle)
veltrin_wine_test(download_receiver_tests download_receiver_tests)

# The engine's UI Automation provider, read by a client in the test's own process.
add_executable(ui_automation_tests ${CMAKE_CURRENT_LIST_DIR}/test_main.cpp
               ${CMAKE_CURRENT_LIST_DIR}/ui_automation_test.cpp)
target_include_directories(ui_automation_tests PRIVATE ${CMAKE_SOURCE_DIR}/engine/src/windows ${CMAKE_SOURCE_DIR}/engine/src)
target_link_libraries(ui_automation_tests PRIVATE gtest veltrin::engine ole32 oleaut32 uuid user32)
add_dependencies(ui_automation_tests bundle)
veltrin_wine_test(ui_automation_tests ui_automation_tests)

# The engine's Win32 view with a native child inside a top-level window: where the focus goes;
# its text field with the input method and UI Automation; and the engine's UTF-8/UTF-16
# conversions, which every Windows part goes through.
add_executable(engine_view_tests ${CMAKE_CURRENT_LIST_DIR}/test_main.cpp ${CMAKE_CURRENT_LIST_DIR}/view_focus_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/text_field_input_test.cpp ${CMAKE_CURRENT_LIST_DIR}/text_conversion_test.cpp)
target_include_directories(engine_view_tests PRIVATE ${CMAKE_SOURCE_DIR}/engine/src/windows ${CMAKE_SOURCE_DIR}/engine/src)
target_link_libraries(engine_view_tests PRIVATE gtest veltrin::engine user32 gdiplus imm32 oleaut32)
add_dependencies(engine_view_tests bundle)
veltrin_wine_test(engine_view_tests engine_view_tests)
