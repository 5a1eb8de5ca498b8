#pragma once

// The context help: a short MENU press on a screen opens its page of the help under
// ./Help/<language>/ in the page viewer, taken from ./Help/en/ when the language has none.

#include <cstdint>

class TxHelp {
public:
    static constexpr int PAGE_COUNT = 92;  // page numbers 0..91; 0 = no page

    // The page paths by help number, relative to ./Help/<language>/; empty where there is none.
    static const char* const HTML_FILES[PAGE_COUNT];

    // Shows help page `page` modally; numbers outside 1..91 do nothing. A page in neither the
    // current language nor English gives a status message with its path.
    static void RunHelp(uint8_t page);

    // The help folder's language: the configuration's code when it is 2-3 ASCII letters naming an
    // installed ./Lang folder, else "en". `out` holds at least 4 bytes.
    static void languageCode(char* out);
};
