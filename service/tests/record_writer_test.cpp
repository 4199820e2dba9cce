// Lists written straight into JSON text read back as the records written: nested lists of
// records, escapes, numbers, and a streamed list cut into pieces anywhere.

#include "http/record_writer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <nlohmann/json.hpp>

namespace rotaly::http {
namespace {

using nlohmann::json;

// One scenario: a function that writes records into the writer, and the JSON the resulting text
// must parse to.
struct Case {
    const char* name;
    std::function<void(RecordListWriter&)> write;
    json expected;
};

// Writes a member named reasons into the record already open, one record per code and text pair;
// an empty list still writes the member.
void reasons(RecordListWriter& w, std::initializer_list<std::pair<const char*, const char*>> rs) {
    w.begin_list("reasons");
    for (const auto& [code, text] : rs)
        w.begin_record().field("code", code).field("text", text).end_record();
    w.end_list();
}

// The first case writes nothing, and take must still yield a complete empty array.
const Case kCases[] = {
    {"empty list", [](RecordListWriter&) {}, json::array()},
    {"nested lists, empty and full, then more members",
     [](RecordListWriter& w) {
         w.begin_record().field("id", "a");
         reasons(w, {});
         w.field("eligible", true).end_record();
         w.begin_record().field("id", "b");
         // The second text holds a quote and a newline that must be escaped, and the first holds a
         // non-ASCII dash that must survive unchanged.
         reasons(w, {{"overlap", "Overlaps 09:00–13:00"}, {"time_off", "On \"leave\"\n"}});
         w.field("eligible", false).end_record();
     },
     json::parse(R"([{"id":"a","reasons":[],"eligible":true},
                     {"id":"b","reasons":[{"code":"overlap","text":"Overlaps 09:00–13:00"},
                                          {"code":"time_off","text":"On \"leave\"\n"}],
                      "eligible":false}])")},
    {"a list as the first member",
     [](RecordListWriter& w) {
         // Opening the list straight after the record checks that no separator is written before a
         // first member.
         w.begin_record();
         reasons(w, {{"x", "y"}});
         w.end_record();
     },
     json::parse(R"([{"reasons":[{"code":"x","text":"y"}]}])")},
    {"numbers read back exactly; none that JSON cannot hold",
     [](RecordListWriter& w) {
         // 16.0 must read back as the integer 16, and NaN, which JSON cannot express, as null.
         w.begin_record()
             .field("whole", 16.0)
             .field("part", 7.25)
             .field("tenth", 0.1)
             .field("negative", -3.5)
             .field("nan", std::numeric_limits<double>::quiet_NaN())
             .end_record();
     },
     json::parse(R"([{"whole":16,"part":7.25,"tenth":0.1,"negative":-3.5,"nan":null}])")},
};

TEST(RecordWriterTest, writes_the_records_given) {
    for (const auto& c : kCases) {
        RecordListWriter w;
        c.write(w);
        // take returns the whole buffered text; when parsing fails, the text is printed for
        // diagnosis.
        auto text = w.take();
        json got;
        ASSERT_NO_THROW(got = json::parse(text)) << c.name << ": " << text;
        EXPECT_EQ(got, c.expected) << c.name << ": " << text;
    }
}

// Sink that keeps everything it receives and counts the calls, accepting every write.
struct Pieces : BodySink {
    std::string all;
    int writes = 0;
    bool write(std::string_view data) override {
        all.append(data);
        ++writes;
        return true;
    }
};

TEST(RecordWriterTest, a_streamed_list_with_nested_records_reads_back_whole) {
    Pieces sink;
    // Streams into the sink; the small second argument is meant to split the output across many
    // writes.
    RecordListWriter w(sink, 64);
    json expected = json::array();
    for (int i = 0; i < 50; ++i) {
        w.begin_record().field("n", static_cast<double>(i));
        reasons(w, {{"a", "first"}, {"b", "second"}});
        w.end_record();
        expected.push_back(
            {{"n", i},
             {"reasons",
              {{{"code", "a"}, {"text", "first"}}, {{"code", "b"}, {"text", "second"}}}}});
    }
    // finish must leave the sink holding a complete array, since the whole text is parsed as one
    // document below.
    ASSERT_TRUE(w.finish());
    // More than ten writes shows the list really was delivered in pieces.
    EXPECT_GT(sink.writes, 10);
    EXPECT_EQ(json::parse(sink.all), expected);
}

}  // namespace
}  // namespace rotaly::http
