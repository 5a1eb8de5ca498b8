#pragma once
// The integer expression evaluator of device descriptions and formatted labels: a small C-like
// language over signed 32-bit integers whose every name is a function call that the caller's
// callback resolves. It reads its text through a String's read cursor and allocates nothing.

#include <cstdint>

class String;

// Token codes of getToken, indexes into LexTexts. SEMICOL and CONST_STR are never produced.
enum ExprToken : int {
    EXPR_EEOF = 0,
    EXPR_SEMICOL = 1,
    EXPR_DASH = 2,  // ','
    EXPR_EQUAL = 3,
    EXPR_ASSIGN = 4,
    EXPR_LEQUAL = 5,
    EXPR_GEQUAL = 6,
    EXPR_NEQUAL = 7,
    EXPR_LESSER = 8,
    EXPR_GREATER = 9,
    EXPR_LSHIFT = 10,
    EXPR_RSHIFT = 11,
    EXPR_PLUS = 12,
    EXPR_MINUS = 13,
    EXPR_MUL = 14,
    EXPR_DIV = 15,
    EXPR_AND = 16,
    EXPR_OR = 17,
    EXPR_NOT = 18,
    EXPR_BIT_AND = 19,
    EXPR_BIT_OR = 20,
    EXPR_LBRACKET = 21,
    EXPR_RBRACKET = 22,
    EXPR_CONST_INT = 23,
    EXPR_CONST_STR = 24,
    EXPR_CONST_FLOAT = 25,
    EXPR_ID = 26,
    EXPR_TOKEN_COUNT = 27,
    EXPR_LEX_ERROR = -1,
};

// The names of the token codes, for listing tokens.
extern const char* const LexTexts[EXPR_TOKEN_COUNT];

// Token kinds.
enum : uint32_t { TOKEN_OPERATOR = 0, TOKEN_INT = 1, TOKEN_TEXT = 2, TOKEN_FLOAT = 3 };

struct TokenData {
    static constexpr int TEXT_MAX = 16;

    uint32_t kind;  // TOKEN_*; TOKEN_TEXT is also the state while a number is read
    union {
        int32_t code;             // TOKEN_OPERATOR: the token code, 0 at the end
        int32_t value;            // TOKEN_INT
        float number;             // TOKEN_FLOAT
        char text[TEXT_MAX + 1];  // TOKEN_TEXT, NUL-terminated
    };
    uint8_t length;  // characters in text

    void clear();
};

// When every character is a hexadecimal digit: stores the value (only the last eight digits
// count) and returns 1; otherwise returns 0 and leaves *value alone. "" gives 0.
int hexStrToInt(const char* text, int* value);

class Expr {
public:
    static constexpr int MAX_ARGS = 8;

    // Resolves a call: `name` with `argc` values at `args`. *ok arrives false; the callback sets
    // it to accept the call, and its result is the call's value.
    typedef int (*Resolver)(const char* name, int argc, int* args, bool* ok, void* context);

    int32_t line;     // 1 after a reset, plus each newline read
    int32_t current;  // the last character read, -1 once the input is exhausted
    bool pushedBack;  // `current` is to be read again
    String* input;    // not owned
    TokenData token;  // the parser's look-ahead
    bool error;       // an evaluation failed; the value returned is then a best effort
    Resolver callback;
    void* context;

    Expr(Resolver callback, void* context);
    ~Expr();

    // Starts over on `text` (rewinding its read cursor).
    void reset(String* text);
    // The next token into t: its code, 0 at the end, -1 on a lexical error (t then empty).
    int getToken(TokenData& t);
    // Evaluates the whole text; `error` tells whether the value can be trusted.
    int parseString(String* text);

private:
    int readChar();
    bool appendText(TokenData& t, int c);
    int lexError(TokenData& t);
    int lexNumber(TokenData& t, int first);
    int lexFraction(TokenData& t);
    int lexExponent(TokenData& t);
    int finishFloat(TokenData& t);

    void advance();
    bool at(int code) const;
    int32_t fail();
    int32_t expression();
    int32_t bitOperations();
    int32_t equality();
    int32_t bitShift();
    int32_t plusMinus();
    int32_t term();
    int32_t factor();
    int32_t call();
};
