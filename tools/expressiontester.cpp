/*
 * Runs a typed expression twice, once through the lexer for a token listing and once through the
 * evaluator for a value. Both passes build their own Expr with parseId as the callback for names.
 * The listing must come first, because its lexical error flag decides whether the evaluator is
 * asked at all.
 */
#include "expressiontester.h"

#include "runtime/expr.h"
#include "runtime/stringcpp.h"
#include "ui_expressiontester.h"

#include <QDebug>

#include <algorithm>
#include <cstring>

int parseId(const char* name, int count, int* values, bool* ok, void*)
{
    // The argument count is reported through *ok; the value returned beside a false *ok is only a
    // filler.
    if (std::strcmp(name, "p") == 0) {
        *ok = count == 1;
        return count > 0 ? values[0] + 1 : 0;
    }
    if (std::strcmp(name, "min") == 0 || std::strcmp(name, "max") == 0) {
        *ok = count > 0;
        // An empty range has no smallest or largest element to dereference, so this return must
        // precede the search.
        if (count <= 0)
            return 0;
        const bool min = std::strcmp(name, "min") == 0;
        return min ? *std::min_element(values, values + count) : *std::max_element(values, values + count);
    }
    if (std::strcmp(name, "in") == 0) {
        *ok = count >= 2;
        // The search skips values[0], the number looked for: in(3, 1, 3) gives 1 and in(3, 1, 2)
        // gives 0.
        return count >= 2 && std::find(values + 1, values + count, values[0]) != values + count ? 1 : 0;
    }
    QString line = QString::fromLocal8Bit(name) + QStringLiteral(" = ");
    for (int i = 0; i < count; ++i)
        line += QString::number(values[i]) + QStringLiteral(", ");
    // An unknown name still counts as a success, so its arguments can be read in the log as "name
    // = 1, 2, ".
    qDebug().noquote() << line;
    *ok = true;
    return 0;
}

QString exprTokenListing(const QByteArray& text, bool* lexError)
{
    *lexError = false;
    String input(text.constData());
    Expr expr(parseId, nullptr);
    expr.reset(&input);
    QString listing;
    TokenData token;
    for (int code = expr.getToken(token); code != EXPR_EEOF; code = expr.getToken(token)) {
        // The code indexes LexTexts below, so anything outside the table must end the listing
        // here. The tokens found before the fault stay in it.
        if (code < 0 || code >= EXPR_TOKEN_COUNT) {
            *lexError = true;
            return listing + QStringLiteral("Lexical Error on line: ") + QString::number(expr.line);
        }
        listing += QString::fromLatin1(LexTexts[code]) + QLatin1Char('\t');
        // Tokens of other kinds get no value, and their line ends after the tab. The text length
        // is bounded by the array, which may be full without a terminator.
        if (token.kind == TOKEN_INT)
            listing += QString::number(token.value);
        else if (token.kind == TOKEN_TEXT)
            listing += QString::fromLocal8Bit(token.text, int(strnlen(token.text, sizeof token.text)));
        else if (token.kind == TOKEN_FLOAT)
            listing += QString::asprintf("%g", double(token.number));
        listing += QLatin1Char('\n');
    }
    return listing;
}

QString exprValue(const QByteArray& text)
{
    // A String keeps the first 254 bytes only: the value of a cut text is not the typed one's.
    if (text.size() > String::MAX_LENGTH)
        return QStringLiteral("Error");
    String input(text.constData());
    Expr expr(parseId, nullptr);
    // The number means something only while expr.error is clear, so the flag is read after
    // parsing.
    const int value = expr.parseString(&input);
    return expr.error ? QStringLiteral("Error") : QString::number(value);
}

ExpressionTester::ExpressionTester(QWidget* parent) : QDialog(parent), ui(new Ui::ExpressionTester)
{
    // setupUi also connects on_evalBtn_clicked by its name; renaming the button or the slot breaks
    // the link.
    ui->setupUi(this);
}

ExpressionTester::~ExpressionTester()
{
    delete ui;
}

void ExpressionTester::on_evalBtn_clicked()
{
    const QByteArray text = ui->lineEdit->text().toUtf8();
    bool lexError = false;
    ui->resultBox->setPlainText(exprTokenListing(text, &lexError));
    // The evaluator reads a text that fails to lex only up to the fault: no value to trust.
    ui->lineEdit_2->setText(lexError ? QStringLiteral("Error") : exprValue(text));
}
