#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorix {

// One identity string that a system gave about its machine, with the name of where it was read
// ("sys_vendor", "SystemManufacturer", "hw.model", ...).
struct FirmwareString {
  std::string source;
  std::string value;
};

// The virtual-machine verdict and what it rests on; each evidence text names what was read and
// what it said.
struct VirtualMachineVerdict {
  bool detected = false;
  std::optional<std::string> vendor;
  std::vector<std::string> evidence;
};

// A virtual platform is named only by identity evidence: a firmware, board or model string from
// the table of known virtual platforms. Makers whose names virtual platforms share (Microsoft,
// Apple, Oracle) count only together with their virtual product names; placeholder strings of
// self-built PCs match nothing. Every string read is kept as evidence, whatever the verdict.
VirtualMachineVerdict judge_firmware(const std::vector<FirmwareString>& strings);

// The platform that `systemd-detect-virt --vm` printed, as a vendor name; nothing for "none" or
// empty output.
std::optional<std::string> detect_virt_vendor(std::string_view output);

// Adds a note that the processor reports a hypervisor: never a verdict, since Hyper-V, WSL 2 and
// Windows' memory integrity set it on physical machines.
void note_hypervisor_flag(VirtualMachineVerdict& verdict, const std::string& source);

}  // namespace vantorix
