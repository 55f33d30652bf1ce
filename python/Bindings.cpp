// The Python face of hvkweb: Client, its records and its errors.
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <thread>

#include "BatchedPopulation.h"
#include "ClientCore.h"
#include "Errors.h"
#include "Profiles.h"
#include "ServerUrl.h"
#include "VersionRecords.h"

namespace py = pybind11;

namespace hvkweb {

namespace {

// Classes that read best written in Python: the frozen record and the errors.
constexpr const char* kPythonPart = R"(
import dataclasses as _dataclasses

@_dataclasses.dataclass(frozen=True, slots=True)
class VersionRecord:
    """The answers about one id: its graph's versions, the graph's first version, whether it
    is a first version, and error: None, or a dict from each failed query to its code."""
    versions: tuple
    first_version_of_graph: object
    is_first_version: object
    error: object

class Error(Exception):
    """A failure of hvkweb: code (a result code such as "0x80004005"), message, and for an
    exchange status (the HTTP status, or None), server_message and cause."""
    def __init__(self, message, code=None, status=None, server_message=None, cause=None):
        super().__init__(message)
        self.message = message
        self.code = code
        self.status = status
        self.server_message = server_message
        self.cause = cause

class UsageError(Error):
    """The client was given or used wrongly (a bad server address, another thread)."""

class ExchangeError(Error):
    """The server could not be reached or gave no usable answer."""

class ReplayError(Error):
    """The recording did not answer the question."""
)";

py::object ModuleAttr(const char* name) { return py::module_::import("hvkweb").attr(name); }

[[noreturn]] void Raise(const Failure& failure) {
  const char* kind = "Error";
  if (failure.kind == FailureKind::kUsage) kind = "UsageError";
  if (failure.kind == FailureKind::kExchange) kind = "ExchangeError";
  if (failure.kind == FailureKind::kReplay) kind = "ReplayError";
  py::object status = failure.status ? py::object(py::int_(*failure.status)) : py::object(py::none());
  py::object cause = failure.cause.empty() ? py::object(py::none()) : py::object(py::str(failure.cause));
  py::object said = failure.serverMessage.empty() ? py::object(py::none()) : py::object(py::str(failure.serverMessage));
  py::object error = ModuleAttr(kind)(failure.message, failure.code, status, said, cause);
  PyErr_SetObject(error.get_type().ptr(), error.ptr());
  throw py::error_already_set();
}

template <class T>
py::object AnswerValue(const Answer<T>& answer) {
  if (!answer.Ok()) return py::none();
  if constexpr (std::is_same_v<T, TextList>) {
    py::tuple values(answer.value.size());
    for (std::size_t i = 0; i < answer.value.size(); ++i) values[i] = py::str(std::string(answer.value[i]));
    return values;
  } else {
    return py::cast(answer.value);
  }
}

class Client {
 public:
  explicit Client(CoreSettings settings) : m_settings(std::move(settings)), m_owner(std::this_thread::get_id()) {}

  static Client Live(const py::object& server, const py::object& securityContext, const py::object& cacert,
                     const py::object& cookieFile, const py::object& proxy, double timeout,
                     const py::object& maxAnswer, const py::object& batch, const py::object& profile) {
    CoreSettings settings;
    ConnectionOptions& connection = settings.connection;
    connection.server = Text(server, "server");
    connection.securityContext = Text(securityContext, "security_context");
    connection.caBundle = Text(cacert, "cacert");
    connection.cookieFile = Text(cookieFile, "cookie_file");
    connection.proxy = Text(proxy, "proxy");
    if (!(timeout > 0)) throw py::value_error("timeout: a number of seconds above 0");
    connection.timeoutSeconds = timeout;
    connection.maxAnswerBytes = Positive(maxAnswer, "max_answer", connection.maxAnswerBytes);
    settings.batch = Positive(batch, "batch", 0);
    if (!profile.is_none()) FillFromProfile(Text(profile, "profile"), settings);
    if (settings.batch == 0) settings.batch = kDefaultIdsPerRequest;
    if (connection.server.empty()) throw py::value_error("server: an http:// or https:// URL is needed");
    ServerUrl url;
    if (std::string error; !ParseServerUrl(connection.server, url, error))
      Raise({FailureKind::kUsage, HexCode(E_INVALIDARG), "server: " + error, {}, {}, {}});
    return Client(std::move(settings));
  }

  static Client Replay(const std::string& folder) {
    if (folder.empty()) throw py::value_error("folder: the folder of a recording is needed");
    CoreSettings settings;
    settings.connection.replayFolder = folder;
    return Client(std::move(settings));
  }

  py::dict Versions(const py::object& ids) {
    CheckThread();
    // A str is an iterable of its characters, never meant as ids.
    if (py::isinstance<py::str>(ids) || !py::isinstance<py::iterable>(ids))
      throw py::type_error("ids: an iterable of str (a list, a generator), not a str");
    std::vector<std::string> asked;
    asked.reserve(static_cast<std::size_t>(std::max<Py_ssize_t>(0, PyObject_LengthHint(ids.ptr(), 0))));
    for (const py::handle item : py::reinterpret_borrow<py::iterable>(ids)) {
      if (!PyUnicode_Check(item.ptr())) throw py::type_error("ids: every id must be a str");
      Py_ssize_t size = 0;
      const char* text = PyUnicode_AsUTF8AndSize(item.ptr(), &size);
      if (text == nullptr) throw py::error_already_set();
      const std::string_view id(text, static_cast<std::size_t>(size));
      if (std::string why = CheckPhysicalId(id); !why.empty()) throw py::value_error("ids: " + why);
      asked.emplace_back(id);
    }
    const VersionReport report = Ask(asked);
    m_firstVersions = AnswerValue(report.allFirstVersions);
    m_firstVersionsCode = report.allFirstVersions.hr;
    return RecordsOf(report, ModuleAttr("VersionRecord"));
  }

