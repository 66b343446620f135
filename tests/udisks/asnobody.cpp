/*
 * Restarts drive D:'s life around a program start made through a wrapper script, so that the
 * device turns up only after the program is running.
 */
#include "tests/udisks/asnobody.h"

#include <cstdlib>

#include "tests/support/backupmedia.h"
#include "tests/support/testsupport.h"

namespace udiskstest {

bool ArriveAsNobody(e2etest::Program& program, const std::string& folder,
                    const std::string& device) {
    e2etest::RemoveDrive(folder, 'D');
    const std::string binary = e2etest::ProgramPath();
    const std::string wrapper = folder + "/as-nobody";
    testsupport::WriteRunAsNobody(wrapper, binary, folder);
    // Only this start runs as nobody.
    setenv("ZLV_TEST_BIN", wrapper.c_str(), 1);
    const bool up = program.Start();
    // Restored even when the start failed, so later starts use the real binary.
    setenv("ZLV_TEST_BIN", binary.c_str(), 1);
    if (up) e2etest::ReplaceDrive(folder, 'D', device);
    return up;
}

}  // namespace udiskstest
