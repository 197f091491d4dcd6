# End-to-end tests of the Linux edition: the product's own build (its bundle) under Xvfb against a
# loopback site. The test hooks let a run replace the home address (VELTRIN_TEST_HOME_URL), so no
# second build of the application library is needed.
set(VELTRIN_E2E_BUNDLE_DIR ${VELTRIN_BUNDLE_DIR})

add_executable(e2e_close_window ${CMAKE_CURRENT_LIST_DIR}/close_window.c)
find_package(X11 REQUIRED)
target_link_libraries(e2e_close_window PRIVATE X11::X11)

# The desktop's notification service, for the tests of pages' notifications.
pkg_check_modules(E2E_GIO REQUIRED IMPORTED_TARGET gio-2.0)
add_executable(e2e_fake_notifications ${CMAKE_CURRENT_LIST_DIR}/fake_notifications.c)
target_link_libraries(e2e_fake_notifications PRIVATE PkgConfig::E2E_GIO)

add_executable(e2e_tests
  ${CMAKE_CURRENT_LIST_DIR}/session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_bus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screenshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/web_view_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/download_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/external_links_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shortcuts_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/focus_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_recovery_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_requests_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/permissions_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/policy_test.cpp)
pkg_check_modules(E2E_CAIRO REQUIRED IMPORTED_TARGET cairo)
target_link_libraries(e2e_tests PRIVATE GTest::gtest_main PkgConfig::E2E_CAIRO)
target_compile_definitions(e2e_tests PRIVATE
  VELTRIN_E2E_BUNDLE_DIR="${VELTRIN_E2E_BUNDLE_DIR}"
  VELTRIN_E2E_SITE_DIR="${CMAKE_CURRENT_LIST_DIR}/site"
  VELTRIN_E2E_SERVER="${CMAKE_SOURCE_DIR}/demo/serve.py"
  VELTRIN_E2E_CLOSE_WINDOW="$<TARGET_FILE:e2e_close_window>"
  VELTRIN_E2E_FAKE_NOTIFICATIONS="$<TARGET_FILE:e2e_fake_notifications>"
  VELTRIN_E2E_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}/e2e-screens")
if(VELTRIN_TEST_HOOKS)
  target_compile_definitions(e2e_tests PRIVATE VELTRIN_TEST_HOOKS=1)
endif()
add_dependencies(e2e_tests bundle e2e_close_window e2e_fake_notifications)
# One at a time: each starts a whole desktop program, and together they would starve each other.
gtest_discover_tests(e2e_tests PROPERTIES LABELS e2e RESOURCE_LOCK veltrin_e2e_desktop TIMEOUT 180 DISCOVERY_TIMEOUT 30)

# Portable checks of the Linux backend's own logic, without a display.
pkg_check_modules(LINUX_TESTS_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
add_executable(linux_backend_tests ${CMAKE_CURRENT_LIST_DIR}/../linux/frame_damage_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/../linux/page_failures_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/../linux/posted_messages_test.cpp
               ${CMAKE_SOURCE_DIR}/plugins/web_view/linux/page_failures.cpp
               ${CMAKE_SOURCE_DIR}/plugins/web_view/posted_messages.cpp)
target_include_directories(linux_backend_tests PRIVATE ${CMAKE_SOURCE_DIR}/engine/src ${CMAKE_SOURCE_DIR}/plugins)
target_link_libraries(linux_backend_tests PRIVATE veltrin::engine PkgConfig::E2E_CAIRO PkgConfig::LINUX_TESTS_WEBKIT
                      GTest::gtest_main)
gtest_discover_tests(linux_backend_tests PROPERTIES LABELS unit DISCOVERY_TIMEOUT 30)

# What screen readers see of the real executable, over the accessibility bus (AT-SPI).
add_test(NAME atspi_accessibility
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/a11y/run.sh ${VELTRIN_E2E_BUNDLE_DIR} ${CMAKE_SOURCE_DIR}/demo/serve.py
                 ${CMAKE_CURRENT_LIST_DIR}/site)
set_tests_properties(atspi_accessibility PROPERTIES LABELS "e2e;a11y" RESOURCE_LOCK veltrin_e2e_desktop TIMEOUT 300)

# The Linux plug-ins over their channels, on a virtual display of their own.
pkg_check_modules(LINUX_PLUGIN_TESTS_GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
# The web view's pages come from a server inside the test process.
pkg_check_modules(LINUX_PLUGIN_TESTS_SOUP REQUIRED IMPORTED_TARGET libsoup-3.0)
add_executable(linux_plugin_tests ${CMAKE_CURRENT_LIST_DIR}/../linux/plugins/linux_plugins_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/../linux/plugins/web_view_channel_test.cpp)
target_include_directories(linux_plugin_tests PRIVATE ${CMAKE_SOURCE_DIR}/engine/src ${CMAKE_SOURCE_DIR}/plugins
                           ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(linux_plugin_tests PRIVATE veltrin::engine veltrin_screen_info_plugin veltrin_url_launcher_plugin
                      veltrin_web_view_plugin veltrin_window_manager_plugin PkgConfig::LINUX_PLUGIN_TESTS_GTK
                      PkgConfig::LINUX_TESTS_WEBKIT PkgConfig::LINUX_PLUGIN_TESTS_SOUP GTest::gtest_main)
# One process: GTK and the fake desktop start once (a few seconds under the sanitizers).
add_test(NAME linux_plugin_channels COMMAND linux_plugin_tests)
set_tests_properties(linux_plugin_channels PROPERTIES LABELS unit TIMEOUT 180)
