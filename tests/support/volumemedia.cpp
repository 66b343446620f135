#include "tests/support/volumemedia.h"

#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "tests/support/testsupport.h"

namespace testsupport {

void MakeEmptyImage(const std::string& path, uint64_t bytes) {
    RunChecked("rm -f " + Quote(path) + " && truncate -s " + std::to_string(bytes) + " " +
               Quote(path));
}

std::string Cp932Bytes(const std::string& utf8) {
    CommandResult r = Run("printf '%s' " + Quote(utf8) + " | iconv -f UTF-8 -t CP932");
    if (r.status != 0) throw std::runtime_error("iconv: " + r.output);
    return r.output;
}

void PatchLabelEntry(const std::string& image, const std::string& placeholder,
                     const std::string& rawLabel) {
    std::string bytes = ReadFile(image);
    // The directory entry carries the volume-label attribute right after the
    // name; the boot sector's copy is followed by the file-system type.
    size_t at = bytes.find(placeholder + "\x08");
    if (at == std::string::npos || placeholder.size() != 11) {
        throw std::runtime_error("no label entry " + placeholder + " in " + image);
    }
    std::string padded = rawLabel;
    padded.resize(11, ' ');
    bytes.replace(at, 11, padded);
    WriteFile(image, bytes);
}

std::string MtoolsLabel(const std::string& image) {
    TempDir dir;
    WriteFile(dir / "mtoolsrc", "default_codepage=932\n");
    CommandResult r = Run("MTOOLSRC=" + Quote(dir / "mtoolsrc") + " LC_ALL=C.utf8 mlabel -s -i " +
                          Quote(image) + " ::");
    // " Volume label is NAME", or " Volume has no label".
    const std::string lead = " Volume label is ";
    if (r.status != 0 || r.output.rfind(lead, 0) != 0) return {};
    std::string label = r.output.substr(lead.size());
    label.erase(label.find_last_not_of(" \n") + 1);
    return label;
}

std::string DdRange(const std::string& path, uint64_t offset, uint64_t length) {
    CommandResult r = Run("dd if=" + Quote(path) +
                          " iflag=skip_bytes,count_bytes skip=" + std::to_string(offset) +
                          " count=" + std::to_string(length) + " status=none");
    if (r.status != 0) throw std::runtime_error("dd: " + r.output);
    return r.output;
}

std::string LoopUnavailableReason() {
    if (!IsRoot()) return "loop devices need root";
    if (!std::filesystem::exists("/dev/loop-control")) return "no /dev/loop-control";
    if (!HaveCommand("losetup")) return "no losetup";
    return {};
}

LoopDevice::LoopDevice(const std::string& image, bool partitions, bool readOnly) {
    CommandResult r = Run(std::string("losetup -f --show ") + (partitions ? "-P " : "") +
                          (readOnly ? "-r " : "") + Quote(image));
    if (r.status != 0) throw std::runtime_error("losetup: " + r.output);
    m_path = r.output.substr(0, r.output.find('\n'));
}

LoopDevice::~LoopDevice() {
    Run("losetup -d " + Quote(m_path));
}

FreeLoopDevice::FreeLoopDevice() {
    const CommandResult r = Run("losetup -f");
    if (r.status == 0) m_path = r.output.substr(0, r.output.find('\n'));
}

FreeLoopDevice::~FreeLoopDevice() {
    Detach();
}

bool FreeLoopDevice::Attach(const std::string& image) {
    m_attached = Run("losetup " + Quote(m_path) + " " + Quote(image)).status == 0;
    return m_attached;
}

void FreeLoopDevice::Detach() {
    if (m_attached) Run("losetup -d " + Quote(m_path));
    m_attached = false;
}

}  // namespace testsupport
