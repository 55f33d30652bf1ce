// The folder that `record` writes its simulator file into, checked before any server is
// asked, so that a run that could not keep its answer asks nothing.
#pragma once

#include <string>

namespace hvkweb {

// Makes `dir` when it is missing, then checks that it is a folder in which a file can be
// made and that it holds no recording, unless `replace`. False with `error` saying why not.
bool CheckRecordingFolder(const std::string& dir, bool replace, std::string& error);

}  // namespace hvkweb