  py::object AllFirstVersions() {
    CheckThread();
    if (m_firstVersions.is_none() && m_firstVersionsCode == S_OK)
      Raise({FailureKind::kUsage, HexCode(E_FAIL), "all_first_versions: ask versions() first", {}, {}, {}});
    if (m_firstVersions.is_none())
      Raise({FailureKind::kOther, HexCode(m_firstVersionsCode), "GetAllFirstVersions failed", {}, {}, {}});
    return m_firstVersions;
  }

 private:

  static std::string Text(const py::object& value, const char* name) {
    if (value.is_none()) return {};
    if (!py::isinstance<py::str>(value)) throw py::type_error(std::string(name) + ": a str");
    return value.cast<std::string>();
  }

  // The profile fills what the arguments left unsaid, as on the command line.
  static void FillFromProfile(const std::string& name, CoreSettings& settings) {
    Profile profile;
    std::string error;
    std::string warning;
    if (!ReadProfile(ConfigFilePath(), name, profile, error, warning))
      Raise({FailureKind::kUsage, HexCode(E_FAIL), "profile: " + error, {}, {}, {}});
    if (!warning.empty()) (void)PyErr_WarnEx(PyExc_UserWarning, warning.c_str(), 1);
    ConnectionOptions& connection = settings.connection;
    for (auto [mine, theirs] : {std::pair{&connection.server, &profile.server},
                                std::pair{&connection.securityContext, &profile.securityContext},
                                std::pair{&connection.caBundle, &profile.caBundle},
                                std::pair{&connection.cookieFile, &profile.cookieFile},
                                std::pair{&connection.proxy, &profile.proxy}})
      if (mine->empty()) *mine = *theirs;
    if (settings.batch == 0) settings.batch = profile.batch;
    connection.profile = name;
  }

  static std::size_t Positive(const py::object& value, const char* name, std::size_t otherwise) {
    if (value.is_none()) return otherwise;
    if (!py::isinstance<py::int_>(value) || py::isinstance<py::bool_>(value))
      throw py::type_error(std::string(name) + ": an int");
    const long long number = value.cast<long long>();
    if (number < 1) throw py::value_error(std::string(name) + ": a whole number of at least 1");
    return static_cast<std::size_t>(number);
  }

  void CheckThread() const {
    if (std::this_thread::get_id() == m_owner) return;
    Raise({FailureKind::kUsage, HexCode(E_FAIL),
           "this Client belongs to the thread that made it: make one Client in each thread", {}, {}, {}});
  }

  VersionReport Ask(const std::vector<std::string>& ids) const {
    VersionReport report;
    Failure failure;
    bool ok = false;
    {
      const py::gil_scoped_release released;
      ok = AskVersions(m_settings, ids, report, failure);
    }
    if (!ok) Raise(failure);
    return report;
  }

  CoreSettings m_settings;
  std::thread::id m_owner;
  // What the service of the last question stored: it knows only the graphs it fetched.
  py::object m_firstVersions = py::none();
  HRESULT m_firstVersionsCode = S_OK;
};

}  // namespace

}  // namespace hvkweb

PYBIND11_MODULE(hvkweb, module) {
  using hvkweb::Client;
  module.doc() = "Version questions to a PLM server, answered by the same code as the hvkweb command.";
  module.attr("__version__") = HVKWEB_VERSION;
  py::exec(hvkweb::kPythonPart, module.attr("__dict__"));
  py::class_<Client>(module, "Client",
                     "A client of one PLM server (or of a recording). It belongs to the thread that made it.")
      .def(py::init(&Client::Live), py::arg("server"), py::arg("security_context") = py::none(), py::kw_only(),
           py::arg("cacert") = py::none(), py::arg("cookie_file") = py::none(), py::arg("proxy") = py::none(),
           py::arg("timeout") = 30.0, py::arg("max_answer") = py::none(), py::arg("batch") = py::none(),
           py::arg("profile") = py::none(),
           "Talks to `server` (http:// or https:// URL) with `security_context`; `profile` names a server of "
           "hvkweb's configuration file that fills what the arguments leave None.")
      .def_static("replay", &Client::Replay, py::arg("folder"),
                  "A client answered by the recording in `folder`, without a server.")
      .def("versions", &Client::Versions, py::arg("ids"),
           "Asks once about every id of the iterable of str; answers a dict from id to VersionRecord, "
           "in the order asked.")
      .def("all_first_versions", &Client::AllFirstVersions,
           "Every version without an ancestor in the graphs that the last versions() fetched, as a tuple of str.")
      .def("__enter__", [](py::object self) { return self; }, "The client itself.")
      .def("__exit__", [](py::object, py::args) { return false; },
           "Nothing to close: each question opens and closes its own session.");
}
