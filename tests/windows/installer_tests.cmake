# The installer under Wine: built from the bundle, and once more from an older-looking copy of it
# (another version, files since dropped) to upgrade from.
set(_previous_bundle ${CMAKE_CURRENT_BINARY_DIR}/previous_bundle)
add_custom_target(previous_bundle
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_previous_bundle}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${VELTRIN_BUNDLE_DIR} ${_previous_bundle}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_previous_bundle}/data/retired
  COMMAND ${CMAKE_COMMAND} -E touch ${_previous_bundle}/retired_plugin.dll ${_previous_bundle}/data/retired/old.dat
  DEPENDS bundle)
set(_previous_installer ${CMAKE_CURRENT_BINARY_DIR}/VeltrinDeliverySetup-previous.exe)
veltrin_add_installer(previous_installer ${_previous_installer} ${_previous_bundle} 1.2.0.2 zlib)
add_dependencies(previous_installer previous_bundle)

add_executable(installer_tests ${CMAKE_CURRENT_LIST_DIR}/test_main.cpp ${CMAKE_CURRENT_LIST_DIR}/app_process.cpp
               ${CMAKE_CURRENT_LIST_DIR}/installer_test.cpp)
target_include_directories(installer_tests PRIVATE ${CMAKE_SOURCE_DIR}/host/windows)
target_link_libraries(installer_tests PRIVATE gtest windows_test_support user32 shell32 ole32 uuid version)
add_dependencies(installer_tests windows_installer previous_installer)
veltrin_wine_test(installer_tests installer_tests)
string(REPLACE "/" "\\" _installer_windows "Z:${VELTRIN_INSTALLER}")
string(REPLACE "/" "\\" _previous_windows "Z:${_previous_installer}")
set_property(TEST installer_tests APPEND PROPERTY ENVIRONMENT
             "VELTRIN_INSTALLER=${_installer_windows}" "VELTRIN_PREVIOUS_INSTALLER=${_previous_windows}")
