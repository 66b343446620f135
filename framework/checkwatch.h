#pragma once

#include <functional>
#include <memory>

class CListCtrl;
class QObject;

// Calls onChange each time a row of the list changes, its check box among
// its other cells; the caller tells a tick from the rest.
class CheckWatch {
  public:
    CheckWatch(CListCtrl& list, std::function<void()> onChange);
    ~CheckWatch();
    CheckWatch(const CheckWatch&) = delete;
    CheckWatch& operator=(const CheckWatch&) = delete;

  private:
    std::unique_ptr<QObject> m_context;
};
