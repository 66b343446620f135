#include "framework/fontmetrics.h"

#include <QFontMetrics>
#include <QStringList>

int AverageCharWidth(const QFont& font) {
    static const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int total = QFontMetrics(font).horizontalAdvance(letters);
    return (total + 26) / 52;
}

TEXTMETRIC MeasureFont(const QFont& font) {
    const QFontMetrics fm(font);
    TEXTMETRIC tm;
    tm.tmHeight = fm.height();
    tm.tmAscent = fm.ascent();
    tm.tmDescent = fm.descent();
    tm.tmAveCharWidth = AverageCharWidth(font);
    tm.tmMaxCharWidth = fm.maxWidth();
    return tm;
}

QFont TemplateFont(const char* name, int pointSize) {
    QFont font;
    // The template fonts do not exist here; IPAGothic has the same half-width
    // and full-width cells, so dialog layouts keep their proportions.
    // The other Japanese font the package may bring comes next.
    QStringList families{QStringLiteral("IPAGothic"), QStringLiteral("IPAゴシック"),
                         QStringLiteral("Noto Sans Mono CJK JP")};
    if (name != nullptr && *name != '\0') families.append(QString::fromUtf8(name));
    families.append(QStringLiteral("Monospace"));
    font.setFamilies(families);
    font.setStyleHint(QFont::TypeWriter);
    // Points at the system's 96 dots per inch, as the dialog manager sizes them.
    font.setPixelSize((pointSize * 96 + 36) / 72);
    return font;
}
