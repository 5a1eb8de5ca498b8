#include "runtime/expr.h"

#include "runtime/stringcpp.h"

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isIdentStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isIdentChar(char c)
{
    return isIdentStart(c) || isDigit(c) || c == '.';
}

int hexDigit(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// 32-bit arithmetic that wraps instead of overflowing.
int32_t wrap(uint32_t v)
{
    return static_cast<int32_t>(v);
}

}  // namespace

Expr::Expr(Resolver resolver, void* context)
    : error(false), m_resolver(resolver), m_context(context), m_p(""), m_depth(0)
{
}

Expr::~Expr()
{
}

int Expr::parseString(String* text)
{
    error = false;
    m_depth = 0;
    m_p = text ? text->text : "";
    const int32_t value = sum();
    skipSpaces();
    if (!error && *m_p != 0)
        error = true;  // text left over
    return error ? 0 : value;
}

int32_t Expr::fail()
{
    error = true;
    return 0;
}

void Expr::skipSpaces()
{
    while (*m_p == ' ' || *m_p == '\t')
        ++m_p;
}

bool Expr::accept(char c)
{
    skipSpaces();
    if (*m_p != c)
        return false;
    ++m_p;
    return true;
}

int32_t Expr::sum()
{
    int32_t value = product();
    while (!error) {
        if (accept('+'))
            value = wrap(uint32_t(value) + uint32_t(product()));
        else if (accept('-'))
            value = wrap(uint32_t(value) - uint32_t(product()));
        else
            break;
    }
    return value;
}

int32_t Expr::product()
{
    int32_t value = unary();
    while (!error) {
        if (accept('*')) {
            value = wrap(uint32_t(value) * uint32_t(unary()));
        } else if (accept('/')) {
            const int32_t divisor = unary();
            if (error)
                break;
            if (divisor == 0)
                return fail();
            // INT_MIN / -1 wraps like the other operators.
            value = divisor == -1 ? wrap(0u - uint32_t(value)) : value / divisor;
        } else {
            break;
        }
    }
    return value;
}

int32_t Expr::unary()
{
    if (accept('-'))
        return wrap(0u - uint32_t(unary()));
    if (accept('+'))
        return unary();
    return primary();
}

int32_t Expr::primary()
{
    if (error)
        return 0;
    skipSpaces();
    if (*m_p == '(') {
        if (++m_depth > MAX_DEPTH)
            return fail();
        ++m_p;
        const int32_t value = sum();
        --m_depth;
        if (!error && !accept(')'))
            return fail();
        return value;
    }
    if (isDigit(*m_p))
        return number();
    if (isIdentStart(*m_p))
        return identifier();
    return fail();
}

int32_t Expr::number()
{
    uint32_t value = 0;
    if (m_p[0] == '0' && (m_p[1] == 'x' || m_p[1] == 'X') && hexDigit(m_p[2]) >= 0) {
        m_p += 2;
        for (int d = hexDigit(*m_p); d >= 0; d = hexDigit(*++m_p))
            value = value * 16 + uint32_t(d);
    } else {
        while (isDigit(*m_p))
            value = value * 10 + uint32_t(*m_p++ - '0');
    }
    if (isIdentChar(*m_p))
        return fail();  // "12ab"
    return wrap(value);
}

int32_t Expr::identifier()
{
    char name[64];
    unsigned n = 0;
    while (isIdentChar(*m_p)) {
        if (n + 1 >= sizeof name)
            return fail();
        name[n++] = *m_p++;
    }
    name[n] = 0;

    int args[MAX_ARGS] = {};
    int argc = 0;
    if (accept('(')) {
        if (++m_depth > MAX_DEPTH)
            return fail();
        if (!accept(')')) {
            do {
                if (argc == MAX_ARGS)
                    return fail();
                args[argc++] = sum();
                if (error)
                    return 0;
            } while (accept(','));
            if (!accept(')'))
                return fail();
        }
        --m_depth;
    }
    if (!m_resolver)
        return fail();
    bool ok = true;
    const int value = m_resolver(name, argc, args, &ok, m_context);
    if (!ok)
        return fail();
    return value;
}
