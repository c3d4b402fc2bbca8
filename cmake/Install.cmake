# What `cmake --install` puts where, and the Debian package made of it (cpack -G DEB, or the
# `package` presets). The paths follow the FHS under CMAKE_INSTALL_PREFIX.
set(CMAKE_INSTALL_DOCDIR "share/doc/zelkor" CACHE PATH "Documentation (share/doc/zelkor)")
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)

set(ZELKOR_RES ${PROJECT_SOURCE_DIR}/resources)

# Manual pages and the changelog go compressed, without a time stamp, as Debian wants them.
set(ZELKOR_MAN_PAGES ${ZELKOR_RES}/cli/zelkor-cli.1)
if(TARGET zelkor-sim)
    list(APPEND ZELKOR_MAN_PAGES ${ZELKOR_RES}/man/zelkor-sim.1)
endif()
if(TARGET zelkor)
    list(APPEND ZELKOR_MAN_PAGES ${ZELKOR_RES}/man/zelkor.1)
endif()
set(ZELKOR_GZIPPED)
foreach(page ${ZELKOR_MAN_PAGES} ${ZELKOR_RES}/debian/changelog)
    get_filename_component(name ${page} NAME)
    set(out ${CMAKE_BINARY_DIR}/install-data/${name}.gz)
    add_custom_command(OUTPUT ${out}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/install-data
                       COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" gzip ${page} ${out}
                       DEPENDS ${page} VERBATIM)
    list(APPEND ZELKOR_GZIPPED ${out})
endforeach()
add_custom_target(zelkor_install_data ALL DEPENDS ${ZELKOR_GZIPPED})

install(TARGETS zelkor-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${ZELKOR_RES}/cli/zelkor-cli.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME zelkor-cli)
install(FILES ${CMAKE_BINARY_DIR}/install-data/zelkor-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET zelkor-sim)
    install(TARGETS zelkor-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${CMAKE_BINARY_DIR}/install-data/zelkor-sim.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${ZELKOR_RES}/completion/zelkor-sim.bash
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME zelkor-sim)
endif()
if(TARGET zelkor)
    install(TARGETS zelkor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${CMAKE_BINARY_DIR}/install-data/zelkor.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${ZELKOR_RES}/completion/zelkor.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
            RENAME zelkor)
    install(FILES ${ZELKOR_RES}/zelkor.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${ZELKOR_RES}/org.zelkor.Zelkor.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(FILES ${ZELKOR_RES}/mime/zelkor.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
    foreach(size 16 24 32 48 64 128 256)
        install(FILES ${ZELKOR_RES}/icons/zelkor-${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME zelkor.png)
    endforeach()
    install(FILES ${ZELKOR_RES}/icons/zelkor.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    install(FILES ${ZELKOR_RES}/help/zelkor_ru.html ${ZELKOR_RES}/help/zelkor_en.html DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${ZELKOR_EN_MO} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/en/LC_MESSAGES)
install(FILES ${ZELKOR_RES}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_BINARY_DIR}/install-data/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Documented, not enabled: the dialout group is the usual way to the serial adapters.
install(FILES ${ZELKOR_RES}/udev/60-zelkor.rules DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The Debian package; the Windows build makes its zip in win32/.
if(NOT WIN32)
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGE_NAME zelkor)
    set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
    set(CPACK_PACKAGE_VENDOR "The Zelkor host developers")
    set(CPACK_PACKAGE_CONTACT "Zelkor host maintainers <maintainers@users.noreply.c-seed-4b005d30.example>"
        CACHE STRING "Maintainer of the Debian package")
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "host for the Zelkor PIC and serial EEPROM programmer")
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
        "The Zelkor programmer is a small box on a serial port that programs PIC
microcontrollers (PIC12, PIC14, PIC16, PIC18) and I2C, SPI and Microwire
serial EEPROMs. This package holds its host: the window zelkor, in which the
chip, the port and an Intel HEX file are chosen and the chip is read,
verified, programmed, blank-checked or erased; zelkor-cli, which runs the same
operations from the command line; and zelkor-sim, a simulator of the box on a
pseudo-terminal, with which every operation can be tried without the hardware.")
    set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # The editor for Read.txt and the HEX file is started through xdg-open; the completions need
    # bash-completion. The window's stock buttons (OK, Cancel) take their words from the toolkit's
    # own translations.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, bash-completion")
    if(TARGET zelkor)
        set(CPACK_DEBIAN_PACKAGE_DEPENDS "wx3.2-i18n")
    endif()
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
    set(CPACK_STRIP_FILES ON)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
    include(CPack)
endif()
