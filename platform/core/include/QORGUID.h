// 128-bit interface identifiers.
#pragma once

#include <cstdint>
#include <cstring>

struct QORGUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];

  friend bool operator==(const QORGUID& a, const QORGUID& b) {
    // The fields fill 4 + 2 + 2 + 8 = 16 bytes without padding, so comparing raw bytes compares
    // exactly the fields.
    return std::memcmp(&a, &b, sizeof(QORGUID)) == 0;
  }
};

typedef QORGUID IID;
