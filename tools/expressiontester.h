#pragma once
// The expression tester: the tokens the description-expression lexer finds in a typed text, and
// the value the evaluator computes, with four test functions to call.

#include <QDialog>

namespace Ui {
class ExpressionTester;
}

// The tester's functions: p(x) = x + 1, min and max of their arguments, in(x, a, b, ...) = 1 when
// x is among the others. Any other name is logged and gives 0.
int parseId(const char* name, int count, int* values, bool* ok, void* context);

// The token listing of a text: one "NAME\tvalue" line a token, ended by the lexical error's line
// when there is one (*lexError then true).
QString exprTokenListing(const QByteArray& text, bool* lexError);
// The value of a text in signed decimal, or "Error".
QString exprValue(const QByteArray& text);

class ExpressionTester : public QDialog {
    Q_OBJECT

public:
    explicit ExpressionTester(QWidget* parent);
    ~ExpressionTester() override;

private slots:
    void on_evalBtn_clicked();

private:
    Ui::ExpressionTester* ui;
};
