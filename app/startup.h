#pragma once

#include "app/commandline.h"

// Answers --help, --version and a wrong command line, or enters the working
// folder and makes sure it can be written. The exit status when the program
// ends here, -1 when it is to run.
int PrepareStart(const CommandLine& line);
