// The expression evaluator: one table of texts with their token listing, value, error flag and
// callback calls; the hexadecimal helper; random texts; and the deepest nesting a String holds,
// evaluated on a thread with a small stack.

#include "runtime/expr.h"
#include "runtime/stringcpp.h"

#include "commalocale.h"
#include "tempuserdir.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <pthread.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace test_expr {

namespace {

// "no" refuses; "sum" adds its arguments; any other name gives argc * 100 + its length.
int callback(const char* name, int argc, int* args, bool* ok, void* context)
{
    if (context)
        ++*static_cast<int*>(context);
    if (std::strcmp(name, "no") == 0)
        return 0;
    *ok = true;
    if (std::strcmp(name, "sum") == 0) {
        int s = 0;
        for (int i = 0; i < argc; i++)
            s += args[i];
        return s;
    }
    return argc * 100 + int(std::strlen(name));
}

// The tokens of a text as the expression tester lists them: the code's name, "=value" for a
// constant, ":text" for a name, and "ERR@line" for a lexical error.
std::string listTokens(const char* text)
{
    String s(text);
    Expr e(callback, nullptr);
    e.reset(&s);
    std::string out;
    TokenData t;
    for (int guard = 0; guard < 300; guard++) {
        const int code = e.getToken(t);
        if (code == 0)
            break;
        if (!out.empty())
            out += ' ';
        if (code < 0) {
            out += "ERR@" + std::to_string(e.line);
            continue;
        }
        out += LexTexts[code];
        char value[32];
        if (t.kind == TOKEN_INT)
            out += "=" + std::to_string(t.value);
        else if (t.kind == TOKEN_TEXT)
            out += std::string(":") + t.text;
        else if (t.kind == TOKEN_FLOAT && std::snprintf(value, sizeof value, "=%g", double(t.number)) > 0)
            out += value;
    }
    return out;
}

}  // namespace

