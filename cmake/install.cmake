# The install and the Debian package.
#
#   cmake --install build --prefix P     P/bin/retefuente, the add-on and the host's libraries in
#                                        P/lib/retefuente, the reference data and the template in
#                                        P/share/retefuente, the documentation in P/share/doc/retefuente
#   make deb                             the same as a Debian package (CPack), installed under /usr
#
# The command finds everything relative to itself (app/install_paths.h): its libraries through a
# relative RPATH, the add-on and the data through the folder of the executable. So the installed
# tree works wherever it is put, and from any working folder.

set(RETEFUENTE_INSTALL_LIBDIR lib/retefuente)
set(RETEFUENTE_INSTALL_DATADIR share/retefuente)
set(RETEFUENTE_INSTALL_DOCDIR share/doc/retefuente)

# The command's own idea of the tree, from the same names.
target_compile_definitions(retefuente_commands PRIVATE RETEFUENTE_INSTALL_LIBDIR="${RETEFUENTE_INSTALL_LIBDIR}"
                           RETEFUENTE_INSTALL_DATADIR="${RETEFUENTE_INSTALL_DATADIR}")
set_target_properties(retefuente PROPERTIES INSTALL_RPATH "$ORIGIN/../${RETEFUENTE_INSTALL_LIBDIR}")
set_target_properties(SRFSM retefuente_host retefuente_host_api PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS retefuente RUNTIME DESTINATION bin)
install(TARGETS SRFSM retefuente_host retefuente_host_api LIBRARY DESTINATION ${RETEFUENTE_INSTALL_LIBDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${RETEFUENTE_INSTALL_DATADIR})
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${RETEFUENTE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${RETEFUENTE_INSTALL_DOCDIR})
# The server roles' script, which the tables' owner runs with psql after init.
install(FILES ${CMAKE_SOURCE_DIR}/scripts/roles_servidor.sql DESTINATION ${RETEFUENTE_INSTALL_DOCDIR})

# ---- The Debian package: its dependencies come from the libraries the binaries link
# (dpkg-shlibdeps), plus the font the report is drawn with; the tools of the outputs are
# recommended.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME retefuente)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Calculo semestral de retencion en la fuente (procedimiento 2) sobre una base de datos de nomina")
set(CPACK_PACKAGE_CONTACT "Nomina <nomina@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, fontconfig")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client, poppler-utils, libwmf-bin, fonts-urw-base35")
include(CPack)
