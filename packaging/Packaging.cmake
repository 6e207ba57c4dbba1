# What a system install adds beside the programs (manual pages, AppStream metadata, the
# package's copyright and changelog) and the CPack settings scripts/package.sh builds
# the Debian package with.
set(packagingSource ${CMAKE_CURRENT_LIST_DIR})
set(packagingBinary ${PROJECT_BINARY_DIR}/packaging)
set(packageDocFolder ${CMAKE_INSTALL_DATADIR}/doc/clipforge)

configure_file(${packagingSource}/com.brevonix.Clipforge.metainfo.xml
               ${packagingBinary}/com.brevonix.Clipforge.metainfo.xml @ONLY)
install(FILES ${packagingBinary}/com.brevonix.Clipforge.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${packagingSource}/copyright DESTINATION ${packageDocFolder})

# Manual pages and the changelog go in compressed, as Debian keeps them; -n leaves the
# time out so that a rebuild gives the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(manualPages clipforge-cli cfengine)
if(CLIPFORGE_BUILD_GUI)
  list(APPEND manualPages clipforge)
endif()
set(compressed)
foreach(page ${manualPages})
  if(page STREQUAL "clipforge-cli")
    # Its options, notes, environment and exit statuses are what --help prints.
    configure_file(${packagingSource}/man/${page}.1 ${packagingBinary}/man/${page}.1.in @ONLY)
    add_custom_command(OUTPUT ${packagingBinary}/man/${page}.1
                       COMMAND clipforge-cli-manual ${packagingBinary}/man/${page}.1.in ${packagingBinary}/man/${page}.1
                       DEPENDS clipforge-cli-manual ${packagingBinary}/man/${page}.1.in VERBATIM)
  else()
    configure_file(${packagingSource}/man/${page}.1 ${packagingBinary}/man/${page}.1 @ONLY)
  endif()
  list(APPEND compressed ${packagingBinary}/man/${page}.1.gz)
  install(FILES ${packagingBinary}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
configure_file(${packagingSource}/changelog ${packagingBinary}/changelog @ONLY)
list(APPEND compressed ${packagingBinary}/changelog.gz)
install(FILES ${packagingBinary}/changelog.gz DESTINATION ${packageDocFolder})
foreach(file ${compressed})
  string(REGEX REPLACE "\\.gz$" "" plain ${file})
  add_custom_command(OUTPUT ${file} COMMAND ${GZIP_PROGRAM} -9nkf ${plain} DEPENDS ${plain} VERBATIM)
endforeach()
add_custom_target(packaging_documents ALL DEPENDS ${compressed})

# The Debian package. The version has no Debian revision: the package is made from this
# tree, not from someone else's release, so its changelog is changelog.gz.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME clipforge)
set(CPACK_PACKAGE_VENDOR Brevonix)
set(CPACK_PACKAGE_CONTACT "Brevonix Clipforge developers <clipforge@brevonix.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "batch converter for video and audio files
Brevonix Clipforge converts a list of video and audio files one after the
other with one of 124 device and format presets: portable players, phones,
consoles, DVD, SVCD, VCD and DV, HD containers, web video and plain audio.
It shows each file's duration and estimated output size, previews files and
takes snapshots, and never overwrites an existing file.
.
The package holds the window (clipforge), the same batch on a terminal
(clipforge-cli) and the conversion engine (cfengine), which drives ffmpeg.")
# dpkg-shlibdeps finds the libraries the programs link (Qt, GStreamer); these are what
# they open or run: ffmpeg and its libavutil, which the preset check opens, the media
# library, the engine's AMR-NB encoder, the preview's GStreamer plugins and Qt's platform
# plugins.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg, libmediainfo0v5, libopencore-amrnb0, libavutil57")
if(CLIPFORGE_BUILD_GUI)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, "
                                             "gstreamer1.0-libav, qt6-qpa-plugins, qt6-translations-l10n")
endif()
include(CPack)
