# The download bridge's tests. Included from tests/CMakeLists.txt.
find_package(GTest REQUIRED)
include(GoogleTest)

# Names, content decoding, the Downloads folder rules and saving against the headless loop.
add_executable(download_tests
  ${CMAKE_CURRENT_LIST_DIR}/download_file_names_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/download_content_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/download_folder_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/download_receiver_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/download_pieces_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/download_safety_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/download_progress_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/download_coordinator_test.cpp)
target_link_libraries(download_tests PRIVATE veltrin_app_core fake_plugins GTest::gtest_main)
target_include_directories(download_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../support)
gtest_discover_tests(download_tests PROPERTIES LABELS unit)

# The page bridge script in Debian's headless Chromium; needs node, npm and /usr/bin/chromium.
add_test(NAME download_bridge_script COMMAND bash ${CMAKE_SOURCE_DIR}/tests/bridge/run.sh)
set_tests_properties(download_bridge_script PROPERTIES LABELS bridge TIMEOUT 600)
