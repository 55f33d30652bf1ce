// hvkweb: drives the QORHvkWeb module the way the platform would.
#include "HvkwebApp.h"

int main(int argc, char** argv) { return hvkweb::RunHvkweb(argc, argv); }
