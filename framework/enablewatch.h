#pragma once

#include <functional>

class CWnd;

// Calls onEnabled from the event loop each time a window turns enabled.
class EnableWatch {
  public:
    EnableWatch(CWnd& window, std::function<void()> onEnabled);
    ~EnableWatch();
    EnableWatch(const EnableWatch&) = delete;
    EnableWatch& operator=(const EnableWatch&) = delete;

  private:
    class Filter;
    Filter* m_filter;  // owned here; null when the window has no widget
};
