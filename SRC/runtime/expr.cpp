/*
 * Evaluates an integer expression in a single pass, with no syntax tree. Characters come from
 * readChar, getToken groups them into tokens, and the parser keeps one token of look-ahead in
 * `token`. Each precedence level is a method that calls the next tighter one, from expression
 * (loosest) down to factor, which returns to expression for brackets, unary operators and call
 * arguments. A parser method expects its first token already in `token` and leaves there the first
 * one it did not use. `error` stays set until the next reset.
 */
#include "runtime/expr.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "runtime/stringcpp.h"

// A string's position is its ExprToken value, so a new token must go to the same place in both
// lists.
const char* const LexTexts[EXPR_TOKEN_COUNT] = {
    "EEOF",    "SEMICOL", "DASH",   "EQUAL",    "ASSIGN",   "LEQUAL",    "GEQUAL",    "NEQUAL",      "LESSER",
    "GREATER", "LSHIFT",  "RSHIFT", "PLUS",     "MINUS",    "MUL",       "DIV",       "AND",         "OR",
    "NOT",     "BIT_AND", "BIT_OR", "LBRACKET", "RBRACKET", "CONST_INT", "CONST_STR", "CONST_FLOAT", "ID",
};

namespace {

// These tests take an int so that -1, the end of the input, arrives unchanged; it belongs to no
// class, which is what stops the lexer's loops.
bool isLetter(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

int hexValue(int c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Everything is computed in 32 unsigned bits and read back as signed: no overflow can occur.
int32_t wrap(uint32_t v)
{
    return static_cast<int32_t>(v);
}

}  // namespace

void TokenData::clear()
{
    kind = TOKEN_OPERATOR;
    // `text` is the largest member of the union, so zeroing it also makes `code` 0, and with the
    // operator kind the token reads as EXPR_EEOF.
    std::memset(text, 0, sizeof text);
    length = 0;
}

int hexStrToInt(const char* text, int* value)
{
    uint32_t v = 0;
    for (const char* p = text; *p; p++) {
        const int d = hexValue(static_cast<unsigned char>(*p));
        if (d < 0)
            return 0;
        // Older digits are shifted out at the top: "123456789" ends as 0x23456789.
        v = v << 4 | uint32_t(d);
    }
    *value = wrap(v);
    return 1;
}

Expr::Expr(Resolver callback, void* context)
    : line(1), current(0), pushedBack(false), input(nullptr), error(false), callback(callback),
      context(context)
{
    token.clear();
}

Expr::~Expr()
{
}

// Must come before the first getToken on a new text. A null text is allowed and reads as empty
// input.
void Expr::reset(String* text)
{
    error = false;
    pushedBack = false;
    current = 0;
    line = 1;
    input = text;
    if (text)
        text->cursor = 0;
}

// ---- lexer ------------------------------------------------------------------------------------

int Expr::readChar()
{
    // One character can be given back. It was counted when first read, so a newline that is read
    // again does not raise `line` twice.
    if (pushedBack) {
        pushedBack = false;
        return current;
    }
    current = input ? input->utfGetChar() : -1;
    if (current == '\n')
        line++;
    return current;
}

bool Expr::appendText(TokenData& t, int c)
{
    // The array holds one byte more than TEXT_MAX, so the NUL still fits after the 16th character;
    // a 17th is refused and the caller turns that into a lexical error.
    if (t.length >= TokenData::TEXT_MAX)
        return false;
    t.text[t.length++] = char(c);
    t.text[t.length] = 0;
    return true;
}

int Expr::lexError(TokenData& t)
{
    t.clear();  // reads as the end of the input to the parser
    return EXPR_LEX_ERROR;
}

int Expr::getToken(TokenData& t)
{
    t.clear();
    int c = readChar();
    while (isSpace(c))
        c = readChar();
    if (c < 0)
        return EXPR_EEOF;

    int code = EXPR_LEX_ERROR;
    // The second character of a two-character operator, or the code of the one-character one.
    auto pair = [this](int second, int both, int alone) {
        if (readChar() == second)
            return both;
        // The character belongs to the next token: in "!5" the 5 is read, does not match '=', and
        // is given back.
        pushedBack = true;
        return alone;
    };
    switch (c) {
    case '/':
        code = EXPR_DIV;
        break;
    case ',':
        code = EXPR_DASH;
        break;
    case '+':
        code = EXPR_PLUS;
        break;
    case '-':
        code = EXPR_MINUS;
        break;
    case '*':
        code = EXPR_MUL;
        break;
    case '(':
        code = EXPR_LBRACKET;
        break;
    case ')':
        code = EXPR_RBRACKET;
        break;
    case '=':
        code = pair('=', EXPR_EQUAL, EXPR_ASSIGN);
        break;
    case '!':
        code = pair('=', EXPR_NEQUAL, EXPR_NOT);
        break;
    case '&':
        code = pair('&', EXPR_AND, EXPR_BIT_AND);
        break;
    case '|':
        code = pair('|', EXPR_OR, EXPR_BIT_OR);
        break;
    case '<':
        c = readChar();
        code = c == '=' ? EXPR_LEQUAL : c == '<' ? EXPR_LSHIFT : EXPR_LESSER;
        pushedBack = code == EXPR_LESSER;
        break;
    case '>':
        c = readChar();
        code = c == '=' ? EXPR_GEQUAL : c == '>' ? EXPR_RSHIFT : EXPR_GREATER;
        pushedBack = code == EXPR_GREATER;
        break;
    default:
        if (isLetter(c)) {
            t.kind = TOKEN_TEXT;
            appendText(t, c);
            for (c = readChar(); isLetter(c) || isDigit(c); c = readChar())
                if (!appendText(t, c))
                    return lexError(t);
            pushedBack = true;
            return EXPR_ID;
        }
        if (isDigit(c))
            return lexNumber(t, c);
        return lexError(t);
    }
    t.code = code;
    return code;
}

int Expr::lexNumber(TokenData& t, int first)
{
    t.kind = TOKEN_TEXT;
    appendText(t, first);
    int c = readChar();
    // The prefix letter is not stored, but the leading 0 is: "0x1F" is kept as "01F" and gives 31.
    // A length below 2 therefore means that no digit followed the x.
    if (first == '0' && (c == 'x' || c == 'X')) {
        for (c = readChar(); hexValue(c) >= 0; c = readChar())
            if (!appendText(t, c))
                return lexError(t);
        int value = 0;
        if (isLetter(c) || t.length < 2 || !hexStrToInt(t.text, &value))
            return lexError(t);
        pushedBack = true;
        t.kind = TOKEN_INT;
        t.value = value;
        return EXPR_CONST_INT;
    }
    if (first == '0' && (c == 'b' || c == 'B')) {
        for (c = readChar(); c == '0' || c == '1'; c = readChar())
            if (!appendText(t, c))
                return lexError(t);
        uint32_t v = 0;
        // Starts at 1 to skip the prefix's 0: "0b101" is kept as "0101" and gives 5.
        for (int i = 1; i < t.length; i++)
            v = v << 1 | uint32_t(t.text[i] - '0');
        pushedBack = true;
        t.kind = TOKEN_INT;
        t.value = wrap(v);
        return EXPR_CONST_INT;
    }
    for (; isDigit(c); c = readChar())
        if (!appendText(t, c))
            return lexError(t);
    if (c == '.')
        return appendText(t, c) ? lexFraction(t) : lexError(t);
    if (c == 'e' || c == 'E')
        return lexExponent(t);
    if (isLetter(c))
        return lexError(t);
    // The low 32 bits of the decimal number.
    uint32_t v = 0;
    // The sum must be complete before `value` is stored, because both share the union's bytes with
    // `text`. 4294967295 wraps to -1.
    for (int i = 0; i < t.length; i++)
        v = v * 10u + uint32_t(t.text[i] - '0');
    pushedBack = true;
    t.kind = TOKEN_INT;
    t.value = wrap(v);
    return EXPR_CONST_INT;
}

int Expr::lexFraction(TokenData& t)
{
    int c = readChar();
    for (; isDigit(c); c = readChar())
        if (!appendText(t, c))
            return lexError(t);
    if (c == 'e' || c == 'E')
        return lexExponent(t);
    if (isLetter(c) || c == '.')
        return lexError(t);
    pushedBack = true;
    return finishFloat(t);
}

// Entered with the 'e' read and not yet stored.
int Expr::lexExponent(TokenData& t)
{
    if (!appendText(t, 'e'))
        return lexError(t);
    int c = readChar();
    if (c == '+' || c == '-') {
        if (!appendText(t, c))
            return lexError(t);
        c = readChar();
    }
    int digits = 0;
    for (; isDigit(c); c = readChar(), digits++)
        if (!appendText(t, c))
            return lexError(t);
    // The exponent needs at least one digit, so "1e" and "1e+" are errors.
    if (isLetter(c) || c == '.' || digits == 0)
        return lexError(t);
    pushedBack = true;
    return finishFloat(t);
}

int Expr::finishFloat(TokenData& t)
{
    // Read as the language writes it, whatever the desktop's locale: under one that writes decimals
    // with a comma, strtod would read "1.5" as 1.
    double value = 0;
    if (std::from_chars(t.text, t.text + t.length, value).ec == std::errc::result_out_of_range)
        value = std::strchr(t.text, '-') ? 0.0 : HUGE_VAL;  // only an exponent has a sign
    const float f = float(value);
    t.kind = TOKEN_FLOAT;
    // The digits are cleared before the number is stored over them, so no stale characters remain
    // behind the float.
    std::memset(t.text, 0, sizeof t.text);
    t.number = f;
    return EXPR_CONST_FLOAT;
}

// ---- parser -----------------------------------------------------------------------------------
// One token of look-ahead in `token`. The lexer's result is not looked at: a lexical error leaves
// an empty token, which reads as the end of the input. A failed operand counts as 0 and the
// evaluation goes on, so that a formatted label still has a value to show.

void Expr::advance()
{
    getToken(token);
}

bool Expr::at(int code) const
{
    // The kind must be tested too: the constant 12 shares its storage with `code` and would
    // otherwise look like EXPR_PLUS.
    return token.kind == TOKEN_OPERATOR && token.code == code;
}

int32_t Expr::fail()
{
    // The offending token is not consumed, so the calling level can carry on from it: in "1 + * 3"
    // the missing operand is 0, then 0 * 3 is added, giving 1 with `error` set.
    error = true;
    return 0;
}

int Expr::parseString(String* text)
{
    reset(text);
    advance();
    const int32_t value = expression();
    if (getToken(token) != EXPR_EEOF)
        error = true;  // more than one token after the end of the expression
    return value;
}

// && and || share a level and never short-circuit: both operands are evaluated.
int32_t Expr::expression()
{
    // Operators of the shared level group from left to right: 1 || 0 && 0 is (1 || 0) && 0, which
    // is 0, where C gives 1.
    int32_t v = bitOperations();
    while (at(EXPR_AND) || at(EXPR_OR)) {
        const bool isAnd = at(EXPR_AND);
        advance();
        const int32_t r = bitOperations();
        v = isAnd ? (v != 0 && r != 0) : (v != 0 || r != 0);
    }
    return v;
}

int32_t Expr::bitOperations()
{
    // & and | share a level as well: 1 | 2 & 4 is (1 | 2) & 4, which is 0.
    int32_t v = equality();
    while (at(EXPR_BIT_AND) || at(EXPR_BIT_OR)) {
        const bool isAnd = at(EXPR_BIT_AND);
        advance();
        const int32_t r = equality();
        v = isAnd ? (v & r) : (v | r);
    }
    return v;
}

// Comparisons chain: 3 > 2 > 1 compares the 1 of 3 > 2 with 1.
int32_t Expr::equality()
{
    int32_t v = bitShift();
    for (;;) {
        // The operator is saved before advance overwrites `token`; -1 stands for a token that is
        // no operator and matches no comparison.
        const int op = token.kind == TOKEN_OPERATOR ? token.code : -1;
        if (op != EXPR_EQUAL && op != EXPR_NEQUAL && op != EXPR_LESSER && op != EXPR_LEQUAL
            && op != EXPR_GREATER && op != EXPR_GEQUAL)
            return v;
        advance();
        const int32_t r = bitShift();
        switch (op) {
        case EXPR_EQUAL:
            v = v == r;
            break;
        case EXPR_NEQUAL:
            v = v != r;
            break;
        case EXPR_LESSER:
            v = v < r;
            break;
        case EXPR_LEQUAL:
            v = v <= r;
            break;
        case EXPR_GREATER:
            v = v > r;
            break;
        default:
            v = v >= r;
            break;
        }
    }
}

// The count is taken modulo 32; >> keeps the sign, done on the complement for negatives.
int32_t Expr::bitShift()
{
    int32_t v = plusMinus();
    while (at(EXPR_LSHIFT) || at(EXPR_RSHIFT)) {
        const bool left = at(EXPR_LSHIFT);
        advance();
        // A count of 33 shifts by 1. For a right shift of -8 by 1, the complement 7 becomes 3, and
        // its complement is -4.
        const unsigned n = uint32_t(plusMinus()) & 31u;
        const uint32_t u = uint32_t(v);
        if (left)
            v = wrap(u << n);
        else
            v = v < 0 ? wrap(~(~u >> n)) : wrap(u >> n);
    }
    return v;
}

int32_t Expr::plusMinus()
{
    int32_t v = term();
    while (at(EXPR_PLUS) || at(EXPR_MINUS)) {
        const bool plus = at(EXPR_PLUS);
        advance();
        // Unsigned arithmetic makes overflow wrap: 2147483647 + 1 gives -2147483648.
        const uint32_t r = uint32_t(term());
        v = plus ? wrap(uint32_t(v) + r) : wrap(uint32_t(v) - r);
    }
    return v;
}

// A zero divisor fails and keeps the dividend; INT_MIN / -1 stays INT_MIN.
int32_t Expr::term()
{
    int32_t v = factor();
    while (at(EXPR_MUL) || at(EXPR_DIV)) {
        const bool mul = at(EXPR_MUL);
        advance();
        const int32_t r = factor();
        // Division by -1 is a negation because INT_MIN / -1 does not fit in a signed result. Other
        // quotients truncate towards zero. An operand that failed counts as 0, so as a divisor it
        // also keeps the dividend.
        if (mul)
            v = wrap(uint32_t(v) * uint32_t(r));
        else if (r == 0)
            error = true;
        else if (r == -1)
            v = wrap(0u - uint32_t(v));
        else
            v /= r;
    }
    return v;
}

// Unary - and ! take everything up to the end of their group: -1+2 is -3.
int32_t Expr::factor()
{
    if (token.kind == TOKEN_INT) {
        const int32_t v = token.value;
        advance();
        return v;
    }
    if (token.kind == TOKEN_TEXT)
        return call();
    // The operand is a whole expression, so looser operators are taken in too: 2 * -3 + 4 is 2 *
    // -(3 + 4), which is -14, and !0 && 0 is !(0 && 0), which is 1. Brackets limit it: (-1) + 2 is
    // 1.
    if (at(EXPR_MINUS)) {
        advance();
        return wrap(0u - uint32_t(expression()));
    }
    if (at(EXPR_NOT)) {
        advance();
        return expression() == 0;
    }
    if (at(EXPR_LBRACKET)) {
        advance();
        const int32_t v = expression();
        // A missing closing bracket sets `error` but keeps the inner value.
        if (at(EXPR_RBRACKET))
            advance();
        else
            error = true;
        return v;
    }
    return fail();  // an operator, the end, or a float constant
}

// name ( [expression {, expression}] [,] ): every name is a call of the callback.
int32_t Expr::call()
{
    if (!callback)
        return fail();
    char name[TokenData::TEXT_MAX + 1];
    // Copied because the next advance overwrites the token. Name and arguments are locals, so a
    // nested call such as f(g(1), 2) leaves the outer call's values alone.
    std::memcpy(name, token.text, sizeof name);
    advance();
    if (!at(EXPR_LBRACKET))
        return fail();
    advance();
    int32_t args[MAX_ARGS] = {};
    int argc = 0;
    while (!at(EXPR_RBRACKET)) {
        // A ninth argument fails the call before it can be written past the array.
        if (argc == MAX_ARGS)
            return fail();
        args[argc++] = expression();
        // An argument must be followed by a comma or the closing bracket. This also ends the loop
        // on cut-off text, where expression returns 0 without consuming anything.
        if (at(EXPR_DASH))
            advance();
        else if (!at(EXPR_RBRACKET))
            return fail();
    }
    bool ok = false;
    const int32_t v = callback(name, argc, args, &ok, context);
    if (!ok)
        return fail();
    // Until here the closing bracket is the look-ahead; stepping over it gives the calling level
    // the token after the call.
    advance();
    return v;
}
