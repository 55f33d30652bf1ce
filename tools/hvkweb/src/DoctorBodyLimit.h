// The last step of `hvkweb doctor`: the largest request body that the road takes, found
// with at most six questions of growing size (64 KiB to 32 MiB), each through the module,
// stopping at the first that is refused as too large (413); and the --batch that keeps
// under it.
#pragma once

#include "DoctorObserver.h"
#include "DoctorStep.h"

namespace hvkweb {

DoctorStep BodyLimitStep(const DoctorObserver& observer);

}  // namespace hvkweb
