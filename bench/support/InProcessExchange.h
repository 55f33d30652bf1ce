// The version-graph exchange answered inside the benchmark's own process: no file, no socket.
//
// InProcessExchange is a web manager entered in the object model's dictionary before the
// module is loaded, so that QORIHvkWebManager::Get() makes it in place of the module's own.
// While an InProcessSession lives on a thread, the exchange of that thread checks each request
// against the session and hands back the session's answer as a body read from the wire; with no
// session it forwards every request to the module's own web manager, so that replayed and live
// benchmarks in the same program take their usual road. A session answers on the thread that
// made it; a session made while another lives hides it until it goes.
#pragma once

#include <string>

#include "QORIHvkWebManager.h"
#include "QOROmxSR.h"

namespace qorbench {

class InProcessExchange final : public QORIHvkWebManager {
 public:
  // Enters the class as the first web manager of the dictionary. Call it before the module is
  // loaded; false (with the reason on stderr) when another web manager would be made instead.
  static bool Register();

  QORMetaClass* GetMetaClass() const override;
  HRESULT ExecuteRequest(const QORHvkWebResource& request, QORHvkWebResponse& response) override;
  HRESULT ReservedOperation1() override { return E_NOTIMPL; }
  HRESULT ReservedOperation2() override { return E_NOTIMPL; }
  HRESULT ReservedOperation3() override { return E_NOTIMPL; }

 private:
  HRESULT Forward(const QORHvkWebResource& request, QORHvkWebResponse& response);

  // The module's own web manager, made on the first request forwarded.
  QOROmxSR<QORIHvkWebManager> m_module;
};

// The one version-graph request that the calling thread's exchange answers while this object
// lives, and its answer, one fresh copy per run.
class InProcessSession {
 public:
  InProcessSession();
  ~InProcessSession();
  InProcessSession(const InProcessSession&) = delete;
  InProcessSession& operator=(const InProcessSession&) = delete;

  // From now on the request must carry the version-graph path and `requestBody`, and it gets
  // status 200, "OK" and `answer`. Prepares the answer of the next request.
  void Answer(const std::string& requestBody, const std::string& answer);
  // Outside the timing, before each run: checks the request of the run before, if one was made,
  // and prepares a fresh answer. False when that request was not the expected one.
  [[nodiscard]] bool NextRun();
  // False when the last request made was not the expected one.
  [[nodiscard]] bool SentAsExpected() const;

 private:
  friend class InProcessExchange;
  HRESULT Take(const QORHvkWebResource& request, QORHvkWebResponse& response);

  InProcessSession* m_previous;
  std::string m_expectedBody;
  std::string m_answer;
  // What the next request gets, handed over once.
  QORUnicodeString m_next;
  bool m_ready = false;
  // The last request, whose body is compared outside the timing.
  QORUnicodeString m_sentBody;
  bool m_sentPathMatched = false;
  bool m_sent = false;
};

}  // namespace qorbench
