# What `cmake --install` and the Debian package put where.
#
# The default install (and the package, made from it by CPack) follows the
# system's layout: /usr/lib/vst3, /usr/lib/lv2, /usr/bin, the man page and the
# documentation. The component "user" is left out of it and puts the two
# plug-in bundles where a user's own hosts look, under the prefix given:
#
#   cmake --install build --component user --prefix "$HOME"    # ~/.vst3, ~/.lv2
include(GNUInstallDirs)

if(TARGET Brakka_VST3 AND TARGET Brakka_LV2 AND TARGET Brakka_Standalone)
    set(vst3_bundle "$<GENEX_EVAL:$<TARGET_PROPERTY:Brakka_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
    set(lv2_bundle "$<GENEX_EVAL:$<TARGET_PROPERTY:Brakka_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>")

    # The bundles go on the fixed lib/ paths hosts search, not a multiarch one.
    install(DIRECTORY "${vst3_bundle}" DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS COMPONENT plugins)
    install(DIRECTORY "${lv2_bundle}" DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS COMPONENT plugins)
    install(PROGRAMS "$<TARGET_FILE:Brakka_Standalone>" DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME brakka COMPONENT plugins)

    install(DIRECTORY "${vst3_bundle}" DESTINATION .vst3 USE_SOURCE_PERMISSIONS
        COMPONENT user EXCLUDE_FROM_ALL)
    install(DIRECTORY "${lv2_bundle}" DESTINATION .lv2 USE_SOURCE_PERMISSIONS
        COMPONENT user EXCLUDE_FROM_ALL)
endif()

install(TARGETS brakka-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT render)

# The man page, compressed as Debian wants it (-n: no name or time in the
# header, so the same page gives the same bytes).
set(man_page "${CMAKE_CURRENT_BINARY_DIR}/brakka-render.1.gz")
add_custom_command(OUTPUT "${man_page}"
    COMMAND gzip -9nc "${CMAKE_CURRENT_SOURCE_DIR}/docs/man/brakka-render.1" > "${man_page}"
    DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/docs/man/brakka-render.1"
    VERBATIM)
add_custom_target(brakka_man_page ALL DEPENDS "${man_page}")
install(FILES "${man_page}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT render)

set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/brakka)
install(FILES README.md docs/copyright DESTINATION ${doc_dir} COMPONENT render)

# The Debian package: one package of everything above but "user".
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brakka)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velloran Audio")
set(CPACK_PACKAGE_CONTACT "Velloran Audio <https://velloran.audio>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "synthesised drum instrument (VST3, LV2, standalone)")
set(CPACK_PACKAGE_DESCRIPTION
    "Brakka is a drum instrument whose eleven drums are made only from oscillators,
noise and envelopes, with no samples. This package holds the VST3 and LV2
plug-ins, the standalone program (brakka) and the offline render tool
(brakka-render).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://velloran.audio")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# JUCE opens the X libraries itself (dlopen) when it makes a window, so
# dpkg-shlibdeps never sees them: without libX11 and libXext the standalone and
# the editors get no window at all, without the others no custom cursors,
# screen layout or scale. tests/package checks these against JUCE's list.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libxcursor1, libxinerama1, libxrandr2, libxrender1")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX "${CMAKE_CURRENT_SOURCE_DIR}/out")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/cpack")
include(CPack)
