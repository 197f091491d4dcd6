# The Debian package veltrin-delivery_<version>_amd64.deb: the install tree under
# /usr/lib/veltrin-delivery, a command in /usr/bin, a desktop entry, hicolor icons and the
# notices. Its Depends come from the real libraries (dpkg-shlibdeps), plus the font packages
# whose files the package links to instead of carrying copies.
set(_libdir lib/${VELTRIN_PACKAGE_NAME})
set(_staged ${CMAKE_CURRENT_BINARY_DIR}/staged)
file(MAKE_DIRECTORY ${_staged})

install(TARGETS veltrin_delivery_app RUNTIME DESTINATION ${_libdir})
install(TARGETS veltrin_engine veltrin_screen_info_plugin veltrin_url_launcher_plugin veltrin_web_view_plugin
                veltrin_window_manager_plugin LIBRARY DESTINATION ${_libdir})
install(TARGETS veltrin_app LIBRARY DESTINATION ${_libdir}/data)
install(DIRECTORY ${CMAKE_BINARY_DIR}/engine_assets/assets
        DESTINATION ${_libdir}/data/${VELTRIN_ASSETS_DIR_NAME})

# The fonts as relative links into Debian's font packages.
set(_fonts_dir /usr/${_libdir}/data/${VELTRIN_ASSETS_DIR_NAME}/fonts)
file(MAKE_DIRECTORY ${_staged}/fonts)
set(_font_links)
foreach(font ${VELTRIN_ROBOTO_DIR}/Roboto-Regular.ttf ${VELTRIN_ROBOTO_DIR}/Roboto-Medium.ttf
             ${VELTRIN_ROBOTO_DIR}/Roboto-Bold.ttf ${VELTRIN_ROBOTO_DIR}/Roboto-Black.ttf ${VELTRIN_ICON_FONT}
             ${VELTRIN_FALLBACK_FONT})
  get_filename_component(_name ${font} NAME)
  file(RELATIVE_PATH _target ${_fonts_dir} ${font})
  file(CREATE_LINK ${_target} ${_staged}/fonts/${_name} SYMBOLIC)
  list(APPEND _font_links ${_staged}/fonts/${_name})
endforeach()
install(FILES ${_font_links} DESTINATION ${_libdir}/data/${VELTRIN_ASSETS_DIR_NAME}/fonts)

# /usr/bin/veltrin-delivery: a link to the executable, which finds its libraries and data
# beside its real path.
file(CREATE_LINK ../${_libdir}/veltrin_delivery_app ${_staged}/${VELTRIN_PACKAGE_NAME} SYMBOLIC)
install(FILES ${_staged}/${VELTRIN_PACKAGE_NAME} DESTINATION bin)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/${VELTRIN_PACKAGE_NAME}.desktop DESTINATION share/applications)

# The logo at the usual hicolor sizes, and the compressed documentation files.
find_program(VELTRIN_CONVERT convert REQUIRED)
find_program(VELTRIN_GZIP gzip REQUIRED)
set(_logo ${CMAKE_SOURCE_DIR}/assets/icons/desktop_logo.png)
set(_generated)
foreach(size 16 24 32 48 64 128 256)
  set(_icon ${_staged}/icons/${size}x${size}/${VELTRIN_PACKAGE_NAME}.png)
  add_custom_command(OUTPUT ${_icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_staged}/icons/${size}x${size}
    COMMAND ${VELTRIN_CONVERT} ${_logo} -resize ${size}x${size} -strip -define png:exclude-chunks=date,time ${_icon}
    DEPENDS ${_logo} VERBATIM)
  list(APPEND _generated ${_icon})
  install(FILES ${_icon} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
foreach(doc changelog ${VELTRIN_PACKAGE_NAME}.1)
  add_custom_command(OUTPUT ${_staged}/${doc}.gz
    COMMAND ${VELTRIN_GZIP} -9 -n -c ${CMAKE_CURRENT_LIST_DIR}/${doc} > ${_staged}/${doc}.gz
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${doc})
  list(APPEND _generated ${_staged}/${doc}.gz)
endforeach()
add_custom_target(package_files ALL DEPENDS ${_generated})
install(FILES ${_staged}/changelog.gz ${CMAKE_CURRENT_LIST_DIR}/copyright
        DESTINATION share/doc/${VELTRIN_PACKAGE_NAME})
install(FILES ${_staged}/${VELTRIN_PACKAGE_NAME}.1.gz DESTINATION share/man/man1)

# The package is made from a tree that is already built (scripts/package, the tests): packing
# does not walk every target of the tree again first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON CACHE BOOL "The install step does not build the tree first")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VELTRIN_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${VELTRIN_PUBLISHER})
set(CPACK_PACKAGE_CONTACT ${VELTRIN_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELTRIN_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "desktop client for the Veltrin delivery ERP
Veltrin Delivery shows the company's web ERP for deliveries in its own
window, with a toolbar to go back, reload and open the page in the web
browser. Files that the ERP's pages make for download are saved in the
user's Downloads folder.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The plug-in libraries and the application library need the engine library, which lies in
# this package: dpkg-shlibdeps finds it in the install tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${VELTRIN_BUNDLE_DIR})
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-roboto-unhinted, fonts-material-design-icons-iconfont, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
include(CPack)
