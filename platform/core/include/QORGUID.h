// 128-bit interface identifiers.
#pragma once

#include <cstdint>
#include <cstring>

/// A 128-bit identifier of an interface or a class.
struct QORGUID {
  /// The first 32 bits.
  uint32_t Data1;
  /// The next 16 bits.
  uint16_t Data2;
  /// The next 16 bits.
  uint16_t Data3;
  /// The last 64 bits, in order.
  uint8_t Data4[8];

  /// Equal when all 128 bits are.
  friend bool operator==(const QORGUID& a, const QORGUID& b) {
    // The fields fill 4 + 2 + 2 + 8 = 16 bytes without padding, so comparing raw bytes compares
    // exactly the fields.
    return std::memcmp(&a, &b, sizeof(QORGUID)) == 0;
  }
};

typedef QORGUID IID;
