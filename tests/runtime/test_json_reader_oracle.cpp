// The reader against the byte-by-byte reader it replaced, kept here as the
// oracle: its tokenizer and grammar as they were, building a text dump instead
// of a tree. The rich model files cut short at many places and a run of hostile
// documents must give the same result, line, last token and tree.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "../model/fixtures/listrecords_full.h"
#include "../model/fixtures/telemetrysound_full.h"
#include "runtime/json.h"

namespace test_json_reader_oracle {

namespace {

// Bytes in memory handed out in pieces of a given size.
struct Source {
    // Borrowed, so the document has to outlive the Source. Both readers take from the same string
    // without copying it.
    const std::string* bytes;
    // How much of `bytes` the reader may see. A value below the string's size plays a truncated
    // file without a copy being made.
    size_t length;
    size_t piece;
    // Moved on by readSource as it hands bytes out and not set back by an opening call, so each
    // parse needs a Source of its own.
    size_t position;
};

// Has the shape Json::Parse wants for its read callback, and OldReader::refill calls it directly
// as well. It gives 0 for a good opening call, the number of bytes copied for a read, and -1 at
// the end. Ten bytes in pieces of 7 come out as 7, 3, -1.
int readSource(unsigned char* buf, int len, bool open, const void* context)
{
    if (open)
        return context ? 0 : -1;
    // The callback type passes its context as const, but the position has to move. The cast is
    // allowed because sameOutcome declares its Source objects non-const.
    auto* s = static_cast<Source*>(const_cast<void*>(context));
    // Taking what is left into the minimum keeps position from passing length, so the unsigned
    // subtraction cannot wrap on the next call.
    const size_t n = std::min({s->piece, static_cast<size_t>(len), s->length - s->position});
    if (n == 0)
        return -1;
    std::memcpy(buf, s->bytes->data() + s->position, n);
    s->position += n;
    return static_cast<int>(n);
}

// What the two readers have to agree on. The tree is filled for a successful parse; line and
// lastToken are compared after an error too, so both must also stop at the same place.
struct Outcome {
    int result;
    int line;
    int lastToken;
    std::string tree;

    bool operator==(const Outcome& o) const
    {
        return result == o.result && line == o.line && lastToken == o.lastToken && tree == o.tree;
    }
};

std::ostream& operator<<(std::ostream& out, const Outcome& o)
{
    // The tree is cut to keep a failure message short, while the comparison uses all of it. Two
    // outcomes that print alike can therefore still differ further on.
    return out << "result " << o.result << ", line " << o.line << ", last token " << o.lastToken << ", tree "
               << o.tree.substr(0, 200);
}

// ---- the old reader -----------------------------------------------------------------

class OldReader {
public:
    // Good for one document: the line, the chunk and the end flag get their start values from the
    // member initialisers and are not reset here.
    Outcome parse(Source& source)
    {
        source_ = &source;
        Outcome o{0, 1, JSON_TOKEN_END, ""};
        std::string tree;
        // Reads one value and stops. Bytes after the root are not looked at, so "[1] x" succeeds
        // with the closing bracket as its last token.
        o.result = parseValue(tree, nextToken(), 0);
        o.line = line_;
        o.lastToken = lastToken_;
        // On an error the half-built dump is dropped, which matches the empty tree parseNew
        // reports when the new reader leaves no root.
        if (o.result == JSON_OK)
            o.tree = tree;
        return o;
    }

private:
    // Loads the next chunk and returns its first byte without taking it. Once the source has ended
    // the flag answers for it, and the source is not asked again.
    int refill()
    {
        if (inputEnded_)
            return -1;
        int n = readSource(data_, sizeof data_, false, source_);
        if (n <= 0) {
            inputEnded_ = true;
            position_ = length_ = 0;
            return -1;
        }
        position_ = 0;
        length_ = n;
        // The buffer is unsigned, so a byte comes back as 0..255 and cannot be mistaken for the -1
        // that means the end.
        return data_[0];
    }
    // Looks without consuming, and fetches a chunk when the current one is used up. take() just
    // moves the index, so it may follow only a peek that gave a byte.
    int peek() { return position_ < length_ ? data_[position_] : refill(); }
    void take() { position_++; }
    static bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // Returns true at the start of a token or at the end of input, and false for a slash that
    // starts no comment or a comment the input cuts off.
    bool skipBlanks()
    {
        for (;;) {
            int c = peek();
            if (c < 0)
                return true;
            if (isBlank(c)) {
                // Adds one for a line feed and nothing for a carriage return, so "\r\n" counts as
                // one line.
                line_ += c == '\n';
                take();
                continue;
            }
            if (c != '/')
                return true;
            take();
            if (peek() != '/')
                return false;
            take();
            for (c = peek(); c >= 0 && c != '\n'; c = peek())
                take();
            // A comment needs its line feed: "// note" at the very end of the input is an error,
            // not an empty rest.
            if (c < 0)
                return false;
            line_++;
            take();
        }
    }

