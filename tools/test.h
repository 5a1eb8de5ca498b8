#pragma once
// The self-test console: the number formatting of String, the sorting and searching of Vector, the
// sizes of the firmware's widgets and records, and the unit and sine helpers, written line by line
// to the desktop's debug output.

class Test {
public:
    void testString();
    void testVector();
    void testComponents();
};
