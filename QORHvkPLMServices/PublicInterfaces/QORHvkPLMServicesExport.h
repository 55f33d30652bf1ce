#pragma once
#define QORHVK_PLMSERVICES_API __attribute__((visibility("default")))
