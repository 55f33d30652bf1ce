// Environment variables.
#pragma once

// The value of the environment variable `name`, or null when it is not defined.
const char* QORGetEnv(const char* name);
