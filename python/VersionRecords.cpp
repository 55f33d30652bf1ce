#include "VersionRecords.h"

#include <structmember.h>

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Errors.h"

namespace py = pybind11;

namespace hvkweb {

namespace {

py::str Str(std::string_view text) {
  PyObject* made = PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
  if (made == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(made);
}

py::tuple TupleOf(const TextList& texts) {
  py::tuple values(texts.size());
  // The tuple takes over each text's reference.
  for (std::size_t i = 0; i < texts.size(); ++i)
    PyTuple_SET_ITEM(values.ptr(), static_cast<Py_ssize_t>(i), Str(texts[i]).release().ptr());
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
// Ids asked one graph after another find it without a lookup.
class GraphValues {
 public:
  py::object Versions(const Answer<TextList>& versions) {
    if (!versions.Ok()) return py::none();
    if (versions.value.empty()) return py::tuple();
    return Shared(m_tuples, versions.value[0], [&] { return TupleOf(versions.value); });
  }
  py::object First(const Answer<std::string>& first) {
    if (!first.Ok()) return py::none();
    return Shared(m_firsts, first.value, [&] { return Str(first.value); });
  }

 private:
  // The keys view the report's texts, which outlive this.
  struct Made {
    std::string_view lastKey;
    py::object last;
    std::unordered_map<std::string_view, py::object> all;
  };

  template <class Make>
  static py::object Shared(Made& made, std::string_view key, Make make) {
    if (made.last && key == made.lastKey) return made.last;
    py::object& value = made.all[key];
    if (!value) value = make();
    made.lastKey = key;
    made.last = value;
    return value;
  }

  Made m_tuples;
  Made m_firsts;
};

// Fills a slotted class's instances through its slots' offsets, past the frozen class's
// __setattr__, as object.__setattr__ would.
class RecordMaker {
 public:
  explicit RecordMaker(const py::handle& type) : m_type(reinterpret_cast<PyTypeObject*>(type.ptr())) {
    constexpr const char* kFields[] = {"versions", "first_version_of_graph", "is_first_version", "error"};
    for (std::size_t i = 0; i < m_offsets.size(); ++i) {
      const py::object slot = type.attr("__dict__")[kFields[i]];
      if (!PyObject_TypeCheck(slot.ptr(), &PyMemberDescr_Type))
        throw std::logic_error(std::string("VersionRecord has no slot ") + kFields[i]);
      const PyMemberDef* member = reinterpret_cast<PyMemberDescrObject*>(slot.ptr())->d_member;
      if (member->type != T_OBJECT_EX) throw std::logic_error(std::string("VersionRecord's odd slot ") + kFields[i]);
      m_offsets[i] = member->offset;
    }
  }

  py::object Make(const std::array<py::object, 4>& values) const {
    auto record = py::reinterpret_steal<py::object>(PyBaseObject_Type.tp_new(m_type, m_noArguments.ptr(), nullptr));
    if (!record) throw py::error_already_set();
    for (std::size_t i = 0; i < values.size(); ++i) {
      auto** slot = reinterpret_cast<PyObject**>(reinterpret_cast<char*>(record.ptr()) + m_offsets[i]);
      Py_XSETREF(*slot, Py_NewRef(values[i].ptr()));
    }
    return record;
  }

 private:
  PyTypeObject* m_type;
  std::array<Py_ssize_t, 4> m_offsets{};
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
