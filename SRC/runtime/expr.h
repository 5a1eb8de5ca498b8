#pragma once
// The integer expression evaluator of device descriptions.

#include <cstdint>

class String;

// STAND-IN (device layer): Expr evaluates only integer literals, identifiers and calls
// through the resolver, unary minus, + - * / and parentheses.
class Expr {
public:
    static constexpr int MAX_ARGS = 8;

    // Resolves an identifier (argc 0) or a function call: the value, with *ok cleared on
    // failure.
    typedef int (*Resolver)(const char* name, int argc, int* args, bool* ok, void* context);

    bool error;  // set by parseString on any failure; the value is then not meaningful

    Expr(Resolver resolver, void* context);
    ~Expr();

    // Evaluates the whole text as a 32-bit expression (arithmetic wraps).
    int parseString(String* text);

private:
    static constexpr int MAX_DEPTH = 32;  // nesting of parentheses and calls

    Resolver m_resolver;
    void* m_context;
    const char* m_p;
    int m_depth;

    void skipSpaces();
    bool accept(char c);
    int32_t sum();
    int32_t product();
    int32_t unary();
    int32_t primary();
    int32_t number();
    int32_t identifier();
    int32_t fail();
};
