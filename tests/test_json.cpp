// QOROmxAny over parsed JSON: member and element access, text conversion, sharing.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ParseJson.h"
#include "QORJsonEscape.h"
#include "QOROmxAny.h"
#include "QOROmxJson.h"
#include "QOROmxKeyString.h"
#include "QOROmxUTF8String.h"

namespace {

// The function returns a value, so it cannot use ASSERT: a missing key is recorded as a failure
// with its name, and the caller goes on with whatever the lookup left in `out`.
QOROmxAny Member(const QOROmxAny& object, std::string_view key) {
  QOROmxAny out;
  EXPECT_EQ(object.MapGetValue(key, out), S_OK) << key;
  return out;
}

// An array of `count` objects {"i": n} with n = 1..count.
std::string NumberedObjects(int count) {
  std::string text = "[";
  for (int i = 1; i <= count; ++i) {
    // The comma goes before each object but the first, so 2 gives [{"i":1},{"i":2}] and 0 gives
    // [].
    if (i > 1) text += ',';
    text += "{\"i\":" + std::to_string(i) + "}";
  }
  return text + "]";
}

TEST(JsonParse, RefusesAnythingButOneJsonText) {
  const std::string deep(5000, '[');
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"blank", "  \n"},
      {"trailing garbage", "[1] x"},
      {"two texts", "{} {}"},
      {"unclosed", "{\"a\":1"},
      {"trailing comma", "[1,]"},
      {"bare word", "nul"},
      {"single quotes", "['a']"},
      {"invalid UTF-8 in a string", "[\"\xff\"]"},
      {"control character in a string", std::string("[\"a\x01\"]")},
      {"too deep", deep},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The value holds text beforehand to show that a failed parse clears it. A caller who ignores
    // the result then reads an unset value and not an old one.
    QOROmxAny root("set before");
    EXPECT_LT(QOROmxJson::parse(c.text, root), 0);
    EXPECT_TRUE(root.IsUnset());
  }
}

TEST(JsonParse, TheUTF8FormIsReadInPlaceAndAgreesWithText) {
  // This text is 134 bytes long: 120 and 7 letters plus seven brackets, quotes and a comma.
  const std::string longArray = "[\"" + std::string(120, 'x') + "\",\"" + std::string(7, 'y') + "\"]";
  const struct {
    const char* name;
    std::string text;
    bool valid;
  } cases[] = {
      {"object", "{\"a\":\"\xc3\xa9\"}", true},
      {"short array", "[1,2]", true},
      {"longer than a block", longArray, true},
      {"trailing garbage", "[1] x", false},
      {"invalid UTF-8", "[\"\xff\"]", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QOROmxUTF8String utf8{QORUnicodeString(c.text)};
    // Parsing in place needs this much room behind the text, so the string has to reserve it
    // whatever its length.
    EXPECT_GE(utf8.Spare(), QOROmxUTF8String::kParsePadding);
    QOROmxAny fromUtf8;
    QOROmxAny fromText;
    EXPECT_EQ(SUCCEEDED(QOROmxJson::parse(utf8, fromUtf8)), c.valid);
    EXPECT_EQ(SUCCEEDED(QOROmxJson::parse(c.text, fromText)), c.valid);
    // For invalid text this comparison still counts: it would show a value that only one of the
    // two forms left half filled.
    EXPECT_EQ(fromUtf8.ToText(), fromText.ToText());
  }
  QOROmxAny root;
  QOROmxJson json;
  // The UTF-8 string is a temporary that is gone once this statement ends, yet `root` is read on
  // the next line. The parsed value must therefore keep alive the text it refers to.
  EXPECT_EQ(json.ParseString(QOROmxUTF8String(QORUnicodeString("[true]")), root), S_OK);
  EXPECT_EQ(root.ToText(), "[true]");
}

TEST(JsonAccess, MapGetValue) {
  // The last key is written with an escape in the JSON but is looked up in its unescaped form,
  // esc"key.
  const QOROmxAny doc = ParseJson(R"({"a":1,"b":{"c":"x"},"list":[1],"s":"t","esc\"key":2})");
  const struct {
    const char* name;
    QOROmxAny value;
    const char* key;
    bool found;
    const char* text;
  } cases[] = {
      {"member", doc, "a", true, "1"},
      {"nested object", doc, "b", true, R"({"c":"x"})"},
      {"escaped key", doc, "esc\"key", true, "2"},
      {"missing member", doc, "zz", false, ""},
      {"keys are exact", doc, "A", false, ""},
      {"array", Member(doc, "list"), "a", false, ""},
      {"JSON string", Member(doc, "s"), "a", false, ""},
      {"number", Member(doc, "a"), "a", false, ""},
      {"plain string", QOROmxAny("text"), "a", false, ""},
      {"unset", QOROmxAny(), "a", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A failed lookup must clear the output just as a failed parse does, so each case starts with
    // an old value in it.
    QOROmxAny out("stale");
    const HRESULT hr = c.value.MapGetValue(c.key, out);
    EXPECT_EQ(SUCCEEDED(hr), c.found);
    if (!c.found) {
      EXPECT_LT(hr, 0);
      EXPECT_TRUE(out.IsUnset());
    }
    EXPECT_EQ(out.ToText(), c.text);
  }

  QOROmxAny out;
  // A key string object must find the same member as plain text does.
  EXPECT_EQ(Member(doc, "b").MapGetValue(QOROmxKeyString("c"), out), S_OK);
  EXPECT_EQ(out.ToText(), "x");
}

TEST(JsonAccess, MapGetValueIntoItself) {
  QOROmxAny value = ParseJson(R"({"b":{"c":"x"}})");
  // Source and target are the same object, so the lookup must finish reading before it overwrites
  // the target. The value goes from the root to {"c":"x"} and then to "x", and the document has to
  // survive the loss of its root value.
  ASSERT_EQ(value.MapGetValue("b", value), S_OK);
  ASSERT_EQ(value.MapGetValue("c", value), S_OK);
  EXPECT_EQ(value.ToText(), "x");
}

TEST(JsonAccess, ElementsCountFromOne) {
  const QOROmxAny array = ParseJson("[10,20,30]");
  const struct {
    int index;
    const char* text;
    bool unset;
  } cases[] = {{1, "10", false}, {2, "20", false}, {3, "30", false},
               {0, "", true},    {4, "", true},    {-1, "", true}};
  // Indexes out of range, 0 and negative ones included, give an unset value rather than an error,
  // so callers can test the result with IsUnset().
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    const QOROmxAny item = array[c.index];
    EXPECT_EQ(item.IsUnset(), c.unset);
    EXPECT_EQ(item.ToText(), c.text);
  }
}

