// The text pieces of hvkweb's outputs: the buffered writer, the aligned table and the list
// of texts in one buffer.
#include <gtest/gtest.h>

#include <sstream>

#include "TextList.h"
#include "TextTable.h"
#include "TextWriter.h"

namespace {

using hvkweb::TableRow;
using hvkweb::TextList;
using hvkweb::TextTable;
using hvkweb::TextWriter;

// A row's cells, each its lines.
using Cells = std::vector<std::vector<std::string>>;

void Fill(const Cells& cells, TableRow& row) {
  row.Clear();
  for (std::size_t c = 0; c < cells.size(); ++c) {
    for (const std::string& line : cells[c]) {
      row.Text() += line;
      row.EndLine(c);
    }
  }
}

std::string Table(const std::vector<std::string>& headers, const std::vector<Cells>& rows) {
  TextTable table(headers);
  TableRow row;
  for (const Cells& cells : rows) {
    Fill(cells, row);
    table.Fit(row);
  }
  TextWriter out;
  table.WriteHeader(out);
  for (const Cells& cells : rows) {
    Fill(cells, row);
    table.Write(row, out);
  }
  return out.Text();
}

TEST(TextTable, AlignsColumnsAndEndsLinesWithoutBlanks) {
  struct Case {
    const char* name;
    std::vector<std::string> headers;
    std::vector<Cells> rows;
    std::string text;
  };
  const Case cases[] = {
      {"a cell of several lines", {"A", "BB"}, {{{"x"}, {"1", "22"}}}, "A  BB\nx  1\n   22\n"},
      {"the widest line sets the width", {"A", "B"}, {{{"x"}, {"1"}}, {{"wide"}, {"2"}}},
       "A     B\nx     1\nwide  2\n"},
      {"a line of a tall cell widens it", {"A", "B"}, {{{"x", "longer"}, {"1"}}}, "A       B\nx       1\nlonger\n"},
      {"an empty middle cell keeps its place", {"A", "B", "C"}, {{{"x"}, {}, {"z"}}}, "A  B  C\nx     z\n"},
      {"an empty last cell leaves no blanks", {"A", "B"}, {{{"x"}, {}}}, "A  B\nx\n"},
      {"blanks that end a cell's text go too", {"A", "B"}, {{{"x"}, {"v  "}}}, "A  B\nx  v\n"},
      {"blanks end no line, whichever cell holds them", {"A", "B"}, {{{"x "}, {""}}}, "A   B\nx\n"},
      {"no rows", {"ID", "NAME"}, {}, "ID  NAME\n"},
      {"the last column's width pads nothing", {"A", "B"}, {{{"x"}, {"a very long cell"}}, {{"y"}, {"b"}}},
       "A  B\nx  a very long cell\ny  b\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Table(c.headers, c.rows), c.text);
  }
}

TEST(TextTable, ARowRefilledForgetsTheLinesBefore) {
  TextTable table({"A", "B"});
  TableRow row;
  Fill({{"long cell"}, {"1", "2", "3"}}, row);
  Fill({{"x"}, {"1"}}, row);
  table.Fit(row);
  TextWriter out;
  table.Write(row, out);
  EXPECT_EQ(out.Text(), "x  1\n");
}

// Pieces of every size, written past the buffer several times, some made in place.
TEST(TextWriter, StreamsTheSameTextThatItWouldKeep) {
  std::ostringstream stream;
  TextWriter kept;
  {
    TextWriter streamed(stream);
    for (int i = 0; i < 20000; ++i) {
      const std::string piece(static_cast<std::size_t>(i % 37), static_cast<char>('a' + i % 26));
      for (TextWriter* out : {&kept, &streamed}) {
        *out << piece << ';';
        if (i % 5 == 0) out->Buffer() += std::to_string(i);
      }
    }
    EXPECT_TRUE(streamed.Flush());
    EXPECT_EQ(stream.str(), kept.Text());
    streamed << "after the flush";
  }
  EXPECT_GT(kept.Text().size(), std::size_t{1} << 18);
  EXPECT_EQ(stream.str(), kept.Text() + "after the flush") << "the rest goes out when the writer ends";
}

TEST(TextWriter, TellsAFailedStream) {
  std::ostringstream stream;
  stream.setstate(std::ios::badbit);
  TextWriter out(stream);
  out << "lost";
  EXPECT_FALSE(out.Flush());
}

TEST(TextList, KeepsEachTextApartInItsOrder) {
  const std::vector<std::string> texts = {"p1", "", "a longer text", "p1", std::string("nul\0in", 6)};
  const TextList list(texts);
  ASSERT_EQ(list.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(list[i], texts[i]) << i;
  EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()), texts);
  EXPECT_EQ(list, TextList({"p1", "", "a longer text", "p1", std::string_view("nul\0in", 6)}));
  EXPECT_NE(list, TextList({"p1", "", "a longer tex", "tp1", std::string_view("nul\0in", 6)}));
  const TextList empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_TRUE(empty.begin() == empty.end());
}

}  // namespace
