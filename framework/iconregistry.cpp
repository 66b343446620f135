/*
 * Maps icon ids to encoded image bytes and decodes them on request. Each IconById call decodes
 * anew.
 */
#include "framework/iconregistry.h"

#include <map>

#include <QByteArray>
#include <QPixmap>

#include "framework/iconcache.h"

namespace {

struct IconBytes {
    const unsigned char* data;
    std::size_t size;
};

// Resource tables are static data of the program, like a module's resources.
std::map<int, IconBytes>& Registered() {
    static std::map<int, IconBytes> icons;
    return icons;
}

}  // namespace

void RegisterIconResource(int id, const unsigned char* data, std::size_t size) {
    // Only the pointer is stored, so the bytes must outlive the registry's use of them.
    // Registering an id again replaces its entry.
    Registered()[id] = IconBytes{data, size};
}

bool HasIconResource(int id) {
    return Registered().count(id) != 0;
}

QIcon IconById(int id) {
    const auto it = Registered().find(id);
    if (it == Registered().end()) return {};
    QPixmap pixmap;
    // Undecodable bytes leave the pixmap null.
    pixmap.loadFromData(it->second.data, static_cast<uint>(it->second.size));
    return QIcon(pixmap);
}
