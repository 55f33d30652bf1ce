// The simulator file that a replay answers from (RBK_ODT_REC/simulator.txt), read by the web
// manager's own reader within the answer limit in force: to name the file that answered, to
// say why a replay gave no answer from what the file holds, and to hand over the answer it
// records. The
// explanations name the file, never its values beyond the ids and status it records.
#pragma once

#include <string>
#include <vector>

namespace hvkweb {

// One line for stderr once a replay answered: the file, and that `server` (the --server
// given, or empty) was not used.
std::string ReplayNote(const std::string& server);

// Why the replay gave no usable answer to the version-graph request for `askedIds` (each
// once, in the order sent): the folder or file missing, a line the replay refuses, the ids
// recorded but not asked and asked but not recorded, or the recorded answer.
std::string ExplainVersionsReplay(const std::vector<std::string>& askedIds);

// Why the replay gave no answer to a request with `body`.
std::string ExplainRequestReplay(const std::string& body);

// The ids of the version-graph request that the file records, in their order; false when
// the file cannot be read or records no such request.
bool RecordedIds(std::vector<std::string>& ids);

// The answer body that the file records; empty when it cannot be read or records none.
std::string RecordedAnswer();

}  // namespace hvkweb
