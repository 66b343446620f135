#pragma once

#include <string>

// What the command line asks for. Without options the program works in the
// folder it is started in.
struct CommandLine {
    enum class Action { Run, Help, Version, Verify, Fail };
    Action action = Action::Run;
    std::string folder;       // -C DIR; empty: the current folder
    bool dataFolder = false;  // --data-folder: the user's data folder
    std::string verify;       // --verify PATH: what to check
    std::string error;        // why the line was refused (Fail)
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

// The --help text, for the program called `name`.
std::string HelpText(const std::string& name);
