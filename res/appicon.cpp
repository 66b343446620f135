/*
 * Keeps the application icon in the program as XPM text and hands it out by its number. The
 * picture's header, "32 32 6 1", stands for width, height, colours and characters per pixel, so a
 * changed picture needs rows of 32 characters and six colour lines, or a new header.
 */
#include "res/resources.h"

namespace {

// Icon 128: a memory card with a down arrow, 32 x 32.
constexpr char kAppIconXpm[] = R"(/* XPM */
static const char* zelvan[] = {
"32 32 6 1",
". c None",
"b c #1F5FAF",
"k c #0A2A55",
"y c #E8C040",
"w c #FFFFFF",
"g c #2E9E3E",
"................................",
"................................",
"............kkkkkkkkkkkkkkk.....",
"...........kbbbbbbbbbbbbbbk.....",
"..........kbbyybyybyybyybbk.....",
".........kbbbyybyybyybyybbk.....",
"........kbbbbyybyybyybyybbk.....",
".......kbbbbbyybyybyybyybbk.....",
"......kbbbbbbyybyybyybyybbk.....",
".....kbbbbbbbbbbbbbbbbbbbbk.....",
".....kbbbbbbbbbbbbbbbbbbbbk.....",
".....kbbbbbbbbbbbbbbbbbbbbk.....",
".....kbbwwwwwwwwwwwwwwwwbbk.....",
".....kbbwwwwwwwwwwwwwwwwbbk.....",
".....kbbwwwwwwggggwwwwwwbbk.....",
".....kbbwwwwwwggggwwwwwwbbk.....",
".....kbbwwwwwwggggwwwwwwbbk.....",
".....kbbwwwwwwggggwwwwwwbbk.....",
".....kbbwwwwwwggggwwwwwwbbk.....",
".....kbbwwwwwwggggwwwwwwbbk.....",
".....kbbwwwggggggggggwwwbbk.....",
".....kbbwwwwggggggggwwwwbbk.....",
".....kbbwwwwwggggggwwwwwbbk.....",
".....kbbwwwwwwggggwwwwwwbbk.....",
".....kbbwwwwwwwggwwwwwwwbbk.....",
".....kbbwwwwwwwwwwwwwwwwbbk.....",
".....kbbwwwwwwwwwwwwwwwwbbk.....",
".....kbbbbbbbbbbbbbbbbbbbbk.....",
".....kbbbbbbbbbbbbbbbbbbbbk.....",
".....kkkkkkkkkkkkkkkkkkkkkk.....",
"................................",
"................................"
};
)";

}  // namespace

// The result points into the constant array itself: it stays valid for the whole run and must not
// be freed. An unknown id gives null and a size of 0.
IconResource IconResourceById(int id) {
    if (id != 128) return IconResource{nullptr, 0};
    // The size leaves out the literal's terminating zero, which is not part of the picture.
    return IconResource{reinterpret_cast<const unsigned char*>(kAppIconXpm),
                        sizeof kAppIconXpm - 1};
}
