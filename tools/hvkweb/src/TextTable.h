// A table for people: columns aligned, a cell may span several lines.
//
// A table is written a row at a time, so that a large one is never whole in memory: each
// row is first fitted (the columns take the width of its widest lines), and once every row
// is, the header and the rows are written.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "TextWriter.h"

namespace hvkweb {

// The lines of one row's cells, refilled for each row so that rows cost no allocation.
class TableRow {
 public:
  // Empties the row and keeps its memory.
  void Clear();
  // The text that the next line is appended to.
  std::string& Text() { return m_text; }
  // What was appended since the last line is the next line of the cell `cell`. The
  // cells' lines come in the order of the columns; a cell without lines is empty.
  void EndLine(std::size_t cell);

 private:
  friend class TextTable;
  struct Line {
    std::size_t cell;
    std::size_t begin;
    std::size_t end;
  };
  std::string m_text;
  std::vector<Line> m_lines;
};

class TextTable {
 public:
  explicit TextTable(std::vector<std::string> headers);
  // Widens the columns to the lines of `row`. The last column is never padded: its cells
  // need no fitting.
  void Fit(const TableRow& row);
  // The header line.
  void WriteHeader(TextWriter& out);
  // The lines of `row`: two blanks between columns, no blanks at line ends.
  void Write(const TableRow& row, TextWriter& out);

 private:
  TableRow m_header;
  std::vector<std::size_t> m_widths;
  // For the row being written: where each cell's lines begin among its lines, and how many.
  std::vector<std::size_t> m_first;
  std::vector<std::size_t> m_count;
};

}  // namespace hvkweb
