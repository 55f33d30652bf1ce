/*
 * Builds Faults values from named factories that funnel into one constructor taking a kind, a
 * number and a text. Kinds without a parameter get 0 and an empty text, and strings are moved
 * along instead of copied.
 */
#include <algorithm>
#include <utility>

#include "MockPlmServer.h"

namespace mockplm {

Faults::Faults(Kind kind, int number, std::string text) : m_kind(kind), m_number(number), m_text(std::move(text)) {}

Faults Faults::ForcedStatus(int status, std::string body) { return {Kind::kForcedStatus, status, std::move(body)}; }
Faults Faults::NotJson() { return {Kind::kNotJson, 0, {}}; }
Faults Faults::EmptyBody() { return {Kind::kEmptyBody, 0, {}}; }
Faults Faults::CloseMidBody() { return {Kind::kCloseMidBody, 0, {}}; }
Faults Faults::ChunkedCutShort() { return {Kind::kChunkedCutShort, 0, {}}; }
Faults Faults::ResetMidBody() { return {Kind::kResetMidBody, 0, {}}; }
// Zero and negative rates become 1, so the stored number is always a usable divisor.
Faults Faults::Drip(int bytesPerSecond) { return {Kind::kDrip, std::max(1, bytesPerSecond), {}}; }
// A negative wait is stored as 0.
Faults Faults::Delay(int milliseconds) { return {Kind::kDelay, std::max(0, milliseconds), {}}; }
Faults Faults::CsrfWithoutToken() { return {Kind::kCsrfWithoutToken, 0, {}}; }
Faults Faults::CsrfStatus500() { return {Kind::kCsrfStatus500, 0, {}}; }
Faults Faults::RawCsrfBody(std::string body) { return {Kind::kRawCsrfBody, 0, std::move(body)}; }
Faults Faults::CsrfToken(std::string token) { return {Kind::kCsrfToken, 0, std::move(token)}; }
Faults Faults::CloseAfterCsrf() { return {Kind::kCloseAfterCsrf, 0, {}}; }

}  // namespace mockplm
