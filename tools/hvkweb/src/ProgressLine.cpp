#include "ProgressLine.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>

#include "QORHttpClient.h"

namespace hvkweb {

namespace {

// A transfer shorter than this shows no line at all.
constexpr double kShowAfterSeconds = 1.0;
// Enough redraws to look alive, few enough not to flood a slow terminal.
constexpr double kRedrawSeconds = 0.2;
constexpr const char* kEraseToEnd = "\x1b[K";

struct LineState {
  std::mutex mutex;
  bool drawn = false;
  double drawnAt = 0;
};

void Update(LineState& state, const QORHttpProgress& progress) {
  std::lock_guard lock(state.mutex);
  if (progress.finished) {
    if (state.drawn) std::cerr << '\r' << kEraseToEnd << std::flush;
    // The next transfer starts afresh; drawnAt can stay, since it is read only while drawn is
    // true.
    state.drawn = false;
    return;
  }
  if (progress.seconds < kShowAfterSeconds) return;
  if (state.drawn && progress.seconds - state.drawnAt < kRedrawSeconds) return;
  // Erasing after the text removes the tail of a longer line drawn before.
  std::cerr << '\r' << ProgressText(progress) << kEraseToEnd << std::flush;
  state.drawn = true;
  state.drawnAt = progress.seconds;
}

std::string Bytes(double bytes) {
  constexpr const char* kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  std::size_t unit = 0;
  // The second condition stops at the last unit, so larger values stay in TiB: 1023 gives "1023
  // B", 1536 gives "1.5 KiB".
  while (bytes >= 1024 && unit + 1 < std::size(kUnits)) {
    bytes /= 1024;
    ++unit;
  }
  char text[32];
  if (unit == 0) {
    std::snprintf(text, sizeof text, "%.0f B", bytes);
  } else {
    std::snprintf(text, sizeof text, "%.1f %s", bytes, kUnits[unit]);
  }
  return text;
}

}  // namespace

namespace {

void Hook(StateScope scope, QORHttpProgressHook hook) {
  if (scope == StateScope::kThread) return QORHttpClient::SetThreadProgressHook(std::move(hook));
  QORHttpClient::SetProgressHook(std::move(hook));
}

}  // namespace

ProgressLine::ProgressLine(bool wanted, StateScope scope) : m_scope(scope) {
  if (!wanted || isatty(STDERR_FILENO) == 0) return;
  Hook(m_scope,
       [state = std::make_shared<LineState>()](const QORHttpProgress& progress) { Update(*state, progress); });
  m_watching = true;
}

ProgressLine::~ProgressLine() {
  if (m_watching) Hook(m_scope, nullptr);
}

std::string ProgressText(const QORHttpProgress& progress) {
  // A large request body goes first; the answer comes after it.
  const bool sending = progress.bytesSent < progress.bytesToSend;
  const long long done = sending ? progress.bytesSent : progress.bytesReceived;
  const long long total = sending ? progress.bytesToSend : progress.bytesExpected;
  std::string text = Bytes(static_cast<double>(done));
  if (total > 0) text += " of " + Bytes(static_cast<double>(total));
  text += sending ? " sent" : " received";
  // An unknown total is not above 0, which also keeps this division from dividing by zero.
  if (total > 0) text += " (" + std::to_string(done * 100 / total) + "%)";
  const double rate = progress.seconds > 0 ? static_cast<double>(done) / progress.seconds : 0;
  return text + ", " + Bytes(rate) + "/s";
}

}  // namespace hvkweb
