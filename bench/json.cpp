// Throughput of the JSON reader and writer on a generated model-sized
// document (about 300 KB): streaming parse with objects dropped as the model
// loader does, a parse that keeps the tree, the streaming writer, Serialize,
// a parse from a real file through ReadChunk, and the rich model files
// parsed by this reader beside RapidJSON (benchmark only) in the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "../tests/model/fixtures/telemetrysound_full.h"
#include "runtime/json.h"
#include "runtime/json_fs.h"

#if ORVA_HAVE_RAPIDJSON
#include <rapidjson/document.h>
#endif

namespace {

// ---- memory callbacks

struct Source {
    // Borrowed, not owned: the string must outlive the parse that reads it.
    const std::string* bytes;
    size_t position;
};

// The document readMemory hands out. parseMemory sets it before each parse, so only one parse from
// memory can run at a time.
Source* activeSource = nullptr;

// The opening call delivers no bytes and only checks that a context was given. Each later call
// copies at most len bytes and moves the position on; once nothing is left it returns -1. A
// 10-byte document read with len 4 gives 4, 4, 2, then -1.
int readMemory(unsigned char* buf, int len, bool open, const void* context)
{
    if (open)
        return context ? 0 : -1;
    Source* s = activeSource;
    size_t n = std::min(static_cast<size_t>(len), s->bytes->size() - s->position);
    if (n == 0)
        return -1;
    memcpy(buf, s->bytes->data() + s->position, n);
    s->position += n;
    return static_cast<int>(n);
}

// Appends the chunk on every call, the opening and closing ones included, and returns 0 only for
// the closing call. The const is cast away from the context, so the caller must pass a std::string
// that may be modified.
int writeMemory(Buffer128* chunk, bool open, bool close, const void* context)
{
    auto* out = static_cast<std::string*>(const_cast<void*>(context));
    out->append(reinterpret_cast<const char*>(chunk->data), chunk->length);
    return close ? 0 : 1;
}

// ---- the document: a model's sections as arrays of small records

void writeModel(Json& json, void* out)
{
    // The label with quotation marks makes the writer escape and the parser unescape; the other
    // nine are plain text.
    static const char* names[] = {"Aileron", "Elevator", "Rudder",       "Throttle", "Flap",
                                  "Spoiler", "Gear",     "Tow \"hook\"", "Gyro",     "Motor"};
    // The out pointer comes back to writeMemory as its context. From here on every open call needs
    // its matching close, innermost first.
    json.openFile(writeMemory, out);
    json.openObject();
    json.openObjectVar("Global");
    json.openObject();
    json.openObjectVar("Name");
    json.addString("Benchmark glider");
    json.closeObjectVar();
    json.openObjectVar("Type");
    json.addInt(1);
    json.closeObjectVar();
    json.closeObject();
    json.closeObjectVar();
    json.openObjectVar("Items");
    json.openArray();
    for (int i = 0; i < 2400; i++) {
        json.openObject();
        json.openObjectVar("Type");
        json.addInt(i % 40);
        json.closeObjectVar();
        json.openObjectVar("Label");
        json.addString(names[i % 10]);
        json.closeObjectVar();
        json.openObjectVar("Switch");
        json.addString("0,0,0,-4000,4000,0,0,1");
        json.closeObjectVar();
        json.openObjectVar("Values");
        json.openArray();
        // The remainder keeps each value within -4000 to 4000. For i = 100 and k = 5, 3700 + 5005
        // = 8705, which leaves 704 and gives -3296.
        for (int k = 0; k < 6; k++)
            json.addInt((i * 37 + k * 1001) % 8001 - 4000);
        json.closeArray();
        json.closeObjectVar();
        json.openObjectVar("Delay");
        json.addInt(i % 100);
        json.closeObjectVar();
        json.closeObject();
    }
    json.closeArray();
    json.closeObjectVar();
    json.closeObject();
    json.closeFile();
}

// Generated on the first call and kept for the rest of the run. The benchmarks call it ahead of
// their timed loops, so the generation is not measured.
const std::string& modelDocument()
{
    static std::string doc = [] {
        std::string out;
        Json json;
        writeModel(json, &out);
        return out;
    }();
    return doc;
}

// Returns true for a value that is not an object and false for an object, after adding its type to
// the sum when one is found. The user pointer must point to a long.
bool dropObjects(JsonValue* v, JsonError*, void* user)
{
    Vector<JsonKeyValue*>* members = v->getObject();
    if (!members)
        return true;
    if (int* type = Json::findInt("type", members))
        *static_cast<long*>(user) += *type;
    return false;
}

// The source lives in this stack frame, so activeSource is usable only until Parse returns. Every
// call starts again at position 0, and passing &source as the context satisfies the opening check
// in readMemory. A null select leaves out the selection callback.
JsonError parseMemory(Json& json, const std::string& doc, JsonSelectCallback select, void* user)
{
    Source source{&doc, 0};
    activeSource = &source;
    return json.Parse(readMemory, select, &source, user);
}

}  // namespace