TEST(JsonAccess, SizeAndElementsOfOtherKinds) {
  const QOROmxAny doc = ParseJson(R"({"empty":[],"obj":{"a":1},"s":"abc","n":3})");
  const struct {
    const char* name;
    QOROmxAny value;
    int size;
  } cases[] = {
      {"empty array", Member(doc, "empty"), 0}, {"object", Member(doc, "obj"), 0},
      {"JSON string", Member(doc, "s"), 0},     {"number", Member(doc, "n"), 0},
      {"plain string", QOROmxAny("abc"), 0},    {"unset", QOROmxAny(), 0},
      {"root object", doc, 0},
  };
  // Size() counts array elements only: an object with one member and the string "abc" both give 0.
  // A loop from 1 to Size() therefore does nothing on other kinds, and asking for element 1 anyway
  // gives an unset value.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value.Size(), c.size);
    EXPECT_TRUE(c.value[1].IsUnset());
  }
}

TEST(JsonAccess, EveryElementOfALargeArray) {
  // Past the first few elements access goes through a table of positions; both must agree.
  const int count = 3000;
  const QOROmxAny array = ParseJson(NumberedObjects(count));
  ASSERT_EQ(array.Size(), count);
  // Going down from 3000 makes the very first access a far one, and the first few elements are
  // read after it. ASSERT stops at the first mismatch instead of reporting thousands.
  for (int i = count; i >= 1; --i) {
    ASSERT_EQ(Member(array[i], "i").ToText(), std::to_string(i));
  }
  EXPECT_TRUE(array[count + 1].IsUnset());
  EXPECT_TRUE(array[0].IsUnset());
}

// The texts of an array's elements as a cursor walks them, and as counting from 1 reads them.
std::vector<std::string> Walked(const QOROmxAny& array, QOROmxAny::ArrayCursor& cursor) {
  std::vector<std::string> texts;
  // The old value shows that the end of a walk clears the item, even for an empty array or a value
  // that is no array, where no element was ever stored in it.
  QOROmxAny item("stale");
  while (array.ArrayNextValue(cursor, item)) texts.push_back(item.ToText());
  EXPECT_TRUE(item.IsUnset());
  return texts;
}

// This reads the same elements by index, which gives the cursor's result something independent to
// be compared with.
std::vector<std::string> Counted(const QOROmxAny& array) {
  std::vector<std::string> texts;
  for (int i = 1; i <= array.Size(); ++i) texts.push_back(array[i].ToText());
  return texts;
}

