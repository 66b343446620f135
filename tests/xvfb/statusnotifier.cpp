/*
 * Plays the desktop's part of the StatusNotifierItem protocol. The host mocks a watcher, whose
 * call log gives the bus name an icon registered; a TrayItem made with that name asks the icon
 * itself for its tip and works its menu. Ready comes first, since registrations need the mocked
 * method.
 */
#include "tests/xvfb/statusnotifier.h"

#include <regex>

namespace xvfbtest {
namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kItem = "org.kde.StatusNotifierItem";
constexpr const char* kMenu = "com.canonical.dbusmenu";

}  // namespace

StatusNotifierHost::StatusNotifierHost(const std::string& python, const std::string& address,
                                       const std::string& log)
    : m_watcher(python, address, log, kWatcher, "/StatusNotifierWatcher", kWatcher) {}

bool StatusNotifierHost::Ready() {
    return m_watcher.Mock("AddProperty " + std::string(kWatcher) +
                          " IsStatusNotifierHostRegistered '<true>'") &&
           m_watcher.Mock("AddMethod " + std::string(kWatcher) +
                          " RegisterStatusNotifierItem s '' ''");
}

std::string StatusNotifierHost::Item() const {
    const std::regex registered("RegisterStatusNotifierItem \"([^\"]+)\"");
    for (const std::string& call : m_watcher.Calls("RegisterStatusNotifierItem")) {
        std::smatch m;
        if (std::regex_search(call, m, registered)) return m[1];
    }
    return {};
}

// The tool tip is (icon name, icon pixmaps, title, text); the title, the
// last string but one, is the tip.
std::optional<std::string> TrayItem::Tip() const {
    const std::string out =
        BusCall(m_address, m_name, "/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get",
                std::string(kItem) + " ToolTip");
    // In "'Title', 'text'" the last "', '" starts at the title's closing quote, and the quote
    // before that opens the title. A failed call gives empty output and so nullopt.
    const size_t end = out.rfind("', '");
    const size_t begin = end == std::string::npos || end == 0 ? end : out.rfind('\'', end - 1);
    if (begin == std::string::npos) return std::nullopt;
    return out.substr(begin + 1, end - begin - 1);
}

bool TrayItem::Choose(const std::string& label) const {
    const std::string menu = "/MenuBar";
    BusCall(m_address, m_name, menu, std::string(kMenu) + ".AboutToShow", "0");
    const std::string layout =
        BusCall(m_address, m_name, menu, std::string(kMenu) + ".GetLayout", "0 -1 '@as []'");
    std::smatch m;
    // Stopping at a closing brace keeps the id and the label within one entry's properties. With
    // no quote after it, the label matches as a prefix.
    const std::regex entry("<\\(([0-9]+), \\{[^}]*'label': <'" + label);
    if (!std::regex_search(layout, m, entry)) return false;
    // A call that returns nothing still prints "()", so empty output means it failed.
    return !BusCall(m_address, m_name, menu, std::string(kMenu) + ".Event",
                    m[1].str() + " clicked '<int32 0>' 0")
                .empty();
}

}  // namespace xvfbtest
