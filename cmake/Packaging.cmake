# Debian packages of the install components (cmake/Install.cmake), made by `cpack -G DEB` in
# the build folder: hvkweb (the programs), the libraries' runtime package and their -dev
# package. The libraries the programs link outside this project are found by dpkg-shlibdeps,
# so each package depends on the Debian packages that hold them.
set(CPACK_GENERATOR DEB)
# `cmake --build build --target package` builds everything first; `cpack` alone packages what
# is built (the programs, the module, the manual page), without building every test.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_PACKAGE_NAME qorhvkweb)
set(CPACK_PACKAGE_VENDOR "QORHvkWeb developers")
set(CPACK_PACKAGE_CONTACT "QORHvkWeb developers <qorhvkweb@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PLM web-manager module, its platform and the hvkweb command-line tool")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL runtime dev hvkweb)
if(HVKWEB_PYTHON_BUILT)
  list(APPEND CPACK_COMPONENTS_ALL pythondeb)
endif()

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The project's own libraries are in the runtime package, named below, not in the system's.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
# Dependencies between the components are exact: they are built together.
set(QOR_DEB_RUNTIME libqorhvkweb1)
set(QOR_DEB_EXACT "(= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${QOR_DEB_RUNTIME})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "PLM web-manager module and the platform libraries it runs on")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libqorhvkweb-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${QOR_DEB_RUNTIME} ${QOR_DEB_EXACT}")
set(CPACK_DEBIAN_DEV_DESCRIPTION "Headers, CMake package and pkg-config file for building against the PLM web-manager libraries")

set(CPACK_DEBIAN_HVKWEB_PACKAGE_NAME hvkweb)
set(CPACK_DEBIAN_HVKWEB_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_HVKWEB_PACKAGE_DEPENDS "${QOR_DEB_RUNTIME} ${QOR_DEB_EXACT}")
set(CPACK_DEBIAN_HVKWEB_DESCRIPTION "Command-line tool for PLM servers through the web-manager module, with a mock PLM server")

set(CPACK_DEBIAN_PYTHONDEB_PACKAGE_NAME python3-hvkweb)
set(CPACK_DEBIAN_PYTHONDEB_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PYTHONDEB_PACKAGE_SECTION python)
# The extension is built for one interpreter's ABI.
string(REPLACE "." ";" QOR_PYTHON_PARTS "${HVKWEB_PYTHON_VERSION}.0")
list(GET QOR_PYTHON_PARTS 0 QOR_PYTHON_MAJOR)
list(GET QOR_PYTHON_PARTS 1 QOR_PYTHON_MINOR)
math(EXPR QOR_PYTHON_NEXT "${QOR_PYTHON_MINOR} + 1")
set(CPACK_DEBIAN_PYTHONDEB_PACKAGE_DEPENDS
  "${QOR_DEB_RUNTIME} ${QOR_DEB_EXACT}, python3 (>= ${HVKWEB_PYTHON_VERSION}), python3 (<< ${QOR_PYTHON_MAJOR}.${QOR_PYTHON_NEXT})")
set(CPACK_DEBIAN_PYTHONDEB_DESCRIPTION "Python module hvkweb: version questions to PLM servers through the web-manager module")

include(CPack)
