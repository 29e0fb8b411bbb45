# Install layout and the Debian package.
#
#   <prefix>/bin/velltax
#   <prefix>/lib/Velltax/vendor/opentaxsolver/2025/      the shipped copy: tax_form_files/, bin/ (the
#                                                          solvers and universal_pdf_file_modifier),
#                                                          src/formdata/
#   <prefix>/share/applications/org.velltax.Velltax.desktop
#   <prefix>/share/metainfo/org.velltax.Velltax.metainfo.xml
#   <prefix>/share/icons/hicolor/<size>/apps/org.velltax.Velltax.png
#
# The program finds the shipped copy through its resource folder, the executable's
# folder + "../lib/Velltax", so the lib folder is spelled out here rather than taken
# from GNUInstallDirs (which would give lib/<multiarch> under /usr on Debian).

set(VELLTAX_VERSION "${PROJECT_VERSION}")
set(VELLTAX_DESCRIPTION "Desktop tax form editor for OpenTaxSolver 2025 templates")
set(VELLTAX_RESOURCE_DESTINATION "lib/${VELLTAX_PRODUCT_NAME}")
set(VELLTAX_PACKAGING_DIR "${VELLTAX_PROJECT_ROOT}/packaging")
set(VELLTAX_ICONS_DIR "${CMAKE_CURRENT_SOURCE_DIR}/icons")

# Folders made by the install are world-readable whatever the umask of the person packaging.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Only the plain program: the automation-enabled one is for the end-to-end tests.
if(TARGET velltax)
  install(TARGETS velltax RUNTIME DESTINATION bin)
endif()

# The PDF page drawing program, found in the resource folder.
if(TARGET velltax-pdf-page)
  install(TARGETS velltax-pdf-page RUNTIME DESTINATION "${VELLTAX_RESOURCE_DESTINATION}")
endif()

# The keeper of each program run, found in the resource folder.
if(TARGET velltax-run-keeper)
  install(TARGETS velltax-run-keeper RUNTIME DESTINATION "${VELLTAX_RESOURCE_DESTINATION}")
endif()

# The assembled copy, whole, with the solver programs and the PDF filler keeping their execute bits.
if(VELLTAX_WITH_STANDIN)
  install(DIRECTORY "${CMAKE_BINARY_DIR}/vendor/opentaxsolver/2025/"
    DESTINATION "${VELLTAX_RESOURCE_DESTINATION}/vendor/opentaxsolver/2025"
    USE_SOURCE_PERMISSIONS)
endif()

# Desktop entry and AppStream metadata take their names and texts from the build settings.
configure_file("${VELLTAX_PACKAGING_DIR}/org.velltax.Velltax.desktop.in"
  "${CMAKE_BINARY_DIR}/packaging/${VELLTAX_APP_ID}.desktop" @ONLY)
configure_file("${VELLTAX_PACKAGING_DIR}/org.velltax.Velltax.metainfo.xml.in"
  "${CMAKE_BINARY_DIR}/packaging/${VELLTAX_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/packaging/${VELLTAX_APP_ID}.desktop" DESTINATION share/applications)
install(FILES "${CMAKE_BINARY_DIR}/packaging/${VELLTAX_APP_ID}.metainfo.xml" DESTINATION share/metainfo)

# Each packaging icon at the theme size it was drawn for, plus the vector source.
foreach(pair IN ITEMS "32x32.png=32x32" "128x128.png=128x128" "128x128@2x.png=128x128@2"
                      "128x128@2x.png=256x256" "icon.png=512x512@2")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 icon_file)
  list(GET pair 1 icon_size)
  install(FILES "${VELLTAX_ICONS_DIR}/${icon_file}"
    DESTINATION "share/icons/hicolor/${icon_size}/apps" RENAME "${VELLTAX_APP_ID}.png")
endforeach()
install(FILES "${VELLTAX_ICONS_DIR}/velltax.svg"
  DESTINATION share/icons/hicolor/scalable/apps RENAME "${VELLTAX_APP_ID}.svg")

# Debian package: `cpack -G DEB` in the build folder (`make package`).
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "velltax")
set(CPACK_PACKAGE_VENDOR "${VELLTAX_PRODUCT_NAME}")
set(CPACK_PACKAGE_VERSION "${VELLTAX_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${VELLTAX_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "\
Velltax edits the input files of the OpenTaxSolver 2025 tax solvers for
United States federal and state returns: it loads a form's blank template,
lets the values be filled in field by field or as raw text, saves the file
and computes the return with the form's solver program. A copy of the
OpenTaxSolver 2025 templates and solver programs is shipped with it.")
set(CPACK_PACKAGE_CONTACT "Velltax developers <maintainers@velltax.org>")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The runtime libraries are named outright; dpkg-shlibdeps, when present, adds the
# versioned C and C++ libraries and whatever else the binaries link.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgtk-3-0, libwebkit2gtk-4.1-0, libbrotli1, libpoppler-glib8")
find_program(VELLTAX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VELLTAX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)

# Test tool of the install tests (packaging/tests): copied beside an installed velltax,
# it prints where the shipped copy is found from there. Never installed.
add_executable(velltax_bundled_probe "${VELLTAX_PACKAGING_DIR}/tests/bundled_probe.cpp")
target_link_libraries(velltax_bundled_probe PRIVATE velltax_ots)
set_target_properties(velltax_bundled_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
