# Installing the game (cmake --install, prefix-aware) and packaging it (cpack -G DEB).
#
# Layout under the prefix:
#   bin/pebble-pals, bin/pebble-pals-vision, bin/pebble-pals-model
#   share/pebble-pals/assets/    sprites, sounds, term tables, licences/licences.json
#   share/pebble-pals/models/    the seven model files (checked by sha256 at install time)
#   share/applications/, share/metainfo/, share/icons/hicolor/, share/man/man1/,
#   share/doc/pebble-pals/       launcher, AppStream data, icons, man pages, copyright
# The game finds share/pebble-pals from its own location (storage::InstalledDataFolder).
include(GNUInstallDirs)

set(PP_APP_ID org.pebblepals.PebblePals)
set(PP_HOMEPAGE_URL "https://pebblepals.org" CACHE STRING "Home page named by the AppStream data and the package")
set(PP_MAINTAINER "The Pebble Pals developers <maintainers@pebblepals.org>" CACHE STRING "Maintainer of the Debian package")
option(PP_INSTALL_MODELS "Install the model files with the game (they must be in PP_MODELS_DIR)" ON)
if(DEFINED ENV{PEBBLE_PALS_MODELS} AND NOT "$ENV{PEBBLE_PALS_MODELS}" STREQUAL "")
  set(_pp_models_default "$ENV{PEBBLE_PALS_MODELS}")
elseif(DEFINED ENV{XDG_CACHE_HOME} AND IS_ABSOLUTE "$ENV{XDG_CACHE_HOME}")
  set(_pp_models_default "$ENV{XDG_CACHE_HOME}/pebble-pals/models")
else()
  set(_pp_models_default "$ENV{HOME}/.cache/pebble-pals/models")
endif()
set(PP_MODELS_DIR "${_pp_models_default}" CACHE PATH "Folder of the verified model files that the install carries (scripts/setup fills it)")

