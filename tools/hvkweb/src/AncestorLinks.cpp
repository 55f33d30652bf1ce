#include "AncestorLinks.h"

#include <functional>
#include <unordered_set>

#include "JsonWalk.h"

namespace hvkweb {

namespace {

// The first value of a member, as a DOM lookup would find it; later ones are skipped.
struct FirstString {
  std::string text;
  bool seen = false;

  bool Take(JsonWalk& walk) {
    if (seen || walk.Next() != '"') return walk.Skip();
    std::string scratch;
    std::string_view value;
    if (!walk.String(value, scratch)) return false;
    text.assign(value);
    seen = true;
    return true;
  }
};

struct Ancestor {
  std::string id;
  std::string semantic;
};

// The links gathered so far, each once.
class LinkList {
 public:
  LinkList() : m_seen(16, Hash{&m_links}, Same{&m_links}) {}
  LinkList(const LinkList&) = delete;
  LinkList& operator=(const LinkList&) = delete;

  void Add(const std::string& version, Ancestor&& ancestor) {
    m_links.push_back({std::move(ancestor.id), version, std::move(ancestor.semantic)});
    if (!m_seen.insert(m_links.size() - 1).second) m_links.pop_back();
  }
  std::vector<AncestorLink> Take() { return std::move(m_links); }

 private:
  // By index into the list: a link's texts move with the list, so no view of them lasts.
  struct Hash {
    const std::vector<AncestorLink>* links;
    std::size_t operator()(std::size_t i) const {
      const std::hash<std::string> hash;
      return hash((*links)[i].ancestor) * 31 + hash((*links)[i].version);
    }
  };
  struct Same {
    const std::vector<AncestorLink>* links;
    bool operator()(std::size_t a, std::size_t b) const {
      return (*links)[a].ancestor == (*links)[b].ancestor && (*links)[a].version == (*links)[b].version;
    }
  };

  std::vector<AncestorLink> m_links;
  std::unordered_set<std::size_t, Hash, Same> m_seen;
};

// Consumes a value: `visit()` for each element of an array, for each member of an object;
// a value of another kind is skipped.
template <class Visit>
bool ArrayOf(JsonWalk& walk, Visit visit) {
  if (walk.Next() != '[') return walk.Skip();
  return walk.Elements(visit);
}

template <class Visit>
bool ObjectOf(JsonWalk& walk, Visit visit) {
  if (walk.Next() != '{') return walk.Skip();
  return walk.Members(visit);
}

bool ReadAncestor(JsonWalk& walk, std::vector<Ancestor>& ancestors) {
  FirstString id;
  FirstString semantic;
  const bool read = ObjectOf(walk, [&](std::string_view name) {
    if (name == "id") return id.Take(walk);
    if (name == "semantic") return semantic.Take(walk);
    return walk.Skip();
  });
  if (read && !id.text.empty()) ancestors.push_back({std::move(id.text), std::move(semantic.text)});
  return read;
}

// A version's ancestors may come before its id: they wait for the end of the object.
bool ReadVersion(JsonWalk& walk, LinkList& links) {
  FirstString id;
  std::vector<Ancestor> ancestors;
  bool ancestorsSeen = false;
  const bool read = ObjectOf(walk, [&](std::string_view name) {
    if (name == "id") return id.Take(walk);
    if (name != "ancestors" || ancestorsSeen) return walk.Skip();
    ancestorsSeen = true;
    return ArrayOf(walk, [&] { return ReadAncestor(walk, ancestors); });
  });
  if (!read || id.text.empty()) return read;
  for (Ancestor& ancestor : ancestors) links.Add(id.text, std::move(ancestor));
  return true;
}

bool ReadGraph(JsonWalk& walk, LinkList& links) {
  bool versionsSeen = false;
  return ObjectOf(walk, [&](std::string_view name) {
    if (name != "versions" || versionsSeen) return walk.Skip();
    versionsSeen = true;
    return ArrayOf(walk, [&] { return ReadVersion(walk, links); });
  });
}

}  // namespace

std::vector<AncestorLink> AncestorLinks(std::string_view answer) {
  LinkList links;
  JsonWalk walk(answer);
  bool graphsSeen = false;
  const bool read = walk.Next() == '{' && walk.Members([&](std::string_view name) {
    if (name != "graphs" || graphsSeen) return walk.Skip();
    graphsSeen = true;
    return ArrayOf(walk, [&] { return ReadGraph(walk, links); });
  });
  // A text that is no JSON gives no link, not those before its fault.
  if (!read || !walk.Finished()) return {};
  return links.Take();
}

}  // namespace hvkweb