TEST(Expr, TextsGiveTokensValuesAndErrors)
{
    struct Row {
        const char* text;
        const char* tokens;
        int value;
        bool error;
        int calls;
    };
    const Row rows[] = {
        // The lexer's codes, names and operators
        {"1 , == = <= >= != < > << >> + - * / && || ! & | ( )",
         "CONST_INT=1 DASH EQUAL ASSIGN LEQUAL GEQUAL NEQUAL LESSER GREATER LSHIFT RSHIFT PLUS MINUS MUL DIV "
         "AND "
         "OR NOT BIT_AND BIT_OR LBRACKET RBRACKET",
         1, true, 0},
        {"", "", 0, true, 0},
        {" \t\v\f\r", "", 0, true, 0},
        // Precedence, grouping, division
        {"1+2*3", "CONST_INT=1 PLUS CONST_INT=2 MUL CONST_INT=3", 7, false, 0},
        {"(1+2)*3", "LBRACKET CONST_INT=1 PLUS CONST_INT=2 RBRACKET MUL CONST_INT=3", 9, false, 0},
        {"7/2", "CONST_INT=7 DIV CONST_INT=2", 3, false, 0},
        {"-7/2", "MINUS CONST_INT=7 DIV CONST_INT=2", -3, false, 0},
        {"7/0", "CONST_INT=7 DIV CONST_INT=0", 7, true, 0},  // the dividend stays
        {"7/0+1", "CONST_INT=7 DIV CONST_INT=0 PLUS CONST_INT=1", 8, true, 0},
        // Unary minus and not take the rest of their group
        {"-1+2", "MINUS CONST_INT=1 PLUS CONST_INT=2", -3, false, 0},
        {"2*-3+1", "CONST_INT=2 MUL MINUS CONST_INT=3 PLUS CONST_INT=1", -8, false, 0},
        {"(-1)+2", "LBRACKET MINUS CONST_INT=1 RBRACKET PLUS CONST_INT=2", 1, false, 0},
        {"!0 && 0", "NOT CONST_INT=0 AND CONST_INT=0", 1, false, 0},
        {"!5", "NOT CONST_INT=5", 0, false, 0},
        // Shifts
        {"1 << 33", "CONST_INT=1 LSHIFT CONST_INT=33", 2, false, 0},
        {"1 << 32", "CONST_INT=1 LSHIFT CONST_INT=32", 1, false, 0},
        {"-8 >> 1", "MINUS CONST_INT=8 RSHIFT CONST_INT=1", -4, false, 0},
        {"(0-16) >> 2", "LBRACKET CONST_INT=0 MINUS CONST_INT=16 RBRACKET RSHIFT CONST_INT=2", -4, false, 0},
        {"(0-1) >> 31", "LBRACKET CONST_INT=0 MINUS CONST_INT=1 RBRACKET RSHIFT CONST_INT=31", -1, false, 0},
        {"(0-1) << 31", "LBRACKET CONST_INT=0 MINUS CONST_INT=1 RBRACKET LSHIFT CONST_INT=31", INT_MIN, false,
         0},
        {"1 << (0-1)", "CONST_INT=1 LSHIFT LBRACKET CONST_INT=0 MINUS CONST_INT=1 RBRACKET", INT_MIN, false,
         0},
        // 32-bit wrapping, never an overflow
        {"2147483647 + 1", "CONST_INT=2147483647 PLUS CONST_INT=1", INT_MIN, false, 0},
        {"2147483647 * 2", "CONST_INT=2147483647 MUL CONST_INT=2", -2, false, 0},
        {"0 - 2147483648 - 1", "CONST_INT=0 MINUS CONST_INT=-2147483648 MINUS CONST_INT=1", INT_MAX, false,
         0},
        {"(0-2147483647-1) / -1",
         "LBRACKET CONST_INT=0 MINUS CONST_INT=2147483647 MINUS CONST_INT=1 RBRACKET DIV MINUS CONST_INT=1",
         INT_MIN, false, 0},
        {"-2147483648", "MINUS CONST_INT=-2147483648", INT_MIN, false, 0},
        {"4294967297", "CONST_INT=1", 1, false, 0},
        {"99999999999", "CONST_INT=1215752191", 1215752191, false, 0},
        // Constants
        {"0x1F", "CONST_INT=31", 31, false, 0},
        {"0X10", "CONST_INT=16", 16, false, 0},
        {"0xFFFFFFFF", "CONST_INT=-1", -1, false, 0},
        {"0x123456789", "CONST_INT=591751049", 0x23456789, false, 0},
        {"0x123456789ABCDEF", "CONST_INT=-1985229329", int(0x89ABCDEF), false, 0},  // 15 digits
        {"0x123456789ABCDEF0", "ERR@1", 0, true, 0},                                // 16 digits
        {"0b101", "CONST_INT=5", 5, false, 0},
        {"0B111111111111111", "CONST_INT=32767", 32767, false, 0},
        {"0b1111111111111111", "ERR@1", 0, true, 0},
        {"0b", "CONST_INT=0", 0, false, 0},
        {"0b12", "CONST_INT=1 CONST_INT=2", 1, false, 0},
        {"012", "CONST_INT=12", 12, false, 0},
        {"0x", "ERR@1", 0, true, 0},
        {"0x+1", "ERR@1 CONST_INT=1", 0, true, 0},
        {"0x1g", "ERR@1", 0, true, 0},
        {"12ab", "ERR@1 ID:b", 0, true, 0},
        {"1.5", "CONST_FLOAT=1.5", 0, true, 0},
        {"1e3", "CONST_FLOAT=1000", 0, true, 0},
        {"2.5E-1", "CONST_FLOAT=0.25", 0, true, 0},
        {"5.", "CONST_FLOAT=5", 0, true, 0},
        {"1+2.0", "CONST_INT=1 PLUS CONST_FLOAT=2", 1, true, 0},
        {"1.2.3", "ERR@1 CONST_INT=3", 0, true, 0},
        {"1.5x", "ERR@1", 0, true, 0},
        {"1e", "ERR@1", 0, true, 0},
        {"1e+", "ERR@1", 0, true, 0},
        {"1e5.", "ERR@1", 0, true, 0},
        {"123456789012345.5", "ERR@1", 0, true, 0},  // the seventeenth character
        // Comparisons chain, && and || share a level, so do & and |
        {"1 < 2 == 1", "CONST_INT=1 LESSER CONST_INT=2 EQUAL CONST_INT=1", 1, false, 0},
        {"3 > 2 > 1", "CONST_INT=3 GREATER CONST_INT=2 GREATER CONST_INT=1", 0, false, 0},
        {"2 >= 2 != 0 <= 1", "CONST_INT=2 GEQUAL CONST_INT=2 NEQUAL CONST_INT=0 LEQUAL CONST_INT=1", 1, false,
         0},
        {"5 & 3 | 8", "CONST_INT=5 BIT_AND CONST_INT=3 BIT_OR CONST_INT=8", 9, false, 0},
        {"8 | 6 & 3", "CONST_INT=8 BIT_OR CONST_INT=6 BIT_AND CONST_INT=3", 2, false, 0},
        {"1 || 1 && 0", "CONST_INT=1 OR CONST_INT=1 AND CONST_INT=0", 0, false, 0},
        {"1 || x(1)", "CONST_INT=1 OR ID:x LBRACKET CONST_INT=1 RBRACKET", 1, false, 1},  // no short circuit
        {"0 && no()", "CONST_INT=0 AND ID:no LBRACKET RBRACKET", 0, true, 1},
        // Calls
        {"f", "ID:f", 0, true, 0},
        {"f 1", "ID:f CONST_INT=1", 0, true, 0},
        {"f()", "ID:f LBRACKET RBRACKET", 1, false, 1},
        {"f(1,)", "ID:f LBRACKET CONST_INT=1 DASH RBRACKET", 101, false, 1},
        {"sum(1, 2*3, (4))",
         "ID:sum LBRACKET CONST_INT=1 DASH CONST_INT=2 MUL CONST_INT=3 DASH LBRACKET CONST_INT=4 "
         "RBRACKET RBRACKET",
         11, false, 1},
        {"sum(-1, 2)", "ID:sum LBRACKET MINUS CONST_INT=1 DASH CONST_INT=2 RBRACKET", 1, false, 1},
        {"f(1,2,3,4,5,6,7,8)", nullptr, 801, false, 1},
        {"f(1,2,3,4,5,6,7,8,)", nullptr, 801, false, 1},
        {"f(1,2,3,4,5,6,7,8,9)", nullptr, 0, true, 0},
        {"sum(1 2)", "ID:sum LBRACKET CONST_INT=1 CONST_INT=2 RBRACKET", 0, true, 0},
        {"sum(1", "ID:sum LBRACKET CONST_INT=1", 0, true, 0},
        {"no(1) + 5", "ID:no LBRACKET CONST_INT=1 RBRACKET PLUS CONST_INT=5", 0, true, 1},
        {"sum(sum(1,2),sum(3))", nullptr, 6, false, 3},
        {"f0x1()", "ID:f0x1 LBRACKET RBRACKET", 4, false, 1},
        {"abcdefghijklmnop()", "ID:abcdefghijklmnop LBRACKET RBRACKET", 16, false, 1},
        {"abcdefghijklmnopq()", "ERR@1 LBRACKET RBRACKET", 0, true, 0},
        // Where the expression stops, and what may follow it
        {"1 2", "CONST_INT=1 CONST_INT=2", 1, false, 0},
        {"1 2 3", "CONST_INT=1 CONST_INT=2 CONST_INT=3", 1, true, 0},
        {"1 $", "CONST_INT=1 ERR@1", 1, false, 0},
        {"1 $ 2", "CONST_INT=1 ERR@1 CONST_INT=2", 1, true, 0},
        {"1;", "CONST_INT=1 ERR@1", 1, false, 0},
        {"1 ) )", "CONST_INT=1 RBRACKET RBRACKET", 1, true, 0},
        {"1 = 2", "CONST_INT=1 ASSIGN CONST_INT=2", 1, true, 0},
        {"(1", "LBRACKET CONST_INT=1", 1, true, 0},
        {"1 + * 2", "CONST_INT=1 PLUS MUL CONST_INT=2", 1, true, 0},  // the missing operand is 0
        {"_a", "ERR@1 ID:a", 0, true, 0},
        {"\"a\"", "ERR@1 ID:a ERR@1", 0, true, 0},
        {"1 + \xC3\xA4", "CONST_INT=1 PLUS ERR@1", 1, true, 0},
        {"1 + \xFF"
         "2",
         "CONST_INT=1 PLUS", 1, true, 0},  // an invalid sequence ends the input
        // The line counter: a newline counts once, also when it ended a token
        {"1\n\n$", "CONST_INT=1 ERR@3", 1, false, 0},
        {"1 +\n2 +\n$", "CONST_INT=1 PLUS CONST_INT=2 PLUS ERR@3", 3, true, 0},
        {"sum(\n1,\n2\n)", nullptr, 3, false, 1},
    };
    for (const Row& r : rows) {
        if (r.tokens) {
            EXPECT_EQ(listTokens(r.text), r.tokens) << r.text;
        }
        int calls = 0;
        Expr e(callback, &calls);
        String text(r.text);
        EXPECT_EQ(e.parseString(&text), r.value) << r.text;
        EXPECT_EQ(e.error, r.error) << r.text;
        EXPECT_EQ(calls, r.calls) << r.text;
    }
}

