#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

// The real program, headless, in a folder of its own; what it prints on
// standard error is kept in zelvan.log there.
namespace e2etest {

// The binary under test (ZLV_TEST_BIN); empty when it is not set.
std::string ProgramPath();

class Program {
  public:
    explicit Program(std::string folder);
    ~Program();  // kills what is still running
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Starts it and waits until its start-up is over (the start-up balloon).
    bool Start();
    // SIGTERM, which runs the exit command; true when it ended with status 0.
    bool Stop();
    // SIGKILL, as a crash or a power cut would end it; waits until it is gone.
    void Kill();
    bool Running() const;

    std::string Log() const;
    std::vector<std::string> Lines() const;
    // Lines that contain `text`.
    int Count(const std::string& text) const;
    // Waits until `text` has been printed `times` times; false when the program
    // ended or gave nothing for a long while.
    bool WaitFor(const std::string& text, int times = 1) const;

  private:
    // True once the child has ended; its wait status is kept.
    bool Reaped() const;

    std::string m_folder;
    pid_t m_pid = -1;
    mutable bool m_ended = false;
    mutable int m_status = 0;
};

}  // namespace e2etest
