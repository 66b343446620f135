#pragma once

#include <optional>
#include <string>

#include "tests/xvfb/mockservice.h"

// A notification area on the test's own session bus, as desktops offer it
// over D-Bus: a stand-in watcher that the program's icon registers with, and
// that icon's tip and menu read and used as a panel would.
namespace xvfbtest {

class StatusNotifierHost {
  public:
    StatusNotifierHost(const std::string& python, const std::string& address,
                       const std::string& log);
    // True once the watcher answers, says a host is there and takes items.
    bool Ready();
    // The bus name of the first icon that registered; empty until one has.
    std::string Item() const;

  private:
    MockService m_watcher;
};

// The program's icon as the host sees it.
class TrayItem {
  public:
    TrayItem(std::string address, std::string name)
        : m_address(std::move(address)), m_name(std::move(name)) {}
    // The tip's title; nullopt when the icon did not answer.
    std::optional<std::string> Tip() const;
    // Opens the menu, as a panel does before showing it, and clicks the entry
    // whose label begins with `label`; false when there is none.
    bool Choose(const std::string& label) const;

  private:
    std::string m_address, m_name;
};

}  // namespace xvfbtest
