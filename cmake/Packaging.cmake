# What an installation holds beside the two programs (manual pages, shell
# completion, desktop entry, icons, AppStream metadata, copyright and
# changelog), and the Debian package made from it by CPack.
include(GNUInstallDirs)

set(QUILLMERE_GENERATED ${CMAKE_BINARY_DIR}/share)
set(QUILLMERE_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/quillmere)
# Where the manual pages say the documentation and the desktop entry are.
set(QUILLMERE_FULL_DOCDIR ${CMAKE_INSTALL_PREFIX}/${QUILLMERE_DOCDIR})
set(QUILLMERE_FULL_DATADIR ${CMAKE_INSTALL_FULL_DATADIR})

# The release date as the changelog and the manual pages' footers want it.
execute_process(COMMAND date -u -d "${QUILLMERE_RELEASE_DATE}" +%s OUTPUT_VARIABLE QUILLMERE_RELEASE_EPOCH
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND date -u -R -d "${QUILLMERE_RELEASE_DATE}" OUTPUT_VARIABLE QUILLMERE_RELEASE_DATE_RFC2822
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# A tool that the package needs: without it a developer build goes on
# without what it makes, a package build (QUILLMERE_PACKAGE) stops.
function(quillmere_find_tool var program package)
    find_program(${var} ${program})
    if(NOT ${var})
        if(QUILLMERE_PACKAGE)
            message(FATAL_ERROR "${program} is missing (Debian package ${package}; scripts/deps.sh installs it)")
        endif()
        message(WARNING "${program} is missing (Debian package ${package}): the build leaves out what it makes")
    endif()
endfunction()

# Manual pages, from scdoc sources with the version filled in.
quillmere_find_tool(QUILLMERE_SCDOC scdoc scdoc)
find_program(QUILLMERE_GZIP gzip REQUIRED)
set(QUILLMERE_MAN_PAGES quillmere-cli)
if(TARGET quillmere)
    list(APPEND QUILLMERE_MAN_PAGES quillmere)
endif()
if(QUILLMERE_SCDOC)
    set(pages)
    foreach(page IN LISTS QUILLMERE_MAN_PAGES)
        set(source ${QUILLMERE_GENERATED}/man/${page}.1.scd)
        set(output ${QUILLMERE_GENERATED}/man/${page}.1)
        configure_file(${CMAKE_SOURCE_DIR}/docs/man/${page}.1.scd ${source} @ONLY)
        add_custom_command(
            OUTPUT ${output} ${output}.gz
            COMMAND ${CMAKE_COMMAND} -DSCDOC=${QUILLMERE_SCDOC} -DGZIP=${QUILLMERE_GZIP} -DINPUT=${source}
                    -DOUTPUT=${output} -DEPOCH=${QUILLMERE_RELEASE_EPOCH} -P ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
            DEPENDS ${source} ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
            COMMENT "Manual page ${page}(1)")
        list(APPEND pages ${output} ${output}.gz)
        install(FILES ${output}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endforeach()
    add_custom_target(man_pages ALL DEPENDS ${pages})
endif()

# Completion for bash (loaded on demand by bash-completion, by command name).
install(FILES ${CMAKE_SOURCE_DIR}/packaging/quillmere-cli.bash RENAME quillmere-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The desktop program's entry, icons and AppStream metadata.
if(TARGET quillmere)
    install(FILES ${CMAKE_SOURCE_DIR}/res/quillmere.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    set(icon ${CMAKE_SOURCE_DIR}/res/icons/quillmere.svg)
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    # Bitmaps of the usual sizes for menus and docks that do not draw SVG.
    quillmere_find_tool(QUILLMERE_RSVG_CONVERT rsvg-convert librsvg2-bin)
    if(QUILLMERE_RSVG_CONVERT)
        set(bitmaps)
        foreach(size 16 22 24 32 48 64 128 256)
            set(png ${QUILLMERE_GENERATED}/icons/${size}x${size}/quillmere.png)
            add_custom_command(
                OUTPUT ${png}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${QUILLMERE_GENERATED}/icons/${size}x${size}
                COMMAND ${QUILLMERE_RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${icon}
                DEPENDS ${icon}
                COMMENT "Icon ${size}x${size}")
            list(APPEND bitmaps ${png})
            install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
        endforeach()
        add_custom_target(icons ALL DEPENDS ${bitmaps})
    endif()
    configure_file(${CMAKE_SOURCE_DIR}/packaging/org.example.quillmere.metainfo.xml.in
                   ${QUILLMERE_GENERATED}/org.example.quillmere.metainfo.xml @ONLY)
    install(FILES ${QUILLMERE_GENERATED}/org.example.quillmere.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# Documentation: the copyright file and changelog where Debian wants them, and
# the two documents the manual pages point at.
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${QUILLMERE_GENERATED}/changelog @ONLY)
add_custom_command(
    OUTPUT ${QUILLMERE_GENERATED}/changelog.gz
    COMMAND ${QUILLMERE_GZIP} -9 -n -f -k ${QUILLMERE_GENERATED}/changelog
    DEPENDS ${QUILLMERE_GENERATED}/changelog)
add_custom_target(changelog ALL DEPENDS ${QUILLMERE_GENERATED}/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${QUILLMERE_GENERATED}/changelog.gz
              ${CMAKE_SOURCE_DIR}/docs/SECURITY.md ${CMAKE_SOURCE_DIR}/docs/FORMAT.md
        DESTINATION ${QUILLMERE_DOCDIR})

# The Debian package (scripts/package.sh): cpack -G DEB in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmere)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quillmere developers")
set(CPACK_PACKAGE_CONTACT "The Quillmere developers <quillmere@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://quillmere.example.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hide messages and files in BMP pictures")
# Lines of at most 80 characters, as Debian's policy asks.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Quillmere hides short messages and whole files in BMP pictures. Each hidden\n"
    "item is compressed when that saves space, enciphered with AES under a password\n"
    "of its own and written into the two lowest bits of the picture's colour bytes,\n"
    "so that the picture looks unchanged. Entering a password later lists every\n"
    "item hidden under it.\n"
    "\n"
    "The package holds the desktop program quillmere and the command-line companion\n"
    "quillmere-cli for scripts. Quillmere keeps items from casual eyes; it is not a\n"
    "vault: see SECURITY.md in the package's documentation.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/PackageStrip.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Run-time dependencies are read from the binaries by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts (standard buttons, file dialogs) in the user's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
