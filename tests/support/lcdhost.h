#pragma once

// Test-only host for the LCD: an offscreen QApplication and the one DisplayDriver,
// made on first use and kept for the test program's life.

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

class DisplayDriver;

namespace lcdhost {

// The driver (and with it the application) on first call.
DisplayDriver& driver();

// Makes sdram_heap a pool unless something in this program already did.
void ensureHeap();

// The draw layer as an image (a copy), and the widget as the window would paint it.
QImage drawLayer();
QImage shownLayer();

// Pixel (x, y) of the draw layer as 0xRRGGBB; 0xFFFFFFFF outside the frame.
uint32_t pixel(int x, int y);

// Writes the draw layer or the painted widget as a PNG; true when written.
bool saveDrawLayer(const std::string& path);
bool saveShownLayer(const std::string& path);

// n bytes of a fixed sequence from `seed`: a background or picture that every drawing error shows in.
std::vector<uint8_t> noise(size_t n, uint32_t seed);

}  // namespace lcdhost