// The comma-decimal locale compiled into the folder: null when the system cannot make one.
locale_t commaDecimalLocale(const std::string& folder)
{
    if (!compileCommaDecimalLocale(folder))
        return nullptr;
    const char* old = std::getenv("LOCPATH");
    const std::string saved = old ? old : "";
    setenv("LOCPATH", folder.c_str(), 1);
#if defined(__SANITIZE_ADDRESS__)
    // The C library's newlocale keeps its list of locale folders for good once LOCPATH is set.
    __lsan::ScopedDisabler keptByTheLibrary;
#endif
    locale_t comma = newlocale(LC_NUMERIC_MASK, COMMA_LOCALE, nullptr);
    if (old)
        setenv("LOCPATH", saved.c_str(), 1);
    else
        unsetenv("LOCPATH");
    return comma;
}

// The desktop's language may write decimals with a comma; the expression language does not.
TEST(Expr, FloatConstantsReadTheSameUnderACommaDecimalLocale)
{
    TempUserDir dir;
    const locale_t comma = commaDecimalLocale(dir.path());
    if (!comma)
        GTEST_SKIP() << "no localedef to make a comma-decimal locale";
    const char* const texts[] = {"1.5", "2.5e10", "0.25", "5.", "1e400", "1e-400"};
    const float values[] = {1.5f, 2.5e10f, 0.25f, 5.0f, HUGE_VALF, 0.0f};
    float read[6] = {};
    const locale_t previous = uselocale(comma);  // this thread only
    for (int i = 0; i < 6; i++) {
        String text(texts[i]);
        Expr e(callback, nullptr);
        e.reset(&text);
        TokenData t;
        if (e.getToken(t) == EXPR_CONST_FLOAT)
            read[i] = t.number;
    }
    uselocale(previous);
    freelocale(comma);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(read[i], values[i]) << texts[i];
}

