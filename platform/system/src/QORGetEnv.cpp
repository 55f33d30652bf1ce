/*
 * Looks up an environment variable through std::getenv, answering null for a null name.
 */
#include "QORGetEnv.h"

#include <cstdlib>

const char* QORGetEnv(const char* name) { return name ? std::getenv(name) : nullptr; }
