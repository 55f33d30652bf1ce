/*
 * Makes the Fault values that tell the mock server how to misbehave. Each factory passes a kind, a
 * number and a text to the private constructor, with 0 or an empty text where the kind has no use
 * for one. Numbers out of range are raised to a minimum instead of being refused.
 */
#include "Fault.h"

#include <algorithm>
#include <utility>

namespace mockplm {

Fault::Fault(Kind kind, int number, std::string text) : m_kind(kind), m_number(number), m_text(std::move(text)) {}

Fault Fault::ForcedStatus(int status, std::string body) { return {Kind::kForcedStatus, status, std::move(body)}; }
Fault Fault::NotJson() { return {Kind::kNotJson, 0, {}}; }
Fault Fault::EmptyBody() { return {Kind::kEmptyBody, 0, {}}; }
Fault Fault::CloseMidBody() { return {Kind::kCloseMidBody, 0, {}}; }
Fault Fault::ChunkedCutShort() { return {Kind::kChunkedCutShort, 0, {}}; }
Fault Fault::ResetMidBody() { return {Kind::kResetMidBody, 0, {}}; }
// A rate of 0 or less becomes 1, because MockPlmServer.cpp divides 1000 by this number.
Fault Fault::Drip(int bytesPerSecond) { return {Kind::kDrip, std::max(1, bytesPerSecond), {}}; }
// Delay(-5) becomes 0, so a fault cannot shorten the delay set in Options.
Fault Fault::Delay(int milliseconds) { return {Kind::kDelay, std::max(0, milliseconds), {}}; }
Fault Fault::CsrfWithoutToken() { return {Kind::kCsrfWithoutToken, 0, {}}; }
Fault Fault::CsrfStatus500() { return {Kind::kCsrfStatus500, 0, {}}; }
Fault Fault::RawCsrfBody(std::string body) { return {Kind::kRawCsrfBody, 0, std::move(body)}; }
Fault Fault::CsrfToken(std::string token) { return {Kind::kCsrfToken, 0, std::move(token)}; }
Fault Fault::CloseAfterCsrf() { return {Kind::kCloseAfterCsrf, 0, {}}; }
Fault Fault::EchoSession() { return {Kind::kEchoSession, 0, {}}; }
Fault Fault::EndlessCsrf() { return {Kind::kEndlessCsrf, 0, {}}; }
Fault Fault::EndlessAnswer() { return {Kind::kEndlessAnswer, 0, {}}; }
Fault Fault::PaddedAnswer(int bytes) { return {Kind::kPaddedAnswer, std::max(32, bytes), {}}; }

}  // namespace mockplm
