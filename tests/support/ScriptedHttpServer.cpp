#include "ScriptedHttpServer.h"

#include "LoopbackListener.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <charconv>

namespace {

// How long the server waits for a client's bytes before it gives the connection up.
constexpr int kReadTimeoutMs = 5000;
// How often the accepting loop looks whether it must stop.
constexpr int kStopCheckMs = 50;

bool Readable(int fd, int timeoutMs) {
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, timeoutMs) == 1;
}

// The length a request head announces; 0 without one.
std::size_t AnnouncedLength(const std::string& head) {
  const std::string name = "\r\ncontent-length:";
  std::string lower = head;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto at = lower.find(name);
  if (at == std::string::npos) return 0;
  std::size_t start = at + name.size();
  while (start < head.size() && head[start] == ' ') ++start;
  std::size_t length = 0;
  std::from_chars(head.data() + start, head.data() + head.size(), length);
  return length;
}

// Adds what the client sends next to `pending`; false when it closed, went quiet or the
// server must stop.
bool ReadMore(int fd, std::string& pending, const std::atomic<bool>& stop) {
  for (int waited = 0; waited < kReadTimeoutMs && !stop; waited += kStopCheckMs) {
    if (!Readable(fd, kStopCheckMs)) continue;
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return false;
    pending.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
  return false;
}

// Reads one request whole into `head` (without its body).
bool ReadRequest(int fd, std::string& pending, std::string& head, const std::atomic<bool>& stop) {
  std::size_t end = std::string::npos;
  while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
    if (!ReadMore(fd, pending, stop)) return false;
  }
  head = pending.substr(0, end);
  const std::size_t whole = end + 4 + AnnouncedLength(head + "\r\n");
  while (pending.size() < whole) {
    if (!ReadMore(fd, pending, stop)) return false;
  }
  pending.erase(0, whole);
  return true;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t put = send(fd, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
    if (put <= 0) return false;
    written += static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

std::string HttpAnswer(const std::string& status, const std::string& headerLines, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\n" + headerLines + "Content-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

ScriptedHttpServer::ScriptedHttpServer(std::vector<std::string> answers)
    : m_listener(ListenOnLoopback(8, m_port)), m_answers(std::move(answers)) {
  m_thread = std::thread([this] { Serve(); });
}

ScriptedHttpServer::~ScriptedHttpServer() {
  m_stop = true;
  m_thread.join();
  close(m_listener);
}

std::string ScriptedHttpServer::Origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }

std::vector<std::string> ScriptedHttpServer::Requests() const {
  std::lock_guard lock(m_mutex);
  return m_requests;
}

std::string ScriptedHttpServer::NextAnswer() {
  std::lock_guard lock(m_mutex);
  if (m_next >= m_answers.size()) return HttpAnswer("500 Script Ended", "", "");
  return m_answers[m_next++];
}

void ScriptedHttpServer::Serve() {
  // One connection at a time is all a client of one thread opens.
  while (!m_stop) {
    if (!Readable(m_listener, kStopCheckMs)) continue;
    const int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++m_accepted;
    ServeConnection(fd);
    close(fd);
  }
}

void ScriptedHttpServer::ServeConnection(int fd) {
  std::string pending;
  std::string head;
  while (!m_stop && ReadRequest(fd, pending, head, m_stop)) {
    {
      std::lock_guard lock(m_mutex);
      m_requests.push_back(head);
    }
    const std::string answer = NextAnswer();
    if (answer == kCloseInstead || !WriteAll(fd, answer)) return;
  }
}