TEST(Expr, WithoutCallbackNamesFailAndTheObjectStartsOverOnEachText)
{
    Expr e(nullptr, nullptr);
    String call("1 + f(2)");
    EXPECT_EQ(e.parseString(&call), 1);
    EXPECT_TRUE(e.error);

    // The same object, a new text: error, cursor and line start over.
    String fine("2\n*\n3");
    EXPECT_EQ(e.parseString(&fine), 6);
    EXPECT_FALSE(e.error);
    EXPECT_EQ(e.line, 3);
    EXPECT_EQ(e.parseString(&fine), 6);
    EXPECT_EQ(e.line, 3);

    e.reset(nullptr);
    TokenData t;
    EXPECT_EQ(e.getToken(t), EXPR_EEOF);
    EXPECT_EQ(e.parseString(nullptr), 0);
    EXPECT_TRUE(e.error);
}

TEST(Expr, HexStrToInt)
{
    struct Row {
        const char* text;
        int result;
        int value;
    };
    const Row rows[] = {
        {"", 1, 0},
        {"1f", 1, 31},
        {"ABCDEF", 1, 0xABCDEF},
        {"FFFFFFFF", 1, -1},
        {"123456789", 1, 0x23456789},  // the last eight digits
        {"12g", 0, 77},                // untouched
        {"0x1", 0, 77},
        {" 1", 0, 77},
    };
    for (const Row& r : rows) {
        int value = 77;
        EXPECT_EQ(hexStrToInt(r.text, &value), r.result) << r.text;
        EXPECT_EQ(value, r.value) << r.text;
    }
}

