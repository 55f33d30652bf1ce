#include "QORHvkSimulatorReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string_view>

#include "QOROmxUTF8String.h"

namespace qorwire {

namespace {

// The keys of a simulator file, in the order they are looked for on each line.
constexpr const auto& kReplayKeys = kSimulatorKeys;
// All keys begin alike, so one walk over a line finds them all: answer lines are long.
constexpr std::string_view kKeyStart = "Json";
static_assert(std::all_of(std::begin(kReplayKeys), std::end(kReplayKeys),
                          [](std::string_view key) { return key.starts_with(kKeyStart); }));
constexpr std::size_t kNotFound = std::string_view::npos;
constexpr std::size_t kKeyCount = std::size(kReplayKeys);

// Where each key of kReplayKeys first stands in `line`, or kNotFound.
std::array<std::size_t, kKeyCount> FindKeys(std::string_view line) {
  std::array<std::size_t, kKeyCount> found;
  found.fill(kNotFound);
  std::size_t left = found.size();
  for (std::size_t at = line.find(kKeyStart); at != kNotFound && left > 0;
       at = line.find(kKeyStart, at + 1)) {
    for (std::size_t k = 0; k < found.size(); ++k) {
      if (found[k] != kNotFound || line.compare(at, kReplayKeys[k].size(), kReplayKeys[k]) != 0) continue;
      found[k] = at;
      --left;
    }
  }
  return found;
}

// What a line gives one key: the text of the line without the key name, then without its
// first "=", then without the string class's blanks at both ends; as up to three pieces of
// the file's text, since an answer line holds a whole body that is best not copied.
struct LineValue {
  std::array<std::string_view, 3> pieces{};
  bool set = false;

