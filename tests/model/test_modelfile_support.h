#pragma once
// Helpers of the model-file tests: JSON read from and written to memory, a
// fixture that keeps a temporary user-data folder and puts the configuration
// back, and small text utilities.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "gui/theme.h"
#include "model/config.h"
#include "model/model_save_load.h"
#include "modeltest.h"
#include "runtime/json.h"
#include "tempuserdir.h"

namespace modelfile {

// The text one memory parse reads (one parse at a time, like the file stream).
struct MemoryInput {
    const std::string* text = nullptr;
    size_t position = 0;
};

inline MemoryInput& memoryInput()
{
    static MemoryInput input;
    return input;
}

inline int readMemory(unsigned char* buf, int len, bool open, const void*)
{
    MemoryInput& in = memoryInput();
    if (open)
        return in.text ? 0 : -1;
    if (!in.text || in.position >= in.text->size())
        return -1;
    const size_t n = std::min(static_cast<size_t>(len), in.text->size() - in.position);
    std::memcpy(buf, in.text->data() + in.position, n);
    in.position += n;
    return static_cast<int>(n);
}

// Parses a document kept whole (no select callback) and gives its root
// object, or null when it is none.
class JsonDoc {
public:
    explicit JsonDoc(const std::string& text) : source(text)
    {
        memoryInput() = MemoryInput{&source, 0};
        result = json.Parse(readMemory, nullptr, nullptr, nullptr);
        memoryInput() = MemoryInput{};
    }
    JsonObject* object() { return json.root.getObject(); }
    JsonError result;

private:
    std::string source;
    Json json;
};

inline int writeMemory(Buffer128* chunk, bool, bool, const void* context)
{
    auto* out = static_cast<std::string*>(const_cast<void*>(context));
    if (chunk)
        out->append(reinterpret_cast<const char*>(chunk->data), chunk->length);
    return 0;
}

// What `body` writes through a JSON writer (empty when the writer refused).
template<class Body> std::string writeJson(Body body)
{
    std::string out;
    Json json;
    json.openFile(writeMemory, &out);
    body(json);
    return json.closeFile() == JSON_OK ? out : std::string();
}

inline std::string replaceOnce(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "fixture lacks: " << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// A temporary user-data folder.
class ModelFileTest : public testing::Test {
protected:
    // Writes ./Model/<name> and loads it into `m`.
    int loadText(Model& m, const std::string& name, const std::string& text)
    {
        dir.writeFile("Model/" + name, text);
        return m.load(name.c_str(), false);
    }
    std::string modelFile(const std::string& name) const { return dir.readFile("Model/" + name); }
    static bool exists(const std::string& rel)
    {
        struct stat st;
        return stat(rel.c_str(), &st) == 0;
    }

    TempUserDir dir;
};

}  // namespace modelfile