TEST(JsonAccess, ACursorWalksEveryElementOnceInOrder) {
  const QOROmxAny doc = ParseJson(R"({"o":{"a":[1]},"s":"abc","n":3})");
  const struct {
    const char* name;
    QOROmxAny value;
    std::size_t count;
  } cases[] = {
      {"empty array", ParseJson("[]"), 0},
      {"one element", ParseJson("[7]"), 1},
      {"elements of every kind, nested ones skipped whole",
       ParseJson(R"([[1,[2,3]],{"a":[4,5]},"s",-1.5,1e300,18446744073709551615,true,null,[]])"), 9},
      {"past the table of positions", ParseJson(NumberedObjects(3000)), 3000},
      {"object", Member(doc, "o"), 0},
      {"JSON string", Member(doc, "s"), 0},
      {"number", Member(doc, "n"), 0},
      {"plain string", QOROmxAny("abc"), 0},
      {"unset", QOROmxAny(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QOROmxAny::ArrayCursor cursor;
    const std::vector<std::string> walked = Walked(c.value, cursor);
    EXPECT_EQ(walked.size(), c.count);
    // An equal count alone would not notice elements out of order or a nested array that was
    // entered instead of skipped. Comparing the texts does.
    EXPECT_EQ(walked, Counted(c.value));
    // A walk that ended stays ended.
    EXPECT_EQ(Walked(c.value, cursor), std::vector<std::string>{});
  }
}

TEST(JsonAccess, ACursorMovedToAnotherArrayStartsAtItsFirst) {
  const QOROmxAny doc = ParseJson(R"({"a":[1,2,3],"b":[[4],[5,6]]})");
  const QOROmxAny a = Member(doc, "a");
  const QOROmxAny b = Member(doc, "b");
  QOROmxAny::ArrayCursor cursor;
  QOROmxAny item;
  ASSERT_TRUE(a.ArrayNextValue(cursor, item));
  EXPECT_EQ(item.ToText(), "1");
  // The cursor had already passed one element of `a`. If it kept that position it would return
  // only "[5,6]" here.
  EXPECT_EQ(Walked(b, cursor), (std::vector<std::string>{"[4]", "[5,6]"}));
  // The inner array of the last element is another array again.
  ASSERT_TRUE(b[2].ArrayNextValue(cursor, item));
  // The cursor had just ended its walk of `b`. That ended state belongs to `b` alone and must not
  // stop a walk of the array inside it.
  EXPECT_EQ(item.ToText(), "5");
}

TEST(JsonText, ConversionOfEveryKind) {
  // A string on its own is given unescaped, but inside an object or array it keeps quotes and
  // escapes, so the text is again valid JSON. Spaces between tokens are dropped. Numbers are
  // formatted anew, which turns 2.5e-7 into 2.5e-07, while both ends of the 64-bit ranges keep
  // every digit. Null gives empty text.
  const struct {
    const char* name;
    const char* json;
    QOROmxAny::Kind kind;
    const char* text;
  } cases[] = {
      {"string", R"("abc")", QOROmxAny::Kind::StringValue, "abc"},
      {"escapes", R"("a\"b\\c\n\u00e9")", QOROmxAny::Kind::StringValue, "a\"b\\c\n\xc3\xa9"},
      {"empty string", R"("")", QOROmxAny::Kind::StringValue, ""},
      {"integer", "12", QOROmxAny::Kind::Number, "12"},
      {"negative", "-3", QOROmxAny::Kind::Number, "-3"},
      {"largest unsigned", "18446744073709551615", QOROmxAny::Kind::Number,
       "18446744073709551615"},
      {"smallest signed", "-9223372036854775808", QOROmxAny::Kind::Number,
       "-9223372036854775808"},
      {"double", "1.5", QOROmxAny::Kind::Number, "1.5"},
      {"exponent", "2.5e-7", QOROmxAny::Kind::Number, "2.5e-07"},
      {"true", "true", QOROmxAny::Kind::Bool, "true"},
      {"false", "false", QOROmxAny::Kind::Bool, "false"},
      {"null", "null", QOROmxAny::Kind::Null, ""},
      {"object", R"( { "a" : [ 1 , 2 ] , "b" : { } , "c" : "x\ny" } )",
       QOROmxAny::Kind::Object, R"({"a":[1,2],"b":{},"c":"x\ny"})"},
      {"array", R"([ true , null , "s" , [ ] ])", QOROmxAny::Kind::Array,
       R"([true,null,"s",[]])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // As a root and as a member: both are views into the document.
    const QOROmxAny root = ParseJson(c.json);
    // The parsed document is a temporary here, so the member is also checked after the root it
    // came from has gone.
    const QOROmxAny member = Member(ParseJson(std::string("{\"m\":") + c.json + "}"), "m");
    for (const QOROmxAny& value : {root, member}) {
      EXPECT_EQ(value.GetKind(), c.kind);
      EXPECT_EQ(value.ToText(), c.text);
      EXPECT_EQ(static_cast<QORUnicodeString>(value).Str(), c.text);
      // The prefix shows that AppendText adds to the caller's string and does not replace it.
      std::string appended = "pre:";
      value.AppendText(appended);
      EXPECT_EQ(appended, std::string("pre:") + c.text);
    }
  }
}

TEST(JsonText, ValuesThatAreNoJson) {
  const struct {
    const char* name;
    QOROmxAny value;
    QOROmxAny::Kind kind;
    const char* text;
  } cases[] = {
      {"unset", QOROmxAny(), QOROmxAny::Kind::Unset, ""},
      {"char text", QOROmxAny("abc"), QOROmxAny::Kind::String, "abc"},
      {"null char pointer", QOROmxAny(static_cast<const char*>(nullptr)), QOROmxAny::Kind::String,
       ""},
      {"unicode string", QOROmxAny(QORUnicodeString("uni")), QOROmxAny::Kind::String, "uni"},
      {"set text", QOROmxAny().SetText("set"), QOROmxAny::Kind::String, "set"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value.GetKind(), c.kind);
    EXPECT_EQ(c.value.ToText(), c.text);
  }
}

TEST(JsonText, StringViewOnlyForStrings) {
  const QOROmxAny doc = ParseJson(R"({"s":"in doc","n":1,"o":{}})");
  std::string_view view;
  EXPECT_TRUE(Member(doc, "s").GetStringView(view));
  // The member was a temporary and is gone by now. The view can still be read because `doc` holds
  // the document.
  EXPECT_EQ(view, "in doc");
  // This value has no document behind it, so it is kept in a variable for as long as the view of
  // its text is used.
  const QOROmxAny plain("plain");
  EXPECT_TRUE(plain.GetStringView(view));
  EXPECT_EQ(view, "plain");
  for (const QOROmxAny& other : {Member(doc, "n"), Member(doc, "o"), doc, QOROmxAny()}) {
    EXPECT_FALSE(other.GetStringView(view));
  }
}

TEST(JsonText, SetTextLeavesTheDocument) {
  QOROmxAny value = Member(ParseJson(R"({"a":[1,2]})"), "a");
  value.SetText("now text");
  EXPECT_EQ(value.GetKind(), QOROmxAny::Kind::String);
  // The array had two elements. Size() must now follow the new kind and not the view that the
  // value held before.
  EXPECT_EQ(value.Size(), 0);
  EXPECT_EQ(value.ToText(), "now text");
}

std::string Escaped(std::string_view text) {
  std::string out;
  // The escaper may hand over its output in several pieces, so they are appended in the order they
  // come.
  qor::json::AppendEscaped(text, [&out](std::string_view piece) { out += piece; });
  return out;
}

TEST(JsonEscape, EscapesQuoteBackslashAndControlBytesOnly) {
  using namespace std::string_literals;
  const struct {
    std::string text;
    std::string escaped;
  } cases[] = {
      {"", ""},
      {"0123456789abcdef0123456789ABCDEF", "0123456789abcdef0123456789ABCDEF"},
      {"a\"b", "a\\\"b"},
      {"a\\b", "a\\\\b"},
      {"\n\t\x01\x1f", "\\u000a\\u0009\\u0001\\u001f"},
      {"\0"s, "\\u0000"},
      // DEL and bytes from 0x80 on pass as they are.
      {"\x7f\x80\xc3\xa9\xff", "\x7f\x80\xc3\xa9\xff"},
      // Escapes on either side of the eight-byte words that are checked whole.
      {"1234567\"", "1234567\\\""},
      {"12345678\"", "12345678\\\""},
      {"123456789\n", "123456789\\u000a"},
      {"\"2345678\\abcdefg\"", "\\\"2345678\\\\abcdefg\\\""},
  };
  for (const auto& c : cases) EXPECT_EQ(Escaped(c.text), c.escaped) << c.text;
}

// Byte by byte, as the escaping promises it.
std::string EscapedByteByByte(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    // Where char is signed, 0x80 would be negative and thus less than 0x20, and it would be
    // escaped by mistake.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += {'\\', c};
    } else if (byte < 0x20) {
      out += {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
    } else {
      out += c;
    }
  }
  return out;
}

TEST(JsonEscape, EveryLengthAndPositionAgreesWithEscapingByteByByte) {
  // Escaped bytes and the bytes beside them that pass, at every place of texts long enough to
  // cross the blocks and words the test reads at once.
  const char bytes[] = {'"', '\\', '\0', '\x01', '\n', '\x1f', ' ', '!', '#', '[', ']', '\x7f', '\x80', '\xff'};
  // Lengths 1 to 50 with every position and 14 byte values make 17850 texts, compared with the
  // slow version above. A mistake at the edge of a block or in a shorter rest at the end shows
  // with its exact place.
  for (std::size_t length = 1; length <= 50; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (const char byte : bytes) {
        std::string text(length, 'x');
        text[at] = byte;
        SCOPED_TRACE(testing::Message() << "length " << length << ", byte " << int(byte) << " at " << at);
        ASSERT_EQ(Escaped(text), EscapedByteByByte(text));
        // IsPlain must be true exactly when escaping would change nothing. A caller that copies
        // plain text unescaped depends on that.
        ASSERT_EQ(qor::json::IsPlain(text), EscapedByteByByte(text) == text);
      }
    }
    const std::string plain(length, 'x');
    ASSERT_TRUE(qor::json::IsPlain(plain));
    // Two bytes to escape: the first found must not hide the second.
    std::string twice = plain;
    twice[0] = '"';
    // For length 1 both writes hit the same byte, and the text is a single newline.
    twice[length - 1] = '\n';
    ASSERT_EQ(Escaped(twice), EscapedByteByByte(twice)) << length;
  }
}