// Random texts of the language's characters, broken UTF-8 and stray bytes: every text ends in a
// value, the cursor never passes the end, and the sanitizers see no read past the String.
TEST(Expr, RandomTextsNeverReadPastTheirString)
{
    static const char alphabet[] = "0123456789abefxXbB_ +-*/(),.<>=!&|\n\t$;\"\xC3\xA4\xFF\x80";
    std::mt19937 random(20261215);
    int errors = 0;
    for (int round = 0; round < 20000; round++) {
        std::string text(random() % 255, ' ');
        for (char& c : text)
            c = alphabet[random() % (sizeof alphabet - 1)];
        String s(text.c_str());
        int calls = 0;
        Expr e(callback, &calls);
        e.parseString(&s);
        errors += e.error;
        ASSERT_LE(s.cursor, s.length) << text;
        TokenData t;
        e.reset(&s);
        int guard = 0;
        while (e.getToken(t) != EXPR_EEOF && guard < 300)
            guard++;
        ASSERT_LT(guard, 300) << text;  // every token takes at least one character
        ASSERT_LE(t.length, TokenData::TEXT_MAX);
    }
    EXPECT_GT(errors, 0);
}

// The deepest nesting a String holds (254 bytes of '(', '-', '!' or calls) evaluated on a
// thread whose stack is an eighth of a megabyte: the firmware thread has the system's default
// of several megabytes. The depth needs no bound of its own.
struct DeepRun {
    std::string text;
    int value = 0;
    bool error = false;
};

void* evaluateDeep(void* arg)
{
    auto* run = static_cast<DeepRun*>(arg);
    String s(run->text.c_str());
    Expr e(callback, nullptr);
    run->value = e.parseString(&s);
    run->error = e.error;
    return nullptr;
}

TEST(Expr, DeepestNestingFitsASmallStack)
{
    std::string deep;
    for (int i = 0; i < 84; i++)
        deep += "f(";
    deep += "1" + std::string(84, ')');
    struct Row {
        std::string text;
        int value;
        bool error;
    };
    const Row rows[] = {
        {std::string(126, '(') + "7" + std::string(126, ')'), 7, false},
        {std::string(254, '('), 0, true},
        {std::string(253, '-') + "1", -1, false},
        {std::string(254, '-'), 0, true},
        {std::string(254, '!'), 0, true},
        {deep, 101, false},
    };
    for (const Row& r : rows) {
        ASSERT_LE(r.text.size(), size_t(String::MAX_LENGTH));
        DeepRun run;
        run.text = r.text;
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr,
                                  128 * 1024
                                      * (
#if defined(__SANITIZE_ADDRESS__)
                                          4
#else
                                          1
#endif
                                          ));
        pthread_t thread;
        ASSERT_EQ(pthread_create(&thread, &attr, evaluateDeep, &run), 0);
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attr);
        EXPECT_EQ(run.value, r.value) << r.text;
        EXPECT_EQ(run.error, r.error) << r.text;
    }
}

}  // namespace test_expr
