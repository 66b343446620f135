#pragma once

#include <cstddef>
#include <string>

#include "framework/dialogtemplate.h"

// Dialog templates 100 (About), 102 (main window), 129, 130.
const DialogTemplate& DialogTemplateById(int id);
// The string table (string 101: the About command).
std::string LoadStringResource(int id);

// Icon resource 128, the application icon, as PNG bytes.
struct IconResource {
    const unsigned char* data;
    std::size_t size;
};
IconResource IconResourceById(int id);
