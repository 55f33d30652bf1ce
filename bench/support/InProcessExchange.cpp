#include "InProcessExchange.h"

#include <cstdio>
#include <utility>

#include "GeneratedGraphs.h"
#include "QORFillDictionary.h"
#include "QORHvkWireFormat.h"
#include "QORObjectModel.h"
#include "QOROmxUTF8String.h"
#include "QORToCreateBOA.h"

namespace qorbench {

namespace {

constexpr const char* kClassName = "QORBenchInProcessExchange";
constexpr const char* kModuleWebManager = "QOREHvkWebManager";

thread_local InProcessSession* t_session = nullptr;

QORMetaClass* Meta() {
  static QORMetaClass meta(kClassName, QORIHvkWebManager::MetaObject(), nullptr, "QORHvkBench",
                           sizeof(InProcessExchange));
  return &meta;
}

QORBaseUnknown* NoCreation() { return nullptr; }
QORBaseUnknown* Create() { return new InProcessExchange(); }

IUnknown* Interface(QORBaseUnknown* object, QORBaseUnknown* outer) {
  return ToCreateBOA(object, outer, Meta(), IID_QORIHvkWebManager, &NoCreation);
}

}  // namespace

bool InProcessExchange::Register() {
  static const bool registered = [] {
    QORMetaClass* const interfaceMeta = QORIHvkWebManager::MetaObject();
    if (FAILED(QORFillDictionary::Register(Meta(), interfaceMeta, &Interface, nullptr, 1)) ||
        FAILED(QORFillDictionary::RegisterFunctionCreation(kClassName, &Create))) {
      std::fprintf(stderr, "cannot register the in-process exchange\n");
      return false;
    }
    // Get() makes the first web manager registered: a module loaded before would win.
    if (QORObjectModel::ClassNameForInterface(IID_QORIHvkWebManager) != kClassName) {
      std::fprintf(stderr, "the in-process exchange must be registered before the module is loaded\n");
      return false;
    }
    return true;
  }();
  return registered;
}

QORMetaClass* InProcessExchange::GetMetaClass() const { return Meta(); }

HRESULT InProcessExchange::ExecuteRequest(const QORHvkWebResource& request, QORHvkWebResponse& response) {
  if (t_session == nullptr) return Forward(request, response);
  return t_session->Take(request, response);
}

HRESULT InProcessExchange::Forward(const QORHvkWebResource& request, QORHvkWebResponse& response) {
  if (!m_module && FAILED(QORCreateComponent(kModuleWebManager, m_module))) return E_FAIL;
  return m_module->ExecuteRequest(request, response);
}

InProcessSession::InProcessSession() : m_previous(std::exchange(t_session, this)) {}

InProcessSession::~InProcessSession() { t_session = m_previous; }

void InProcessSession::Answer(const std::string& requestBody, const std::string& answer) {
  m_expectedBody = requestBody;
  m_answer = answer;
  m_sent = false;
  (void)NextRun();
}

bool InProcessSession::NextRun() {
  if (!SentAsExpected()) return false;
  m_sent = false;
  m_sentBody = QORUnicodeString();
  // A new buffer every run, with the spare bytes behind the text that a body downloaded from
  // the wire keeps, so that the module parses it in place as it would that one.
  m_next = QORUnicodeString();
  m_next.Reserve(m_answer.size() + QOROmxUTF8String::kParsePadding);
  m_next.Append(m_answer);
  m_ready = true;
  return true;
}

bool InProcessSession::SentAsExpected() const {
  return !m_sent || (m_sentPathMatched && m_sentBody.View() == m_expectedBody);
}

HRESULT InProcessSession::Take(const QORHvkWebResource& request, QORHvkWebResponse& response) {
  // One answer per run.
  if (!m_ready) return E_FAIL;
  m_ready = false;
  // Reading the record copies its path, body and headers, as any web manager's reading does;
  // that copy is timed.
  QORUnicodeString path;
  QOROmxOHMap headers;
  bool withCSRF = false;
  if (FAILED(request.GetData(path, m_sentBody, headers, withCSRF))) return E_FAIL;
  m_sent = true;
  static const std::string kExpectedPath = qorwire::VersionGraphRequestPath();
  m_sentPathMatched = path.View() == kExpectedPath;
  // Only the path and the body's length are compared here. The body's bytes are compared by
  // NextRun, outside the timing: a memcmp of the body costs about as much as the whole
  // concatenation that the module is measured against.
  if (!m_sentPathMatched || m_sentBody.GetLengthInByte() != m_expectedBody.size()) return E_FAIL;
  return response.Initialize("200", "OK", std::move(m_next));
}

}  // namespace qorbench
