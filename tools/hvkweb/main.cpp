// hvkweb: drives the QORHvkWeb module the way the platform would.
#include <clocale>

#include "HvkwebApp.h"

int main(int argc, char** argv) {
  // The arguments are in the user's locale; libcurl reads international host names in it.
  std::setlocale(LC_CTYPE, "");
  return hvkweb::RunHvkweb(argc, argv);
}
