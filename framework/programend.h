#pragma once

#include <functional>
#include <memory>

class QObject;

// Calls onEnd when the program is about to end without its exit command: the
// session manager asks it to commit its data (logout), or the process leaves
// through exit() as the X11 platform does when the display is lost. One at a
// time; it calls nothing once it has gone.
class ProgramEndWatch {
  public:
    explicit ProgramEndWatch(std::function<void()> onEnd);
    ~ProgramEndWatch();
    ProgramEndWatch(const ProgramEndWatch&) = delete;
    ProgramEndWatch& operator=(const ProgramEndWatch&) = delete;

  private:
    std::function<void()> m_onEnd;
    std::unique_ptr<QObject> m_context;
};
