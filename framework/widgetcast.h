#pragma once

#include <QWidget>

#include "framework/wnd.h"

// The widget behind a window as the Qt class it was built as (null otherwise).
template <class T>
T* WidgetAs(const CWnd& wnd) {
    return qobject_cast<T*>(wnd.Widget());
}

// Text conversions at the Qt edge: the program's texts are UTF-8.
inline QString ToQt(const std::string& text) {
    return QString::fromUtf8(text);
}
inline std::string FromQt(const QString& text) {
    return text.toUtf8().toStdString();
}

// Marks the status line, whose every change is reported to the responder.
constexpr const char* kReportsStatus = "zlvReportsStatus";
// A list box or list view whose template says "sorted".
constexpr const char* kSortedList = "zlvSorted";
