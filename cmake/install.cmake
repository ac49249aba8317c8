# Installation and packaging: the shared library with its SONAME links, the
# public headers, a CMake package (kesinfo::kesinfo) and a pkg-config file,
# the tool with its man page, the sample data root and (python/) the Python
# package. The installed tree is relocatable: `cmake --install <build>
# --prefix <anywhere>` works, and `cpack -G DEB` packs the same files into a
# Debian package.
include(CMakePackageConfigHelpers)

set(KESINFO_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kesinfo)
set(KESINFO_PKGCONFIG_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(KESINFO_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/kesinfo/data)

# The library and its headers. The build-only options target that it links
# privately stays out of the export.
install(TARGETS kesinfo EXPORT kesinfoTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${KESINFO_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The CMake package: find_package(kesinfo) imports kesinfo::kesinfo.
install(EXPORT kesinfoTargets NAMESPACE kesinfo:: FILE kesinfoTargets.cmake
        DESTINATION ${KESINFO_CMAKE_INSTALL_DIR})
configure_package_config_file(cmake/kesinfoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/kesinfoConfig.cmake
  INSTALL_DESTINATION ${KESINFO_CMAKE_INSTALL_DIR}
  PATH_VARS KESINFO_DATA_INSTALL_DIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/kesinfoConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/kesinfoConfig.cmake
              ${PROJECT_BINARY_DIR}/kesinfoConfigVersion.cmake
        DESTINATION ${KESINFO_CMAKE_INSTALL_DIR})

# The pkg-config file finds the prefix from its own place, as the CMake package does.
file(RELATIVE_PATH KESINFO_PC_PREFIX_FROM_PCFILEDIR
     ${CMAKE_INSTALL_PREFIX}/${KESINFO_PKGCONFIG_INSTALL_DIR} ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" KESINFO_PC_PREFIX_FROM_PCFILEDIR "${KESINFO_PC_PREFIX_FROM_PCFILEDIR}")
configure_file(cmake/kesinfo.pc.in ${PROJECT_BINARY_DIR}/kesinfo.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kesinfo.pc DESTINATION ${KESINFO_PKGCONFIG_INSTALL_DIR})

# The tool and its man page.
if(TARGET kesinfo_tool)
  install(TARGETS kesinfo_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES tools/kesinfo.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The sample data root, which the installed tool falls back on (without the
# scripts that generate parts of it), and the example program for new users
# to copy.
install(DIRECTORY data/ DESTINATION ${KESINFO_DATA_INSTALL_DIR} PATTERN tools EXCLUDE)
install(FILES examples/product_lookup.c examples/CMakeLists.txt
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kesinfo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "kesinfo maintainers <kesinfo-maintainers@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The runtime dependencies (libpugixml1v5 and the C and C++ runtimes) come
# from dpkg-shlibdeps, with the versions that the binaries need.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_STRIP_FILES ON)
# Compiling against the headers and pkg-config file needs pugixml's own.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libpugixml-dev, pkg-config")
# The Python package needs Debian's interpreter and numpy; its pictures need
# matplotlib.
if(KESINFO_PYTHON)
  string(APPEND CPACK_DEBIAN_PACKAGE_RECOMMENDS ", python3, python3-numpy")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-matplotlib")
endif()
include(CPack)