    // Each way out stores the token in lastToken_, which parse reports. A byte that starts no
    // token is consumed and gives the error token.
    JsonToken nextToken()
    {
        JsonToken t = JSON_TOKEN_ERROR;
        if (!skipBlanks())
            return lastToken_ = t;
        int c = peek();
        if (c < 0)
            return lastToken_ = JSON_TOKEN_END;
        take();
        switch (c) {
        case '[':
            t = JSON_TOKEN_ARRAY_OPEN;
            break;
        case ']':
            t = JSON_TOKEN_ARRAY_CLOSE;
            break;
        case '{':
            t = JSON_TOKEN_OBJECT_OPEN;
            break;
        case '}':
            t = JSON_TOKEN_OBJECT_CLOSE;
            break;
        case ':':
            t = JSON_TOKEN_COLON;
            break;
        case ',':
            t = JSON_TOKEN_COMMA;
            break;
        case '"':
            t = scanString();
            break;
        default:
            if (c == '-' || (c >= '0' && c <= '9'))
                t = scanInteger(c);
            break;
        }
        return lastToken_ = t;
    }

    // Leaves the decoded text in token_, where the next string overwrites it. The grammar has to
    // copy it before asking for another token.
    JsonToken scanString()
    {
        token_.clear();
        for (;;) {
            int c = peek();
            // Covers the end of input as well as raw control bytes, tabs and line feeds included.
            // The byte is not taken, so a line feed inside a string does not raise the line count.
            if (c < 32)
                break;
            take();
            if (c == '"')
                return JSON_TOKEN_STRING;
            if (c == '\\') {
                int e = peek();
                if (e < 32)
                    break;
                take();
                c = e == '"' || e == '\\' ? e : e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : -1;
                if (c < 0) {
                    if (token_.size() >= JSON_MAX_STRING)
                        break;
                    token_ += '\\';
                    c = e;
                }
            }
            // The limit counts decoded bytes, so "\n" written as an escape counts once. The
            // closing quote is tested earlier, so a string of exactly JSON_MAX_STRING bytes still
            // passes.
            if (token_.size() >= JSON_MAX_STRING)
                break;
            token_ += static_cast<char>(c);
        }
        token_.clear();
        return JSON_TOKEN_ERROR;
    }

    // The first character is already taken and comes in as an argument. The byte that ends the
    // number stays for the next token.
    JsonToken scanInteger(int first)
    {
        const bool negative = first == '-';
        uint32_t value = negative ? 0u : static_cast<uint32_t>(first - '0');
        for (;;) {
            int c = peek();
            // A number needs a byte after it: "7" alone fails and "7 " gives 7. A file cut inside
            // a number thus does not read as a smaller number.
            if (c < 0)
                return JSON_TOKEN_ERROR;
            if (c < '0' || c > '9')
                break;
            // Unsigned arithmetic wraps instead of overflowing, so 4294967297 reads as 1. For
            // -2147483648 the value reaches 2147483648, and negating it modulo 2^32 gives the
            // lowest int.
            value = value * 10u + static_cast<uint32_t>(c - '0');
            take();
        }
        number_ = static_cast<int32_t>(negative ? 0u - value : value);
        return JSON_TOKEN_INTEGER;
    }

    // The caller reads the first token, since an array must see it to recognise its closing
    // bracket. depth is the number of containers already open around the value, 0 for the root.
    int parseValue(std::string& out, JsonToken first, int depth)
    {
        switch (first) {
        case JSON_TOKEN_ARRAY_OPEN:
            return depth < JSON_MAX_DEPTH ? parseArray(out, depth + 1) : JSON_ERR_SYNTAX;
        case JSON_TOKEN_OBJECT_OPEN:
            return depth < JSON_MAX_DEPTH ? parseObject(out, depth + 1) : JSON_ERR_SYNTAX;
        case JSON_TOKEN_STRING:
            out += "s\"" + token_ + "\"";
            return JSON_OK;
        case JSON_TOKEN_INTEGER:
            out += "i" + std::to_string(number_);
            return JSON_OK;
        // A broken token is a lexical error; a good one in the wrong place, the end of input
        // included, is a syntax error.
        case JSON_TOKEN_ERROR:
            return JSON_ERR_LEXICAL;
        default:
            return JSON_ERR_SYNTAX;
        }
    }