TEST(JsonEscape, EveryByteComesBackOnceParsed) {
  std::string text;
  // Bytes from 0x80 on are left out, since single ones are not valid UTF-8 and the parser refuses
  // them.
  for (int byte = 1; byte < 0x80; ++byte) text += static_cast<char>(byte);
  // The zero byte is followed by more text, so a result cut off at the zero byte would be noticed.
  text += std::string(1, '\0') + "tail";
  const QOROmxAny parsed = ParseJson("\"" + Escaped(text) + "\"");
  std::string_view back;
  ASSERT_TRUE(parsed.GetStringView(back));
  EXPECT_EQ(back, text);
}

TEST(JsonSharing, ACopyKeepsTheDocumentAlive) {
  QOROmxAny member;
  QOROmxAny item;
  {
    QOROmxAny root = ParseJson(R"({"list":[{"id":"first"},{"id":"second"}]})");
    member = Member(root, "list");
    item = member[2];
    // The root is overwritten and its scope ends as well, so from here on only `member` and `item`
    // can keep the document alive.
    root = QOROmxAny();
  }
  EXPECT_EQ(Member(item, "id").ToText(), "second");
  const QOROmxAny copy = member;
  // Now the first holder goes too, and the copy made from it must still reach the whole list.
  member = QOROmxAny();
  EXPECT_EQ(copy.Size(), 2);
  EXPECT_EQ(Member(copy[1], "id").ToText(), "first");
}

