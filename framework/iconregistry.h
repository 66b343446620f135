#pragma once

#include <cstddef>

// Icon resources by id. The application registers the image bytes of its
// icons (any format Qt reads, XPM text included) before it uses their ids.
void RegisterIconResource(int id, const unsigned char* data, std::size_t size);
bool HasIconResource(int id);
