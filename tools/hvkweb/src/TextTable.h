// A table for people: columns aligned, a cell may span several lines ("\n" between them).
#pragma once

#include <string>
#include <vector>

namespace hvkweb {

class TextTable {
 public:
  explicit TextTable(std::vector<std::string> headers);
  // A row of cells, one per header; missing cells are empty.
  void AddRow(std::vector<std::string> cells);
  // The header line, then every row; two blanks between columns, no blanks at line ends.
  std::string Render() const;

 private:
  std::vector<std::vector<std::string>> m_rows;
};

}  // namespace hvkweb
