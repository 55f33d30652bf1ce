// QORHVK_PLMSERVICES_API marks what the sibling library exports. It is built with hidden
// visibility, so everything else stays inside it.
#pragma once

#define QORHVK_PLMSERVICES_API __attribute__((visibility("default")))
