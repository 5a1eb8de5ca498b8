// Hostile model files against the telemetry and sound readers: a file cut
// short, every value of these sections replaced by another kind, huge
// numbers and long strings, deep nesting. Each load gives 0 or 21 (the
// sanitizer build watches for anything worse), never changes the file it
// reads, and a model that loads saves a file that reads back the same.

#include <vector>

#include "test_telemetrysound_support.h"

namespace test_modelfile_telemetrysound_hostile {

using namespace modelfile;
using namespace telemetrysound;

namespace {

// Only these sections, after the flight modes their items name: small, so
// that hundreds of variants load quickly.
std::string sectionsDocument()
{
    std::string doc = std::string("{\"Global\":") + listrecords::globalSection(listrecords::Variant::Aero)
        + R"(,"Flight-Modes":{"Type":"Flight-Modes","Data":[{"Type":"Fl-Mode","ID":1},)"
          R"({"Type":"Fl-Mode","ID":2},{"Type":"Fl-Mode","ID":5}]})";
    for (const Member& m : members())
        doc += member(m.name, m.value);
    return doc + "}";
}

struct Span {
    size_t at;
    size_t length;
};

// The numbers and strings inside the values of these sections (keys and
// "Type" strings left out), as positions in `doc`.
std::vector<Span> scalarValues(const std::string& doc)
{
    std::vector<Span> spans;
    for (const Member& m : members()) {
        const size_t start = doc.find("\"" + std::string(m.name) + "\":" + m.value);
        const size_t begin = start + std::string(m.name).size() + 3;
        const size_t end = begin + m.value.size();
        for (size_t i = begin; i < end; i++) {
            const char c = doc[i];
            const char before = doc[i - 1];
            if (c == '"') {
                size_t close = doc.find('"', i + 1);
                const bool key = doc[close + 1] == ':';
                if (!key && doc.compare(i - 7, 7, "\"Type\":") != 0)
                    spans.push_back({i, close + 1 - i});
                i = close;
            } else if ((c == '-' || (c >= '0' && c <= '9'))
                       && (before == ':' || before == ',' || before == '[')) {
                size_t last = i + 1;
                while (doc[last] >= '0' && doc[last] <= '9')
                    last++;
                spans.push_back({i, last - i});
                i = last - 1;
            }
        }
    }
    return spans;
}

}  // namespace

class ModelFileTelemetrySoundHostile : public ModelFileTest {
protected:
    // Loads `doc` from ./Model/hostile.jsn: 0 or 21, and the file unchanged; a
    // model that loaded saves, reloads and saves again to the same bytes.
    // Gives the load's result.
    int expectSafeLoad(const std::string& doc)
    {
        Model m(24);
        const int r = loadText(m, "hostile.jsn", doc);
        EXPECT_TRUE(r == 0 || r == MODEL_LOAD_FAILED) << r;
        EXPECT_EQ(modelFile("hostile.jsn"), doc) << "the load changed the file";
        if (r != 0) {
            EXPECT_EQ(m.flightModeCount, 1);
            return r;
        }
        EXPECT_EQ(m.save(true), 0);
        const std::string first = modelFile("hostile.jsn");
        Model again(24);
        EXPECT_EQ(again.load("hostile.jsn", false), 0);
        EXPECT_EQ(again.save(true), 0);
        EXPECT_EQ(modelFile("hostile.jsn"), first) << "saved differently after a reload";
        return r;
    }
};

TEST_F(ModelFileTelemetrySoundHostile, TheSectionsDocumentLoadsAsTheFixtureDoes)
{
    Model m(24);
    ASSERT_EQ(loadText(m, "hostile.jsn", sectionsDocument()), 0);
    EXPECT_EQ(m.telemDetect.count, 5);
    EXPECT_EQ(m.alarms.count, 3);
    EXPECT_EQ(m.flightModes[2].displayedItems.count, 2);
    EXPECT_EQ(m.luaCtrl[4].slot, 10);
}

TEST_F(ModelFileTelemetrySoundHostile, AFileCutShortIsRejectedAndLeftAsItWas)
{
    const std::string doc = sectionsDocument();
    // In steps of a prime number of bytes, so that the cuts fall at many places within the records.
    for (size_t length = 0; length < doc.size(); length += 31) {
        SCOPED_TRACE(length);
        EXPECT_EQ(expectSafeLoad(doc.substr(0, length)), MODEL_LOAD_FAILED);
    }
}

TEST_F(ModelFileTelemetrySoundHostile, EveryValueOfAnotherKindOrSizeLoadsOrIsRejected)
{
    const std::string doc = sectionsDocument();
    const std::string longest(127, 'z');
    // Another kind, numbers past 32 bits and at their edges, the longest
    // string the reader takes and one byte more.
    const std::string variants[] = {
        "\"x\"",
        "[]",
        "{}",
        "[[1],{}]",
        "99999999999999999999",
        "-99999999999999999999",
        "2147483648",
        "-2147483649",
        "-1",
        "\"" + longest + "\"",
        "\"" + longest + "z\"",
        "\"\xC3\xA9" + longest.substr(2) + "\"",
    };
    constexpr size_t VARIANTS = sizeof variants / sizeof variants[0];
    const std::vector<Span> values = scalarValues(doc);
    ASSERT_GT(values.size(), 600u);
    int loaded = 0;
    for (size_t k = 0; k < values.size(); k++) {
        const Span& v = values[k];
        const std::string& variant = variants[k % VARIANTS];
        SCOPED_TRACE(doc.substr(v.at > 40 ? v.at - 40 : 0, 40) + " <" + doc.substr(v.at, v.length) + "> -> "
                     + variant);
        std::string changed = doc;
        changed.replace(v.at, v.length, variant);
        loaded += expectSafeLoad(changed) == 0;
    }
    // Most values are optional and simply count as absent.
    EXPECT_GT(loaded, static_cast<int>(values.size()) / 2);
}

TEST_F(ModelFileTelemetrySoundHostile, DeepNestingIsRejected)
{
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    const std::string deepObject = repeat(R"({"a":)", 100) + "1" + std::string(100, '}');
    struct Case {
        const char* name;
        std::string from;
        std::string to;
    };
    const Case cases[] = {
        {"in the VKM data", R"({"Type":"VKMData","Data":[)", R"({"Type":"VKMData","Data":[)" + deep + ","},
        {"in an event sound", R"({"Switch":"9,0,0,0,1,4000,-1,0",)",
         R"({"Deep":)" + deepObject + R"(,"Switch":"9,0,0,0,1,4000,-1,0",)"},
        {"in a vario set", R"("Setting":[)", R"("Setting":[)" + deep + ","},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(expectSafeLoad(replaceOnce(sectionsDocument(), c.from, c.to)), MODEL_LOAD_FAILED);
    }
}

}  // namespace test_modelfile_telemetrysound_hostile
