/*
 * Gives tests scratch folders, files, FAT images and drive links, in large part by running shell
 * tools. Run hands a command line to the shell and returns its exit code and output, and
 * RunChecked turns a nonzero code into an exception; paths and labels go through Quote before they
 * join a command. The current directory belongs to the whole process: CurrentDriveMap reads it, so
 * a ScopedChdir has to be in place before that call.
 */
#include "tests/support/testsupport.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "zlvtest.XXXXXX").string();
    // mkdtemp writes the chosen name over the six X characters in this buffer, so m_path is set
    // only afterwards.
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Images are made read-only by backups; give write back so removal works.
    Run("chmod -R u+w " + Quote(m_path) + " 2>/dev/null");
    // With an error_code a failed removal is ignored; the other overload could throw, and that
    // would end the program in a destructor.
    fs::remove_all(m_path, ec);
}

// The old directory is read before the change. If the change throws, the destructor does not run,
// and nothing needs restoring.
ScopedChdir::ScopedChdir(const std::string& dir) : m_old(fs::current_path().string()) {
    fs::current_path(dir);
}

ScopedChdir::~ScopedChdir() {
    std::error_code ec;
    fs::current_path(m_old, ec);
}

CommandResult Run(const std::string& command) {
    CommandResult result;
    std::string full = command + " 2>&1";
    FILE* pipe = popen(full.c_str(), "r");
    if (pipe == nullptr) return result;
    std::array<char, 4096> buf{};
    size_t n = 0;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) result.output.append(buf.data(), n);
    int status = pclose(pipe);
    // WEXITSTATUS has a meaning only after a normal exit, so a shell killed by a signal gives -1,
    // the same as when popen fails.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string Quote(const std::string& word) {
    std::string out = "'";
    for (char c : word) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so the word is closed, an escaped quote
            // added and the word opened again: it's becomes 'it'\''s'.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

bool IsRoot() {
    return geteuid() == 0;
}

bool HaveCommand(const std::string& name) {
    // The shell itself answers, so its builtins count as well as programs on the PATH.
    return Run("command -v " + Quote(name) + " >/dev/null").status == 0;
}

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator promises no order; sorting lets tests compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string, so callers cannot tell it from an
    // empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::map<std::string, std::string> IniKeys(const std::string& path) {
    std::map<std::string, std::string> keys;
    std::istringstream in(ReadFile(path));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto eq = line.find('=');
        // Splits at the first equals sign: a=b=c gives key a with value b=c. A repeated key keeps
        // its last value, and a line without the sign is passed over.
        if (eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

void WriteRunAsNobody(const std::string& wrapper, const std::string& program,
                      const std::string& folder, std::optional<unsigned> gid) {
    // setpriv wants an explicit choice about supplementary groups when --regid is given; clearing
    // them keeps root's groups from reaching the program.
    const std::string groups = gid ? "--groups=" + std::to_string(*gid) : "--clear-groups";
    WriteFile(wrapper, "#!/bin/sh\nexec setpriv --reuid=65534 --regid=65534 " + groups + " " +
                           Quote(program) + " \"$@\"\n");
    // A file made by WriteFile has no execute permission, so the script could not be started
    // without this.
    chmod(wrapper.c_str(), 0755);
    chmod(folder.c_str(), 0777);
    chmod((folder + "/ZVL12.ini").c_str(), 0666);
}

void RunChecked(const std::string& command) {
    CommandResult r = Run(command);
    if (r.status != 0) throw std::runtime_error(command + ": " + r.output);
}

void MakeFatImage(const std::string& path, uint64_t sizeKiB, int fatBits, uint32_t serial,
                  const std::string& label) {
    std::array<char, 16> id{};
    // Padded to eight hex digits: 0x1234ABC becomes 01234ABC.
    std::snprintf(id.data(), id.size(), "%08X", serial);
    // mkfs.fat -C creates the image itself and refuses a file that already exists, hence the rm
    // first.
    std::string cmd = "rm -f " + Quote(path) + " && mkfs.fat -C " + Quote(path) + " " +
                      std::to_string(sizeKiB) + " -i " + id.data();
    if (fatBits != 0) cmd += " -F " + std::to_string(fatBits);
    if (!label.empty()) cmd += " -n " + Quote(label);
    RunChecked(cmd + " >/dev/null");
}

void McopyInto(const std::string& image, const std::string& hostFile, const std::string& target) {
    // With -o an entry of the same name is overwritten without a question, so the command does not
    // stop at a prompt.
    RunChecked("MTOOLS_NO_VFAT=0 mcopy -o -m -i " + Quote(image) + " " + Quote(hostFile) + " " +
               Quote(target));
}

void MmdInto(const std::string& image, const std::string& dir) {
    RunChecked("mmd -i " + Quote(image) + " " + Quote(dir));
}

void LinkDrive(const std::string& dir, char letter, const std::string& target) {
    fs::create_directories(fs::path(dir) / "drives");
    fs::path entry = fs::path(dir) / "drives" / (std::string(1, letter) + ":");
    std::error_code ec;
    // create_symlink fails when the entry exists. remove takes away the link and not its target,
    // and a missing entry is no error.
    fs::remove(entry, ec);
    fs::create_symlink(target, entry);
}

platform::DriveMap CurrentDriveMap() {
    return platform::DriveMap::In(fs::current_path().string());
}

int FilesBelow(const std::string& folder, const std::string& prefix) {
    int found = 0;
    std::error_code ec;
    // A folder that cannot be opened gives 0; an error further in ends the walk with the count so
    // far.
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().filename().string().starts_with(prefix)) ++found;
    }
    return found;
}

}  // namespace testsupport
