# Installation and packaging: the shared library with its SONAME links, the
# public headers, a CMake package (kesinfo::kesinfo) and a pkg-config file,
# the tool with its man page and the user documentation, the sample data root
# and (python/) the Python package. The installed tree is relocatable:
# `cmake --install <build> --prefix <anywhere>` works. Every file belongs to
# one component, the unit of a binary package (debian/ installs each package
# from its component; `cpack -G DEB` packs them all into one quick package):
#   runtime      the shared library with its SONAME link, the licence
#   development  headers, the .so link, the CMake and pkg-config files, the example
#   tool         the tool, its man page and completion, the user documentation
#   data         the sample data root
#   python       the Python package (python/CMakeLists.txt)
include(CMakePackageConfigHelpers)

set(KESINFO_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kesinfo)
set(KESINFO_PKGCONFIG_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(KESINFO_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/kesinfo/data)
set(KESINFO_EXAMPLES_INSTALL_DIR ${CMAKE_INSTALL_DOCDIR}/examples CACHE STRING
    "Where the example program is installed (a distribution puts it in its -dev package's docs)")
# A distribution installs its own copyright and changelog for each package.
option(KESINFO_INSTALL_LICENSE "Install LICENSE, the copyright file and the changelog" ON)

# The library and its headers. The build-only options target that it links
# privately stays out of the export.
install(TARGETS kesinfo EXPORT kesinfoTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
                NAMELINK_COMPONENT development
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${KESINFO_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT development)

# The CMake package: find_package(kesinfo) imports kesinfo::kesinfo.
install(EXPORT kesinfoTargets NAMESPACE kesinfo:: FILE kesinfoTargets.cmake
        DESTINATION ${KESINFO_CMAKE_INSTALL_DIR} COMPONENT development)
configure_package_config_file(cmake/kesinfoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/kesinfoConfig.cmake
  INSTALL_DESTINATION ${KESINFO_CMAKE_INSTALL_DIR}
  PATH_VARS KESINFO_DATA_INSTALL_DIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/kesinfoConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/kesinfoConfig.cmake
              ${PROJECT_BINARY_DIR}/kesinfoConfigVersion.cmake
        DESTINATION ${KESINFO_CMAKE_INSTALL_DIR} COMPONENT development)

# The pkg-config file finds the prefix from its own place, as the CMake package does.
file(RELATIVE_PATH KESINFO_PC_PREFIX_FROM_PCFILEDIR
     ${CMAKE_INSTALL_PREFIX}/${KESINFO_PKGCONFIG_INSTALL_DIR} ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" KESINFO_PC_PREFIX_FROM_PCFILEDIR "${KESINFO_PC_PREFIX_FROM_PCFILEDIR}")
configure_file(cmake/kesinfo.pc.in ${PROJECT_BINARY_DIR}/kesinfo.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kesinfo.pc DESTINATION ${KESINFO_PKGCONFIG_INSTALL_DIR}
        COMPONENT development)

# Files installed compressed, as Debian wants them: gzip -n, so that the
# result does not depend on when it was built.
find_program(KESINFO_GZIP gzip REQUIRED)
function(kesinfo_gzipped source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${KESINFO_GZIP} -9 -n -c ${source} > ${output}
    DEPENDS ${source} VERBATIM)
endfunction()
kesinfo_gzipped(${PROJECT_SOURCE_DIR}/debian/changelog ${PROJECT_BINARY_DIR}/changelog.gz)
set(KESINFO_GZIPPED ${PROJECT_BINARY_DIR}/changelog.gz)

# The tool, its man page (its version taken from the version header, through
# the project's version) and its bash completion, and the documentation that
# users read, which the man page names.
if(TARGET kesinfo_tool)
  configure_file(tools/kesinfo.1 ${PROJECT_BINARY_DIR}/kesinfo.1 @ONLY)
  kesinfo_gzipped(${PROJECT_BINARY_DIR}/kesinfo.1 ${PROJECT_BINARY_DIR}/kesinfo.1.gz)
  list(APPEND KESINFO_GZIPPED ${PROJECT_BINARY_DIR}/kesinfo.1.gz)
  install(TARGETS kesinfo_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
  install(FILES ${PROJECT_BINARY_DIR}/kesinfo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT tool)
  install(FILES tools/kesinfo.bash-completion
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME kesinfo
          COMPONENT tool)
  install(FILES README.md docs/data-root.md docs/check.md docs/json.md docs/python.md
                docs/python-oci-bands.png docs/reliability.md
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT tool)
  install(DIRECTORY docs/schema DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT tool)
endif()
add_custom_target(kesinfo_gzipped ALL DEPENDS ${KESINFO_GZIPPED})

# The licence, once as the project ships it and once as Debian reads it.
if(KESINFO_INSTALL_LICENSE)
  install(FILES LICENSE debian/copyright ${PROJECT_BINARY_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)
endif()

# The sample data root, which the installed tool falls back on (without the
# scripts that generate parts of it), and the example program for new users
# to copy.
install(DIRECTORY data/ DESTINATION ${KESINFO_DATA_INSTALL_DIR} COMPONENT data
        PATTERN tools EXCLUDE PATTERN README.md EXCLUDE)
install(FILES examples/product_lookup.c examples/CMakeLists.txt
        DESTINATION ${KESINFO_EXAMPLES_INSTALL_DIR} COMPONENT development)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kesinfo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The extended description; CPack puts the summary above it as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "kesinfo is a shared library with a C interface, and a command-line tool over
it, that ocean-colour processing programs use to look up sensors and their
bands, product-catalogue entries by full product name, data-set DOIs and
science keywords, from the data files under a data root. A sample data root
is included.")
set(CPACK_PACKAGE_CONTACT "kesinfo maintainers <kesinfo@lists.kesinfo.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The runtime dependencies (libpugixml1v5 and the C and C++ runtimes) come
# from dpkg-shlibdeps, with the versions that the binaries need.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_STRIP_FILES ON)
# ldconfig runs through the trigger that Debian's libc provides. CPack still
# writes postinst and postrm scripts that call ldconfig themselves, which
# lintian only warns about (maintscript-calls-ldconfig): this quick package is
# for trying the tree out; debian/ makes the packages a distribution takes.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Compiling against the headers and pkg-config file needs pugixml's own.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libpugixml-dev, pkg-config")
# The Python package needs Debian's interpreter and numpy; its pictures need
# matplotlib.
if(KESINFO_PYTHON)
  string(APPEND CPACK_DEBIAN_PACKAGE_RECOMMENDS ", python3, python3-numpy")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-matplotlib")
endif()
include(CPack)