    // The dump puts a comma after each element, so "[1,2]" becomes "[i1,i2,]". A closing bracket
    // right after a comma is accepted, and "[1,]" dumps the same as "[1]".
    int parseArray(std::string& out, int depth)
    {
        out += '[';
        for (;;) {
            JsonToken t = nextToken();
            if (t == JSON_TOKEN_ARRAY_CLOSE)
                break;
            if (int r = parseValue(out, t, depth))
                return r;
            out += ',';
            t = nextToken();
            if (t == JSON_TOKEN_ARRAY_CLOSE)
                break;
            // A broken token here counts as a syntax error, whereas parseObject reports a lexical
            // one in the same position. The new reader has to keep that difference.
            if (t != JSON_TOKEN_COMMA)
                return JSON_ERR_SYNTAX;
        }
        out += ']';
        return JSON_OK;
    }

    int parseObject(std::string& out, int depth)
    {
        out += '{';
        for (;;) {
            JsonToken t = nextToken();
            if (t == JSON_TOKEN_OBJECT_CLOSE)
                break;
            if (t != JSON_TOKEN_STRING)
                return JSON_ERR_SYNTAX;
            // The name has to be copied out now, because a string value would replace token_.
            out += "k\"" + token_ + "\":";
            // The value's first token is read only after a colon. Otherwise lastToken_ stays at
            // the token found in the colon's place.
            const int r
                = nextToken() == JSON_TOKEN_COLON ? parseValue(out, nextToken(), depth) : JSON_ERR_SYNTAX;
            if (r != JSON_OK)
                return r;
            out += ',';
            t = nextToken();
            if (t == JSON_TOKEN_OBJECT_CLOSE)
                break;
            if (t != JSON_TOKEN_COMMA)
                return t == JSON_TOKEN_ERROR ? JSON_ERR_LEXICAL : JSON_ERR_SYNTAX;
        }
        out += '}';
        return JSON_OK;
    }

