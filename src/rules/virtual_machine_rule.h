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
// Apple, Oracle, Nutanix, Hetzner) count only together with their virtual product names;
// placeholder strings of self-built PCs match nothing. A cloud's own tag (Azure's and Oracle
// Cloud's chassis asset tags) names the cloud rather than the hypervisor beneath it; a firmware
// that only a hypervisor ships (SeaBIOS, OVMF) names QEMU even when the other strings were copied
// from a physical machine; a bare-metal cloud product ("m5.metal") is physical. Every string read
// is kept as evidence, whatever the verdict.
VirtualMachineVerdict judge_firmware(const std::vector<FirmwareString>& strings);

// The platform that `systemd-detect-virt --vm` printed, as a vendor name; nothing for "none" or
// empty output.
std::optional<std::string> detect_virt_vendor(std::string_view output);

// What a Linux system says about the machine it runs on.
struct LinuxMachineFacts {
  std::vector<FirmwareString> firmware;         // /sys/class/dmi/id, whatever could be read
  std::optional<std::string> hypervisor_type;   // /sys/hypervisor/type
  std::optional<std::string> xen_capabilities;  // /proc/xen/capabilities
  std::optional<std::string> clocksource;       // the clock sources the kernel offers
  std::optional<std::string> detect_virt;       // `systemd-detect-virt --vm`, when it answered
  std::optional<std::string> hypervisor_flag;   // where the processor's hypervisor flag was seen
};

// The firmware strings decide, and the kernel's own evidence of a hypervisor beneath it (a
// guest's /sys/hypervisor, a paravirtual clock) names a platform where they cannot. systemd's
// answer is taken only when one of them agrees: it decides on firmware prefixes first for some
// vendors (a physical Oracle server reads "oracle", a Xenarc one "xen") and may print names it
// does not know ("vm-other"). A Xen host (dom0) is the physical machine. Every disagreement is
// said in the evidence; the processor's hypervisor flag is only a note.
VirtualMachineVerdict judge_linux_machine(const LinuxMachineFacts& facts);

// Adds a note that the processor reports a hypervisor: never a verdict, since Hyper-V, WSL 2 and
// Windows' memory integrity set it on physical machines.
void note_hypervisor_flag(VirtualMachineVerdict& verdict, const std::string& source);

}  // namespace vantorix