static void BM_ParseDroppingObjects(benchmark::State& state)
{
    const std::string& doc = modelDocument();
    for (auto _ : state) {
        // A new Json for each pass, so its construction and destruction count in the time and no
        // pass sees the tree of the one before.
        Json json;
        long sum = 0;
        if (parseMemory(json, doc, dropObjects, &sum) != 0)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_ParseDroppingObjects);

static void BM_ParseKeepingTree(benchmark::State& state)
{
    const std::string& doc = modelDocument();
    for (auto _ : state) {
        Json json;
        if (parseMemory(json, doc, nullptr, nullptr) != 0)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(json.root.payload);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_ParseKeepingTree);

static void BM_WriteStreaming(benchmark::State& state)
{
    std::string out;
    // Room for the whole document is reserved up front, as writeModel produces the same text each
    // time; the string need not grow while timed.
    out.reserve(modelDocument().size());
    for (auto _ : state) {
        out.clear();
        Json json;
        writeModel(json, &out);
        benchmark::DoNotOptimize(out.data());
    }
    // The size left by the last pass stands for all of them, since each writes the same document.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_WriteStreaming);

static void BM_Serialize(benchmark::State& state)
{
    Json json;
    // The tree is parsed once, outside the timing, and every pass below serializes that same tree.
    if (parseMemory(json, modelDocument(), nullptr, nullptr) != 0) {
        state.SkipWithError("parse failed");
        return;
    }
    std::string out;
    for (auto _ : state) {
        out.clear();
        if (json.Serialize(writeMemory, &out) != 0)
            state.SkipWithError("serialize failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_Serialize);

static void BM_ParseFile(benchmark::State& state)
{
    const std::string& doc = modelDocument();
    // Must be a writable array, as mkstemp replaces the X characters with the name it made. The
    // same array is later the context for ReadChunk.
    char path[] = "/tmp/orva-bench-json-XXXXXX";
    int fd = mkstemp(path);
    // A short write counts as a failure too, otherwise a cut-off document would be parsed.
    if (fd < 0 || write(fd, doc.data(), doc.size()) != static_cast<ssize_t>(doc.size())) {
        state.SkipWithError("cannot write the temporary file");
        return;
    }
    close(fd);
    // The empty sink discards file log messages during the timed loop; it is taken out again
    // afterwards.
    setFileLogSink([](const char*) {});
    for (auto _ : state) {
        Json json;
        long sum = 0;
        if (json.Parse(ReadChunk, dropObjects, path, &sum) != 0)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(sum);
    }
    setFileLogSink(nullptr);
    unlink(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_ParseFile);

// ---- the rich model files beside RapidJSON

namespace {

// Argument 0 the aeroplane, 1 the helicopter, 2 the aeroplane with telemetry and sounds.
const std::string& richDocument(int64_t which)
{
    // All three documents are built on the first call, which the benchmarks make before timing
    // starts.
    static const std::string docs[]
        = {listrecords::fullDocument(listrecords::Variant::Aero),
           listrecords::fullDocument(listrecords::Variant::Heli), telemetrysound::fullDocument()};
    // Any argument of 2 or more selects the last document; negative ones must not be passed.
    return docs[which < 2 ? which : 2];
}

}  // namespace

static void BM_RichModelKeepingTree(benchmark::State& state)
{
    const std::string& doc = richDocument(state.range(0));
    for (auto _ : state) {
        Json json;
        if (parseMemory(json, doc, nullptr, nullptr) != 0)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(json.root.payload);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_RichModelKeepingTree)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

static void BM_RichModelDroppingRecords(benchmark::State& state)
{
    const std::string& doc = richDocument(state.range(0));
    for (auto _ : state) {
        Json json;
        long sum = 0;
        if (parseMemory(json, doc, dropObjects, &sum) != 0)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_RichModelDroppingRecords)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

#if ORVA_HAVE_RAPIDJSON
static void BM_RichModelRapidJson(benchmark::State& state)
{
    // RapidJSON rejects comments and trailing commas unless these flags are set.
    constexpr unsigned FLAGS = rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag;
    const std::string& doc = richDocument(state.range(0));
    for (auto _ : state) {
        // Constructed inside the loop like Json in the benchmarks above, so setting up and freeing
        // the tree is timed here as well.
        rapidjson::Document d;
        d.Parse<FLAGS>(doc.data(), doc.size());
        if (d.HasParseError())
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(d.MemberCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
// The arguments match those of the two benchmarks above, so results with the same number concern
// the same document.
BENCHMARK(BM_RichModelRapidJson)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
#endif
