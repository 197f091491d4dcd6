# The host's window classes against a stand-in engine (fake_engine.cpp), which also takes the
# title bar's DwmSetWindowAttribute calls.
set(_host ${CMAKE_SOURCE_DIR}/host/windows)
add_executable(host_window_tests
  ${CMAKE_CURRENT_LIST_DIR}/test_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fake_engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win32_window_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine_host_window_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utils_test.cpp
  ${_host}/win32_window.cpp
  ${_host}/engine_host_window.cpp
  ${_host}/native_plugins.cpp
  ${_host}/utils.cpp)
target_include_directories(host_window_tests PRIVATE ${_host} ${CMAKE_SOURCE_DIR}/engine/include
                           ${CMAKE_SOURCE_DIR}/plugins ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(host_window_tests PRIVATE gtest nlohmann_json::nlohmann_json shell32 advapi32 user32)
veltrin_wine_test(host_window_tests host_window_tests)
