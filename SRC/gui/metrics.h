#pragma once

// The measures the screens share, in pixels unless said otherwise. A screen keeps only its own
// positions (column widths, offsets of its drawing) and builds them from these; a value that only
// looks like one of these by chance stays the screen's own, under a name of its own.

#include <cstdint>

// Font numbers for Font::getFont: ordinary text, captions, and small print.
constexpr uint8_t UI_FONT_REGULAR = 0;
constexpr uint8_t UI_FONT_BOLD = 1;
constexpr uint8_t UI_FONT_SMALL = 3;

// Padding of a label or caption in a row of a settings screen.
constexpr short TEXT_PADDING = 10;
// Padding of a caption label in the system screens' rows.
constexpr int CAPTION_PADDING = 10;
// Padding of the frame that holds a screen's list of rows, and of a framed section of rows.
constexpr short LIST_PADDING = 5;
constexpr short SECTION_PADDING = 5;
// Padding of the "Back" link that heads a picker's list.
constexpr short LINK_PADDING = 30;
// Padding of the page arrows under a paged list.
constexpr short ARROW_PADDING = 20;
// Height of the gap under a screen's name row.
constexpr short NAME_GAP = 8;

// Corner radius of a panel drawn behind a screen's content or a dialog.
constexpr int PANEL_RADIUS = 5;
// Corner radius of a focused row or link, and of a value being edited.
constexpr int FOCUS_RADIUS = 5;
constexpr int EDIT_RADIUS = 5;

// The rule between two parts of a setting screen: the gap around it and its colour.
constexpr short RULE_GAP = 2;
constexpr uint32_t RULE_COLOUR = 0xFF000000;  // opaque black

// Height of a scroll bar's thumb.
constexpr int THUMB_HEIGHT = 20;
// Room right of an input box's text for its gauge or mark.
constexpr int STATE_SPACE = 16;