    Source* source_ = nullptr;
    unsigned char data_[128] = {};
    int position_ = 0;
    int length_ = 0;
    bool inputEnded_ = false;
    int line_ = 1;
    JsonToken lastToken_ = JSON_TOKEN_END;
    std::string token_;
    int32_t number_ = 0;
};

// ---- the reader under test, its tree dumped the same way ---------------------------------

void dump(const JsonValue* v, std::string& out)
{
    // Has to follow OldReader's format to the letter, down to the comma after the last element, or
    // equal trees would compare as different.
    switch (v->kind) {
    case JSON_INT:
        out += "i" + std::to_string(v->number);
        break;
    case JSON_STRING:
        out += "s\"" + std::string(static_cast<const String*>(v->payload)->text) + "\"";
        break;
    case JSON_ARRAY: {
        const Vector<JsonValue*>* elements = v->getArray();
        out += '[';
        for (int i = 0; i < elements->count; i++) {
            dump(elements->data[i], out);
            out += ',';
        }
        out += ']';
        break;
    }
    case JSON_OBJECT: {
        const Vector<JsonKeyValue*>* members = v->getObject();
        out += '{';
        for (int i = 0; i < members->count; i++) {
            out += "k\"" + std::string(members->data[i]->key.text) + "\":";
            dump(&members->data[i]->value, out);
            out += ',';
        }
        out += '}';
        break;
    }
    default:
        // OldReader starts no value with this mark, so a kind outside the four above shows up as a
        // mismatch.
        out += '?';
        break;
    }
}

Outcome parseNew(Json& json, Source& source)
{
    // Values in a braced list are evaluated left to right, so line and lastToken are read after
    // Parse has set them.
    Outcome o{json.Parse(readSource, nullptr, &source, nullptr), json.line, json.lastToken, ""};
    if (o.result == JSON_OK)
        dump(&json.root, o.tree);
    else if (json.root.kind != JSON_NONE)
        o.tree = "a tree left after an error";
    return o;
}

// Both readers over the first `length` bytes of `doc` in pieces of `piece`.
::testing::AssertionResult sameOutcome(const std::string& doc, size_t length, size_t piece)
{
    Source oldSource{&doc, length, piece, 0};
    Source newSource{&doc, length, piece, 0};
    const Outcome expected = OldReader().parse(oldSource);
    Json json;
    const Outcome actual = parseNew(json, newSource);
    if (actual == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << length << " of " << doc.size() << " bytes in pieces of " << piece
                                         << ": expected " << expected << "; got " << actual;
}

TEST(JsonReaderOracle, TruncationsOfTheRichModelFilesReadAsBefore)
{
    const std::string docs[]
        = {listrecords::fullDocument(listrecords::Variant::Aero),
           listrecords::fullDocument(listrecords::Variant::Heli), telemetrysound::fullDocument()};
    for (const std::string& doc : docs) {
        for (size_t piece : {1u, 7u, 128u})
            ASSERT_TRUE(sameOutcome(doc, doc.size(), piece));
        // Every truncation of the first 4 KB (every token kind at every place in a chunk,
        // chunks cut to other sizes too), and one in 61 over the whole file: a
        // truncation costs its length, so all of them would cost the square of the size.
        for (size_t length = 0; length < 4096; length++) {
            // length is not checked against the document, so each fixture must hold at least 4095
            // bytes for the reads to stay inside it.
            ASSERT_TRUE(sameOutcome(doc, length, 128));
            // Pieces of 5 to 124 bytes that change with the length, so chunk ends fall in
            // different places from one truncation to the next.
            ASSERT_TRUE(sameOutcome(doc, length, 5 + length % 120));
        }
        for (size_t length = 4096; length < doc.size(); length += 61)
            ASSERT_TRUE(sameOutcome(doc, length, 128));
    }
}

// Documents of random tokens and bytes from those that end strings and tokens,
// short strings and strings of 120..130 bytes across chunk ends, escapes,
// comments and control bytes.
std::string hostileDocument(std::mt19937& random)
{
    static const char* const pieces[] = {"{",
                                         "}",
                                         "[",
                                         "]",
                                         ":",
                                         ",",
                                         "\"",
                                         "\\",
                                         " ",
                                         "\n",
                                         "\t",
                                         "\r",
                                         "//",
                                         "// note\n",
                                         "/",
                                         "-",
                                         "0",
                                         "7",
                                         "-2147483648",
                                         "99999999999999999999",
                                         "\"a\"",
                                         "\"Type\"",
                                         "\"\\n\\t\\r\\\"\\\\\"",
                                         "\"\\u0041\"",
                                         "\"\\",
                                         "\"ab\\x\"",
                                         "a",
                                         "\x01",
                                         "\x1f",
                                         "\x7f",
                                         "\x80",
                                         "\xc3\xa9",
                                         "\xff",
                                         "\"11,0,0,0,1,4000,-1,0\""};
    // Starting with an open container lets the random tokens reach the array and object rules
    // instead of failing at the first one.
    std::string doc = random() % 2 ? "{" : "[";
    const int n = 1 + static_cast<int>(random() % 60);
    for (int i = 0; i < n; i++) {
        const unsigned pick = random() % 40;
        // There are 34 pieces and 40 picks, so six picks in forty give a long string instead.
        if (pick < sizeof pieces / sizeof pieces[0]) {
            doc += pieces[pick];
        } else {
            // A string of 120..130 bytes, plain or with a byte that ends it early.
            std::string s(120 + random() % 11, 'x');
            if (random() % 3 == 0)
                s[random() % s.size()] = "\"\\\x01\n"[random() % 4];
            doc += '"' + s + '"';
        }
    }
    // The one-byte string is needed because a literal with a leading zero byte would append
    // nothing. A zero byte is input, not its end, so the brace after it must not close the object.
    if (random() % 4 == 0)
        doc += std::string(1, '\0') + "}";
    return doc;
}

TEST(JsonReaderOracle, HostileDocumentsReadAsBefore)
{
    // The seed is fixed and the engine's output is set by the standard, so a document number in a
    // failure message names the same document on the next run.
    std::mt19937 random(20261216);
    for (int i = 0; i < 4000; i++) {
        const std::string doc = hostileDocument(random);
        // One-byte pieces put a refill before each byte; 127 and 128 sit just below and at the old
        // reader's buffer size.
        for (size_t piece : {1u, 3u, 64u, 127u, 128u})
            ASSERT_TRUE(sameOutcome(doc, doc.size(), piece)) << "document " << i;
    }
}

}  // namespace

}  // namespace test_json_reader_oracle
