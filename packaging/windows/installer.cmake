# The Windows installer VeltrinDeliverySetup-<version>.exe (NSIS, run on the build machine) over
# the whole install tree, so whatever the bundle holds is installed and uninstalled.
find_program(VELTRIN_MAKENSIS makensis)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(VELTRIN_PYTHON ${Python3_EXECUTABLE} CACHE INTERNAL "")
# Cached so that the tests' installers (tests/windows) are made the same way.
set(VELTRIN_INSTALLER ${CMAKE_BINARY_DIR}/packages/VeltrinDeliverySetup-${PROJECT_VERSION}.exe CACHE INTERNAL "")
set(VELTRIN_INSTALLER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/veltrin_delivery.nsi CACHE INTERNAL "")
set(VELTRIN_INSTALLER_ICON ${CMAKE_BINARY_DIR}/host/windows/veltrin_delivery_app.ico CACHE INTERNAL "")

# The files this project builds, which the installer ships stripped of their symbols; the others
# (runtime and loader DLLs) go as they come, signatures intact.
set(VELTRIN_OWN_BINARIES
  $<TARGET_FILE_NAME:veltrin_delivery_app> $<TARGET_FILE_NAME:veltrin_engine>
  $<TARGET_FILE_NAME:veltrin_screen_info_plugin> $<TARGET_FILE_NAME:veltrin_url_launcher_plugin>
  $<TARGET_FILE_NAME:veltrin_web_view_plugin> $<TARGET_FILE_NAME:veltrin_window_manager_plugin> data/app.so
  CACHE INTERNAL "")

# veltrin_add_installer(TARGET OUTPUT BUNDLE VERSION [COMPRESSOR]): a target that writes an
# installer of the install tree BUNDLE.
function(veltrin_add_installer target output bundle version)
  if(NOT VELTRIN_MAKENSIS)
    add_custom_target(${target} COMMAND ${CMAKE_COMMAND} -E echo "makensis not found: run scripts/deps"
                      COMMAND ${CMAKE_COMMAND} -E false)
    return()
  endif()
  set(_work ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(_strip)
  foreach(file ${VELTRIN_OWN_BINARIES})
    list(APPEND _strip COMMAND ${CMAKE_STRIP} --strip-unneeded ${_work}/tree/${file})
  endforeach()
  set(_compressor)
  if(ARGC GREATER 4)
    set(_compressor -DCOMPRESSOR=${ARGV4})
  endif()
  add_custom_target(${target}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${_work}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${bundle} ${_work}/tree
    ${_strip}
    COMMAND ${VELTRIN_PYTHON} ${CMAKE_SOURCE_DIR}/packaging/windows/file_list.py ${_work}/tree
            ${_work}/install.nsh ${_work}/uninstall.nsh
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packages
    COMMAND ${VELTRIN_MAKENSIS} -V2 -DVERSION=${version} -DINSTALL_LIST=${_work}/install.nsh
            -DUNINSTALL_LIST=${_work}/uninstall.nsh -DICON=${VELTRIN_INSTALLER_ICON}
            -DNOTICES=${CMAKE_SOURCE_DIR}/packaging/windows/THIRD-PARTY-NOTICES.txt -DOUTFILE=${output}
            ${_compressor} ${VELTRIN_INSTALLER_SCRIPT}
    DEPENDS ${VELTRIN_INSTALLER_SCRIPT}
    COMMENT "Writing the installer ${output}"
    VERBATIM)
  add_dependencies(${target} bundle)
endfunction()

veltrin_add_installer(windows_installer ${VELTRIN_INSTALLER} ${VELTRIN_BUNDLE_DIR} ${PROJECT_VERSION})
