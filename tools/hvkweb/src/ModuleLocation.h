// Where hvkweb finds the module it drives.
#pragma once

#include <string>

#include "QORResult.h"

namespace hvkweb {

// Loads libQORHvkWeb.so through the platform's loader: the one beside this program
// (<bin>/../lib, as in the build tree and a prefix install) or else by its plain name,
// which the loader's search path resolves. Answers 0, or a failure with `error` telling why.
HRESULT LoadHvkWebModule(std::string& error);

}  // namespace hvkweb
