#pragma once

#include <cstddef>
#include <string>

#include "framework/dialogtemplate.h"

// Dialog templates 100 (About), 102 (main window), 129, 130; an id without a
// template gives an empty template with id 0.
const DialogTemplate& DialogTemplateById(int id);
// The About box's version text, which --version prints too.
const char* VersionText();
// The string table (string 101: the About command).
std::string LoadStringResource(int id);

// Icon resource 128, the application icon: the bytes of an image file in XPM
// form (text, "/* XPM */" first), which QPixmap::loadFromData reads as is.
// An id without an icon gives null data and size 0.
struct IconResource {
    const unsigned char* data;
    std::size_t size;
};
IconResource IconResourceById(int id);
