# The `docs` target: the API reference of the headers that `cmake --install` installs, made
# by Doxygen into docs/api/html of the build. Without Doxygen there is no such target.
find_package(Doxygen QUIET)
if(NOT DOXYGEN_FOUND)
  return()
endif()

set(QOR_DOCS_OUTPUT_DIR ${PROJECT_BINARY_DIR}/docs/api)
list(JOIN QOR_PUBLIC_HEADER_DIRS " " QOR_DOCS_INPUT)
set(QOR_DOXYFILE ${PROJECT_BINARY_DIR}/docs/Doxyfile)
configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${QOR_DOXYFILE} @ONLY)
add_custom_target(docs
  COMMAND ${DOXYGEN_EXECUTABLE} ${QOR_DOXYFILE}
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  COMMENT "Making the API reference in ${QOR_DOCS_OUTPUT_DIR}/html"
  VERBATIM)