set(PP_LICENCES_JSON "${PROJECT_SOURCE_DIR}/assets/licences/licences.json")
set(PP_PACKAGING_OUT "${PROJECT_BINARY_DIR}/packaging")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PP_LICENCES_JSON}")
file(GLOB _pp_licence_texts CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/assets/licences/texts/*.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_pp_licence_texts})

# --- the licence list: checked now, copyright and changelog written from it ------------------
execute_process(
  COMMAND ${CMAKE_COMMAND} -DLICENCES=${PP_LICENCES_JSON} -DTEXTS=${PROJECT_SOURCE_DIR}/assets/licences/texts
          -DOUT=${PP_PACKAGING_OUT} -DVERSION=${PROJECT_VERSION}
          -DMAINTAINER=${PP_MAINTAINER} -DHOMEPAGE=${PP_HOMEPAGE_URL}
          -P ${PROJECT_SOURCE_DIR}/cmake/scripts/licences.cmake
  RESULT_VARIABLE _pp_licences_result)
if(NOT _pp_licences_result EQUAL 0)
  message(FATAL_ERROR "assets/licences/licences.json is not valid (see above)")
endif()
include(${PP_PACKAGING_OUT}/models.cmake)  # PP_MODEL_FILES, PP_MODEL_SHA256_<file>

# --- programs, assets, models --------------------------------------------------------------
install(TARGETS pebble-pals pebble-pals-vision pebble-pals-model RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/pebble-pals/assets)
if(PP_INSTALL_MODELS)
  # Checked when installing (the folder may be filled after configuring): a missing file or
  # one with another sha256 stops the install with the way to restore it.
  install(CODE "
    include(\"${PP_PACKAGING_OUT}/models.cmake\")
    foreach(model \${PP_MODEL_FILES})
      set(src \"${PP_MODELS_DIR}/\${model}\")
      if(NOT EXISTS \"\${src}\")
        message(FATAL_ERROR \"model file \${src} is missing: run scripts/setup (or set PP_MODELS_DIR, or configure with -DPP_INSTALL_MODELS=OFF)\")
      endif()
      file(SHA256 \"\${src}\" got)
      if(NOT got STREQUAL \"\${PP_MODEL_SHA256_\${model}}\")
        message(FATAL_ERROR \"model file \${src} has sha256 \${got}, expected \${PP_MODEL_SHA256_\${model}}: run scripts/setup to fetch it again\")
      endif()
      file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/pebble-pals/models\"
           TYPE FILE PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES \"\${src}\")
    endforeach()")
endif()

# --- launcher, AppStream data, icons --------------------------------------------------------
install(FILES packaging/${PP_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(packaging/${PP_APP_ID}.metainfo.xml.in ${PP_PACKAGING_OUT}/${PP_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PP_PACKAGING_OUT}/${PP_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES assets/logo/app_icon.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${PP_APP_ID}.svg)

find_program(PP_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(PP_HELP2MAN help2man REQUIRED)
find_program(PP_GZIP gzip REQUIRED)
set(_pp_generated "")
foreach(size 16 22 24 32 48 64 128 256 512)
  set(png ${PP_PACKAGING_OUT}/icons/${size}x${size}/apps/${PP_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PP_PACKAGING_OUT}/icons/${size}x${size}/apps
    COMMAND ${PP_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${PROJECT_SOURCE_DIR}/assets/logo/app_icon.svg
    DEPENDS ${PROJECT_SOURCE_DIR}/assets/logo/app_icon.svg
    COMMENT "Icon ${size}x${size}" VERBATIM)
  list(APPEND _pp_generated ${png})
endforeach()
install(DIRECTORY ${PP_PACKAGING_OUT}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

# --- man pages from the programs' --help and --version ----------------------------------------
set(_pp_man_pebble-pals "physiotherapy exercise games for children, played in front of a webcam")
set(_pp_man_pebble-pals-vision "run the game's pose pipeline on a photo, a video file or a camera")
set(_pp_man_pebble-pals-model "inspect, run and time a model file on the game's model runner")
foreach(prog pebble-pals pebble-pals-vision pebble-pals-model)
  set(page ${PP_PACKAGING_OUT}/man/${prog}.1.gz)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PP_PACKAGING_OUT}/man
    COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${PP_HELP2MAN} -DGZIP=${PP_GZIP} -DPROGRAM=$<TARGET_FILE:${prog}>
            -DNAME=${_pp_man_${prog}} -DOUT=${page} -P ${PROJECT_SOURCE_DIR}/cmake/scripts/manpage.cmake
    DEPENDS ${prog} ${PROJECT_SOURCE_DIR}/cmake/scripts/manpage.cmake
    COMMENT "Man page of ${prog}" VERBATIM)
  list(APPEND _pp_generated ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(pp_desktop_files ALL DEPENDS ${_pp_generated})

install(FILES ${PP_PACKAGING_OUT}/copyright ${PP_PACKAGING_OUT}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/pebble-pals)

# --- Debian package (cpack -G DEB) ---------------------------------------------------------
set(CPACK_PACKAGE_NAME pebble-pals)
set(CPACK_PACKAGE_VENDOR "The Pebble Pals developers")
set(CPACK_PACKAGE_CONTACT "${PP_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "physiotherapy exercise games for children")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PP_HOMEPAGE_URL}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# "games" would ask for /usr/games; the package also carries command-line tools for /usr/bin.
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Run-time needs that no library link shows: the fonts of the game's text.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-quicksand, fonts-comfortaa, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-core, fonts-noto-cjk, fonts-thai-tlwg")
# The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; CPack indents these lines and turns the
# empty one into the paragraph mark.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Pebble Pals turns a child's physiotherapy exercises into play. The webcam
watches the child, and five mini-games turn neck, shoulder, spine, hip and
knee movements into play. Every game is recorded as a workout, and progress
graphs show parents and therapists how the exercises develop.

Between exercises the child looks after a virtual cat or dog. The pose and
face models run on the computer itself and come with the package.")
include(CPack)

# --- tests of the install and the package ------------------------------------------------------
if(PP_BUILD_TESTS)
  add_executable(pp_install_tests packaging/tests/install_test.cpp)
  pp_project_settings(pp_install_tests)
  target_link_libraries(pp_install_tests PRIVATE pp_testsupport pp_image GTest::gtest GTest::gtest_main)
  target_compile_definitions(pp_install_tests PRIVATE PP_BUILD_TREE="${PROJECT_BINARY_DIR}")
  # The install needs every program and generated file; the tests share one install step and
  # take turns with other installs of this build tree.
  add_dependencies(pp_install_tests pebble-pals pebble-pals-vision pebble-pals-model pp_desktop_files)
  gtest_discover_tests(pp_install_tests
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES TIMEOUT 600 RESOURCE_LOCK pp_install_tree ${PP_TEST_ENVIRONMENT})
endif()
