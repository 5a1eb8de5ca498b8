#pragma once

// The 480 x 480 LCD as the firmware draws on it. The firmware draws into the draw layer through
// the six LCD_ entry points; LCD_SwitchLayer publishes that layer to the screen. The platform's
// display driver implements them; without a driver they do nothing.

#include <cstdint>

constexpr int LCD_WIDTH = 480;
constexpr int LCD_HEIGHT = 480;
// A layer is LCD_HEIGHT rows of LCD_STRIDE bytes: red, green, blue per pixel.
constexpr int LCD_STRIDE = LCD_WIDTH * 3;
constexpr int LCD_LAYER_BYTES = LCD_STRIDE * LCD_HEIGHT;

// Current drawing colour, 0xAABBGGRR. Fills and alpha masks take red, green and blue from it.
extern uint32_t Current_Color;

void LCD_WritePixel(uint16_t x, uint16_t y, uint32_t colour);
void LCD_Clear(uint32_t colour);
void LCD_Bitmap(const uint8_t* data, int16_t x, int16_t y, uint16_t width, uint16_t height, uint16_t srcX,
                uint16_t srcY, uint16_t srcW, uint16_t srcH, uint8_t alpha, uint8_t bpp, uint8_t fixedBg);
// A 1-bit mask, rows of (width + 7) / 8 bytes with the leftmost pixel in the top bit: set bits take
// Current_Color, clear bits keep the pixel. `dithered` keeps only a checkerboard of the set bits
// (the mask's even columns on even screen rows, its odd ones on odd rows), for greyed text.
void LCD_Mask1(const uint8_t* data, int16_t x, int16_t y, uint16_t width, uint16_t srcX, uint16_t srcY,
               uint16_t srcW, uint16_t srcH, bool dithered);
void LCD_SwitchLayer();
// The draw layer; null without a driver.
uint8_t* LCD_CurrentFrameBuffer();
