// The queries that hvkweb versions asks after its populate: for each id GetAllVersions,
// IsFirstVersion and GetFirstVersions of its object, then GetAllFirstVersions once.
#pragma once

#include <string>
#include <vector>

#include "QORIHvkModelVersionService.h"

namespace qorbench {

// False when a query failed.
bool AskAsHvkwebDoes(QORIHvkModelVersionService& service, const std::vector<std::string>& ids);

}  // namespace qorbench