  std::size_t Size() const { return pieces[0].size() + pieces[1].size() + pieces[2].size(); }
  // Makes `out` hold the joined pieces; they may lie inside `out` itself.
  void JoinInto(QORUnicodeString& out) const {
    out.Assign(pieces[0]);
    out.Append(pieces[1]);
    out.Append(pieces[2]);
  }
};

std::array<std::string_view, 3> WithoutKeyAndEquals(std::string_view line, std::size_t at,
                                                   std::size_t keyLength) {
  const std::string_view before = line.substr(0, at);
  const std::string_view after = line.substr(at + keyLength);
  if (const std::size_t equals = before.find('='); equals != kNotFound) {
    return {before.substr(0, equals), before.substr(equals + 1), after};
  }
  if (const std::size_t equals = after.find('='); equals != kNotFound) {
    return {before, after.substr(0, equals), after.substr(equals + 1)};
  }
  return {before, after, {}};
}

LineValue ValueOfKeyAt(std::string_view line, std::size_t at, std::size_t keyLength) {
  LineValue value{WithoutKeyAndEquals(line, at, keyLength), true};
  constexpr std::string_view blanks = QORUnicodeString::kBlanks;
  for (std::string_view& piece : value.pieces) {
    piece.remove_prefix(std::min(piece.find_first_not_of(blanks), piece.size()));
    if (!piece.empty()) break;
  }
  for (auto piece = value.pieces.rbegin(); piece != value.pieces.rend(); ++piece) {
    const std::size_t last = piece->find_last_not_of(blanks);
    *piece = piece->substr(0, last == kNotFound ? 0 : last + 1);
    if (!piece->empty()) break;
  }
  return value;
}

// The values that the lines of `text` give each key of kReplayKeys, a later line winning;
// kKeyLeftEmpty at the first line that leaves a key empty.
SimulatorRead ReadSimulatorLines(std::string_view text, std::array<LineValue, kKeyCount>& values) {
  std::size_t number = 1;
  for (std::size_t start = 0; start < text.size(); ++number) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::array<std::size_t, kKeyCount> found = FindKeys(line);
    for (std::size_t k = 0; k < values.size(); ++k) {
      if (found[k] == kNotFound) continue;
      values[k] = ValueOfKeyAt(line, found[k], kReplayKeys[k].size());
      if (values[k].Size() == 0) return {SimulatorReadStatus::kKeyLeftEmpty, 0, number, k};
    }
    start = end + 1;
  }
  return {};
}

// An open file, closed on every path.
class OpenFile {
 public:
  explicit OpenFile(int fd) : m_fd(fd) {}
  ~OpenFile() {
    // Only read: nothing is lost when the close fails.
    if (m_fd >= 0) (void)::close(m_fd);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int Fd() const { return m_fd; }

 private:
  int m_fd;
};

// Reads from `fd` into the bytes of `content` after its text and before its spare bytes,
// growing it when there is no room; the count read, 0 at the end, negative on an error.
ssize_t ReadMore(int fd, QORUnicodeString& content) {
  constexpr std::size_t kSpare = QOROmxUTF8String::kParsePadding;
  const std::size_t before = content.GetLengthInByte();
  if (content.Capacity() < before + 1 + kSpare) content.Reserve(2 * (before + 1 + kSpare));
  const std::size_t room = content.Capacity() - kSpare - before;
  ssize_t got = 0;
  char* at = content.Extend(room);
  do {
    got = ::read(fd, at, room);
  } while (got < 0 && errno == EINTR);
  content.Truncate(before + (got > 0 ? static_cast<std::size_t>(got) : 0));
  return got;
}

SimulatorRead Failed(SimulatorReadStatus status, int error = 0) { return {status, error, 0, 0}; }

// The whole simulator file, with spare bytes behind it so that a JSON body taken from it can
// be parsed where it lies; refused when it is no regular file of at most `limit` bytes or
// cannot be read.
SimulatorRead ReadWholeFile(const char* path, std::uint64_t limit, QORUnicodeString& content) {
  const OpenFile file(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.Fd() < 0) return Failed(SimulatorReadStatus::kNotOpened, errno);
  struct stat info {};
  if (::fstat(file.Fd(), &info) != 0) return Failed(SimulatorReadStatus::kNotRead, errno);
  if (!S_ISREG(info.st_mode)) return Failed(SimulatorReadStatus::kNotRegular);
  if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > limit)
    return Failed(SimulatorReadStatus::kTooLarge);
  // Room for one byte more than the file holds: the read that finds the end needs no more.
  content.Reserve(static_cast<std::size_t>(info.st_size) + 1 + QOROmxUTF8String::kParsePadding);
  for (;;) {
    const ssize_t got = ReadMore(file.Fd(), content);
    // The kernel's own files tell the size 0, then give what they like or refuse the read.
    if (info.st_size == 0 && got != 0) return Failed(SimulatorReadStatus::kNotRegular);
    if (got < 0) return Failed(SimulatorReadStatus::kNotRead, errno);
    // A file that grows while it is read is read to its end, within the limit.
    if (content.GetLengthInByte() > limit) return Failed(SimulatorReadStatus::kTooLarge);
    if (got == 0) return {};
  }
}

}  // namespace

// The largest value is joined in place in the file's text, which it then takes over; the
// others are copied.
SimulatorRead ReadSimulatorFile(const char* path, std::uint64_t limit, SimulatorValues& out) {
  QORUnicodeString content;
  if (const SimulatorRead read = ReadWholeFile(path, limit, content); read.status != SimulatorReadStatus::kRead)
    return read;
  std::array<LineValue, kKeyCount> values;
  if (const SimulatorRead read = ReadSimulatorLines(content.View(), values);
      read.status != SimulatorReadStatus::kRead)
    return read;
  const auto largest = static_cast<std::size_t>(
      std::max_element(values.begin(), values.end(),
                       [](const LineValue& a, const LineValue& b) { return a.Size() < b.Size(); }) -
      values.begin());
  for (std::size_t k = 0; k < values.size(); ++k) {
    out.set[k] = values[k].set;
    if (k == largest || !values[k].set) continue;
    values[k].JoinInto(out.values[k]);
  }
  if (!values[largest].set) return {};
  values[largest].JoinInto(content);
  out.values[largest] = std::move(content);
  return {};
}

}  // namespace qorwire
