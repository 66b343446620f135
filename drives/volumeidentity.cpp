#include "drives/volumeidentity.h"

// Placeholder: replaced by the drive slot work.
std::string SerialText(uint32_t) { return {}; }
