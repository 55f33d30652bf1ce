#include "VersionRecords.h"

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Errors.h"

namespace py = pybind11;

namespace hvkweb {

namespace {

py::str Str(std::string_view text) {
  return py::reinterpret_steal<py::str>(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
}

py::tuple TupleOf(const TextList& texts) {
  py::tuple values(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    PyObject* text = PyUnicode_FromStringAndSize(texts[i].data(), static_cast<Py_ssize_t>(texts[i].size()));
    if (text == nullptr) throw py::error_already_set();
    PyTuple_SET_ITEM(values.ptr(), static_cast<Py_ssize_t>(i), text);
  }
  return values;
}

py::object IdError(const IdAnswers& answers) {
  const auto failed = FailedQueriesOf(answers);
  if (failed.empty()) return py::none();
  py::dict error;
  for (const auto& [query, hr] : failed) error[py::str(query)] = py::str(HexCode(hr));
  return error;
}

// The Python values of one graph, by its first listed version: an id belongs to one graph.
class GraphValues {
 public:
  py::object Versions(const Answer<TextList>& versions) {
    if (!versions.Ok()) return py::none();
    if (versions.value.empty()) return py::tuple();
    py::object& made = m_tuples[versions.value[0]];
    if (!made) made = TupleOf(versions.value);
    return made;
  }
  py::object First(const Answer<std::string>& first) {
    if (!first.Ok()) return py::none();
    py::object& made = m_firsts[first.value];
    if (!made) made = Str(first.value);
    return made;
  }

 private:
  // The keys view the report's texts, which outlive this.
  std::unordered_map<std::string_view, py::object> m_tuples;
  std::unordered_map<std::string_view, py::object> m_firsts;
};

class RecordMaker {
 public:
  explicit RecordMaker(const py::handle& type)
      : m_type(reinterpret_cast<PyTypeObject*>(type.ptr())),
        m_fields{py::str("versions"), py::str("first_version_of_graph"), py::str("is_first_version"),
                 py::str("error")} {}

  py::object Make(const std::array<py::object, 4>& values) const {
    // object.__new__, then each field set past the frozen class's __setattr__.
    auto record = py::reinterpret_steal<py::object>(PyBaseObject_Type.tp_new(m_type, m_noArguments.ptr(), nullptr));
    if (!record) throw py::error_already_set();
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (PyObject_GenericSetAttr(record.ptr(), m_fields[i].ptr(), values[i].ptr()) != 0)
        throw py::error_already_set();
    }
    return record;
  }

 private:
  PyTypeObject* m_type;
  std::array<py::str, 4> m_fields;
  py::tuple m_noArguments;
};

py::object IsFirst(const Answer<bool>& answer) {
  if (!answer.Ok()) return py::none();
  return py::bool_(answer.value);
}

}  // namespace

py::dict RecordsOf(const VersionReport& report, const py::handle& recordType) {
  const RecordMaker maker(recordType);
  GraphValues graphs;
  py::dict records;
  for (const IdAnswers& one : report.ids) {
    const py::object record =
        maker.Make({graphs.Versions(one.versions), graphs.First(one.firstVersionOfGraph), IsFirst(one.isFirstVersion),
                    IdError(one)});
    if (PyDict_SetItem(records.ptr(), Str(one.id).ptr(), record.ptr()) != 0) throw py::error_already_set();
  }
  return records;
}

}  // namespace hvkweb
