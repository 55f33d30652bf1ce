/*
 * Parses with a non-fatal check, so the caller continues after a failure.
 */
#include "ParseJson.h"

#include <gtest/gtest.h>

#include "QOROmxJson.h"

QOROmxAny ParseJson(std::string_view text) {
  QOROmxAny value;
  EXPECT_EQ(QOROmxJson::parse(text, value), S_OK) << text;
  return value;
}