TEST(JsonSharing, ReadConcurrentlyFromManyThreads) {
  const int count = 2000;
  QOROmxAny array = ParseJson(NumberedObjects(count));
  std::vector<std::thread> threads;
  // Each thread counts in an element of its own, so the counters need no lock. The vector has its
  // full size before the first thread starts and does not grow later, which keeps the references
  // to its elements valid.
  std::vector<int> mismatches(8, 0);
  for (std::size_t t = 0; t < mismatches.size(); ++t) {
    // Each thread gets its own copy; all of them view one document.
    threads.emplace_back([copy = array, &mismatch = mismatches[t], t] {
      for (int n = 0; n < count; ++n) {
        // 7 shares no factor with 2000, so each thread reads every element exactly once, in a
        // scattered order. The offset makes threads start at different places: thread 0 at element
        // 1, thread 1 at element 132.
        const int i = 1 + static_cast<int>((n * 7 + t * 131) % count);
        QOROmxAny value;
        if (FAILED(copy[i].MapGetValue("i", value)) || value.ToText() != std::to_string(i)) {
          ++mismatch;
        }
      }
    });
  }
  // The main thread drops its value while others may still be reading, so the last holder of the
  // document may be any of the threads.
  array = QOROmxAny();
  // The counters may be read only after every thread has been joined.
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < mismatches.size(); ++t) EXPECT_EQ(mismatches[t], 0) << t;
}

}  // namespace
