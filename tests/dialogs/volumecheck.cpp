/*
 * Checks volume images with external command-line tools, so that the tests do not judge a write by
 * the code that made it. KeepCopy is called before a write and Differences after it; the other two
 * functions read a single image.
 */
#include "tests/dialogs/volumecheck.h"

#include <regex>
#include <sstream>
#include <stdexcept>

#include "tests/support/testsupport.h"

namespace opstest {

using testsupport::Quote;
using testsupport::Run;

std::map<uint64_t, uint8_t> Differences(const std::string& before, const std::string& after) {
    const testsupport::CommandResult r = Run("cmp -l " + Quote(before) + " " + Quote(after));
    // cmp exits with 0 for equal files and 1 for different ones; anything above is an error, not a
    // finding.
    if (r.status > 1) throw std::runtime_error("cmp: " + r.output);
    std::map<uint64_t, uint8_t> found;
    std::istringstream in(r.output);
    uint64_t at = 0;
    std::string oldByte, newByte;
    while (in >> at >> oldByte >> newByte) {
        // cmp counts offsets from 1 and prints bytes in octal: "40 74 15" becomes offset 39 with
        // 0x0D.
        found[at - 1] = static_cast<uint8_t>(std::stoul(newByte, nullptr, 8));
    }
    return found;
}

std::string FsckFindings(const std::string& image) {
    const testsupport::CommandResult r = Run("fsck.fat -n " + Quote(image));
    std::istringstream in(r.output);
    std::string rest;
    for (std::string line; std::getline(in, line);) {
        const bool known = line.rfind("fsck.fat ", 0) == 0 || line.find(" files, ") != line.npos;
        if (!known) rest += line + "\n";
    }
    if (r.status != 0) rest += "exit status " + std::to_string(r.status) + "\n";
    return rest;
}

std::string MinfoSerial(const std::string& image) {
    const testsupport::CommandResult r = Run("minfo -i " + Quote(image) + " ::");
    std::smatch m;
    // Without a match the result is empty, which fails a comparison with a serial.
    if (!std::regex_search(r.output, m, std::regex("serial number: ([0-9A-Fa-f]+)"))) return {};
    return m[1];
}

std::string KeepCopy(const std::string& image) {
    std::string copy = image + ".before";
    testsupport::RunChecked("cp --sparse=always " + Quote(image) + " " + Quote(copy));
    return copy;
}

}  // namespace opstest
