#include "TextTable.h"

#include <algorithm>

namespace hvkweb {

namespace {

constexpr std::size_t kGap = 2;

std::vector<std::string> Lines(const std::string& cell) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = cell.find('\n'); end != std::string::npos; end = cell.find('\n', start)) {
    lines.push_back(cell.substr(start, end - start));
    start = end + 1;
  }
  lines.push_back(cell.substr(start));
  return lines;
}

std::string RightTrimmed(std::string line) {
  while (line.ends_with(' ')) line.pop_back();
  return line;
}

}  // namespace

TextTable::TextTable(std::vector<std::string> headers) { m_rows.push_back(std::move(headers)); }

void TextTable::AddRow(std::vector<std::string> cells) {
  cells.resize(m_rows.front().size());
  m_rows.push_back(std::move(cells));
}

std::string TextTable::Render() const {
  std::vector<std::size_t> widths(m_rows.front().size(), 0);
  for (const auto& row : m_rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      for (const std::string& line : Lines(row[c])) widths[c] = std::max(widths[c], line.size());
    }
  }
  std::string text;
  for (const auto& row : m_rows) {
    std::vector<std::vector<std::string>> cells;
    std::size_t height = 1;
    for (const std::string& cell : row) {
      cells.push_back(Lines(cell));
      height = std::max(height, cells.back().size());
    }
    for (std::size_t l = 0; l < height; ++l) {
      std::string line;
      for (std::size_t c = 0; c < cells.size(); ++c) {
        const std::string part = l < cells[c].size() ? cells[c][l] : "";
        line += part + std::string(widths[c] - part.size() + kGap, ' ');
      }
      text += RightTrimmed(std::move(line)) + "\n";
    }
  }
  return text;
}

}  // namespace hvkweb
