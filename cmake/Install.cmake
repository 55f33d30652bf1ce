# What `cmake --install` puts under the prefix: the platform and the sibling library
# (exported as QORHvkWeb::qorplatform and QORHvkWeb::QORHvkPLMServices), the module, their
# public headers in include/QORHvkWeb, the hvkweb program with its manual page and
# completion scripts, the mockplm program beside it (hvkweb's mock-server and demo run it), a
# CMake package and a pkg-config file.
include(CMakePackageConfigHelpers)

set(QOR_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/QORHvkWeb)
set(QOR_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/QORHvkWeb)

# The public headers need C++20 (std::span among others): a consumer whose compiler defaults
# to an older standard gets C++20 from the exported targets alone.
foreach(library IN ITEMS qorplatform QORHvkPLMServices)
  set_property(TARGET ${library} APPEND PROPERTY INTERFACE_COMPILE_FEATURES cxx_std_20)
endforeach()
# Components (the Debian packages of cmake/Packaging.cmake): runtime (the libraries and the
# module), dev (what a consumer builds with), hvkweb (the programs and their documents).
install(TARGETS qorplatform QORHvkPLMServices EXPORT QORHvkWebTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  INCLUDES DESTINATION ${QOR_INSTALL_INCLUDEDIR})
# The module is loaded with dlopen, never linked, so it stays out of the exported targets.
install(TARGETS QORHvkWeb LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime)
install(TARGETS hvkweb mockplm RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT hvkweb)
install(FILES ${HVKWEB_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT hvkweb)
install(FILES ${HVKWEB_BASH_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT hvkweb)
install(FILES ${HVKWEB_ZSH_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions COMPONENT hvkweb)
# Only the layers' include/ folders: their internal/ and testing/ headers stay in the tree.
set(QOR_PUBLIC_HEADER_DIRS ${QOR_PLATFORM_INCLUDE_DIRS} ${PROJECT_SOURCE_DIR}/QORHvkPLMServices/PublicInterfaces)
foreach(dir IN LISTS QOR_PUBLIC_HEADER_DIRS)
  install(DIRECTORY ${dir}/ DESTINATION ${QOR_INSTALL_INCLUDEDIR} COMPONENT dev FILES_MATCHING PATTERN "*.h")
endforeach()
# Their reference, from the same folders.
include(${CMAKE_CURRENT_LIST_DIR}/Docs.cmake)

install(EXPORT QORHvkWebTargets NAMESPACE QORHvkWeb:: DESTINATION ${QOR_INSTALL_CMAKEDIR} COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/QORHvkWebConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QORHvkWebConfig.cmake
  INSTALL_DESTINATION ${QOR_INSTALL_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_LIBDIR)
# Before 1.0 a minor release may change the interfaces.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QORHvkWebConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QORHvkWebConfig.cmake ${PROJECT_BINARY_DIR}/QORHvkWebConfigVersion.cmake
  DESTINATION ${QOR_INSTALL_CMAKEDIR} COMPONENT dev)

# The prefix is found from the file's own place, so the package may be moved or staged.
file(RELATIVE_PATH QOR_PC_PREFIX_FROM_PCFILEDIR "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" QOR_PC_PREFIX_FROM_PCFILEDIR "${QOR_PC_PREFIX_FROM_PCFILEDIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/qorhvkweb.pc.in ${PROJECT_BINARY_DIR}/qorhvkweb.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/qorhvkweb.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
# The Python module and its stub, under the prefix's Python path (lib/python3/dist-packages on
# Debian), in a component of their own.
if(HVKWEB_PYTHON_BUILT)
  install(TARGETS hvkweb_python LIBRARY DESTINATION ${HVKWEB_PYTHON_INSTALL_DIR} COMPONENT python)
  install(FILES ${PROJECT_SOURCE_DIR}/python/hvkweb.pyi DESTINATION ${HVKWEB_PYTHON_INSTALL_DIR} COMPONENT python)
  # The same files where the Debian package puts them; only cpack installs this component.
  install(TARGETS hvkweb_python LIBRARY DESTINATION ${HVKWEB_PYTHON_DEB_DIR} COMPONENT pythondeb EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/python/hvkweb.pyi DESTINATION ${HVKWEB_PYTHON_DEB_DIR} COMPONENT pythondeb
    EXCLUDE_FROM_ALL)
endif()
