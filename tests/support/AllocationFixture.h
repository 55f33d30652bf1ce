// A fixture for tests that make component allocations fail: it leaves the allocator as it
// found it, whatever the test did.
#pragma once

#include <gtest/gtest.h>

#include "QORAllocationHooks.h"

class AllocationTest : public testing::Test {
 protected:
  void TearDown() override {
    QORAllocationHooks::FailAllocationNumber(0);
    QORAllocationHooks::FailAllAllocations(false);
  }
};
