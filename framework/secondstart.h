#pragma once

#include <functional>
#include <memory>
#include <string>

// Opens the running program's door in `directory` and calls onKnock from the
// event loop each time a second start knocks on it. Without a door (a folder
// where no socket can be made) nothing ever calls.
class SecondStartWatch {
  public:
    SecondStartWatch(const std::string& directory, std::function<void()> onKnock);
    ~SecondStartWatch();
    SecondStartWatch(const SecondStartWatch&) = delete;
    SecondStartWatch& operator=(const SecondStartWatch&) = delete;

  private:
    class Relay;
    std::unique_ptr<Relay> m_relay;
};
