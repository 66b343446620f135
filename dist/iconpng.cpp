// Writes the built-in application icon as PNG files for the hicolor icon theme:
// iconpng OUTDIR SIZE... makes OUTDIR/SIZExSIZE/zelvan.png for each size.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QDir>
#include <QImage>

#include "res/resources.h"

namespace {

constexpr int kAppIcon = 128;
constexpr int kDrawnSize = 32;

// Whole multiples keep the pixel drawing sharp; other sizes are smoothed.
QImage Scaled(const QImage& icon, int size) {
    const auto mode = size % kDrawnSize == 0 ? Qt::FastTransformation : Qt::SmoothTransformation;
    return icon.scaled(size, size, Qt::IgnoreAspectRatio, mode);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: iconpng OUTDIR SIZE...\n", stderr);
        return 2;
    }
    const IconResource resource = IconResourceById(kAppIcon);
    QImage icon;
    if (!icon.loadFromData(resource.data, static_cast<int>(resource.size), "XPM")) {
        std::fputs("iconpng: the built-in icon does not load\n", stderr);
        return 1;
    }
    icon = icon.convertToFormat(QImage::Format_ARGB32);
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        const QString folder = QString("%1/%2x%2").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        if (size <= 0 || !QDir().mkpath(folder) ||
            !Scaled(icon, size).save(folder + "/zelvan.png", "PNG")) {
            std::fprintf(stderr, "iconpng: cannot write the %s pixel icon\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
