/*
 * Lays out rows as aligned columns. A row keeps its text in one string with a list of byte ranges,
 * each tagged with its cell; Fit turns the ranges into column widths and Write pads to them. Every
 * line outside the last column must be fitted before it is written, since the padding is an
 * unsigned difference.
 */
#include "TextTable.h"

#include <algorithm>
#include <string_view>

namespace hvkweb {

namespace {

constexpr std::size_t kGap = 2;

}  // namespace

void TableRow::Clear() {
  m_text.clear();
  m_lines.clear();
}

void TableRow::EndLine(std::size_t cell) {
  // The ranges touch each other: after "ab" and "cde" they are 0 to 2 and 2 to 5.
  const std::size_t begin = m_lines.empty() ? 0 : m_lines.back().end;
  m_lines.push_back({cell, begin, m_text.size()});
}

TextTable::TextTable(std::vector<std::string> headers)
    : m_widths(headers.size(), 0), m_first(headers.size()), m_count(headers.size()) {
  for (std::size_t c = 0; c < headers.size(); ++c) {
    m_header.Text() += headers[c];
    m_header.EndLine(c);
  }
  Fit(m_header);
}

void TextTable::Fit(const TableRow& row) {
  for (const TableRow::Line& line : row.m_lines) {
    if (line.cell < m_widths.size()) m_widths[line.cell] = std::max(m_widths[line.cell], line.end - line.begin);
  }
}

void TextTable::WriteHeader(TextWriter& out) { Write(m_header, out); }

void TextTable::Write(const TableRow& row, TextWriter& out) {
  std::fill(m_count.begin(), m_count.end(), 0);
  // A row without lines still gives one empty line.
  std::size_t height = 1;
  for (std::size_t i = 0; i < row.m_lines.size(); ++i) {
    const std::size_t cell = row.m_lines[i].cell;
    if (cell >= m_count.size()) continue;
    // Only the start is kept, so the lines of a cell must stand together in m_lines.
    if (m_count[cell] == 0) m_first[cell] = i;
    height = std::max(height, ++m_count[cell]);
  }
  const std::string_view text = row.m_text;
  for (std::size_t l = 0; l < height; ++l) {
    // Written in place; the blanks that end the line are taken back.
    std::string& buffer = out.Buffer();
    // Taken anew for each line, because the newline written below may drain the buffer and empty
    // it.
    const std::size_t start = buffer.size();
    for (std::size_t c = 0; c < m_widths.size(); ++c) {
      std::size_t size = 0;
      if (l < m_count[c]) {
        const TableRow::Line& line = row.m_lines[m_first[c] + l];
        size = line.end - line.begin;
        buffer.append(text.substr(line.begin, size));
      }
      // The last column's blanks would only be taken back.
      if (c + 1 < m_widths.size()) buffer.append(m_widths[c] - size + kGap, ' ');
    }
    std::size_t end = buffer.size();
    while (end > start && buffer[end - 1] == ' ') --end;
    buffer.resize(end);
    out << '\n';
  }
}

}  // namespace hvkweb
