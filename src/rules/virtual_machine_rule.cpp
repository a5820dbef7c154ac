#include "rules/virtual_machine_rule.h"

#include <array>
#include <utility>

namespace vantorix {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool contains(std::string_view haystack_lower, std::string_view needle_lower) {
  return haystack_lower.find(needle_lower) != std::string_view::npos;
}

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Strings that only virtual platforms put in their firmware (lower case, found anywhere in the
// string). Bare maker names shared with physical machines are not here.
constexpr std::array<std::pair<std::string_view, std::string_view>, 21> kSignatures{{
    {"vmware", "VMware"},
    {"virtualbox", "VirtualBox"},
    {"innotek gmbh", "VirtualBox"},
    {"qemu", "QEMU"},
    {"parallels", "Parallels"},
    {"xen", "Xen"},
    {"hvm domu", "Xen"},
    {"bhyve", "bhyve"},
    {"bochs", "Bochs"},
    {"apple virtualization", "Apple Virtualization"},
    {"virtualmac", "Apple Virtualization"},
    {"amazon ec2", "Amazon EC2"},
    {"google compute engine", "Google Compute Engine"},
    {"droplet", "DigitalOcean"},
    {"digitalocean", "DigitalOcean"},
    {"alibaba cloud ecs", "Alibaba Cloud"},
    {"openstack", "OpenStack"},
    {"cloud hypervisor", "Cloud Hypervisor"},
    {"firecracker", "Firecracker"},
    {"kubevirt", "KubeVirt"},
    {"vultr", "Vultr"},
}};

// Clouds that tag their virtual machines' chassis (the whole asset tag, lower case).
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kCloudTags{{
    {"7783-7084-3265-9085-8269-3286-77", "Microsoft Azure"},
    {"oraclecloud.com", "Oracle Cloud"},
}};

// Firmware that only hypervisors ship (the whole BIOS vendor, lower case).
constexpr std::array<std::string_view, 2> kVirtualFirmware{"seabios",
                                                           "efi development kit ii / ovmf"};

// A maker that also builds physical machines, with the product name of its virtual one (both
// whole strings, lower case; the maker as a prefix).
struct MakerProduct {
  std::string_view maker;
  std::string_view product;
  std::string_view vendor;
};
constexpr std::array<MakerProduct, 3> kMakerProducts{{
    {"microsoft", "virtual machine", "Microsoft Hyper-V"},
    {"nutanix", "ahv", "Nutanix AHV"},
    {"hetzner", "vserver", "Hetzner Cloud"},
}};

bool is_maker_source(std::string_view s) {
  return s == "sys_vendor" || s == "SystemManufacturer" || s == "board_vendor" ||
         s == "BaseBoardManufacturer" || s == "chassis_vendor";
}
bool is_product_source(std::string_view s) {
  return s == "product_name" || s == "SystemProductName";
}
bool is_bios_vendor_source(std::string_view s) { return s == "bios_vendor" || s == "BIOSVendor"; }

std::optional<std::string> signature_of(std::string_view value_lower) {
  for (const auto& [needle, vendor] : kSignatures) {
    if (needle == "xen") {
      // "Xen" as a word: names such as "Xenarc" or "Lexenon" are not the hypervisor.
      std::size_t at = value_lower.find(needle);
      if (at == std::string_view::npos) continue;
      std::size_t end = at + needle.size();
      bool word_start = at == 0 || !is_letter(value_lower[at - 1]);
      bool word_end = end == value_lower.size() || !is_letter(value_lower[end]);
      if (word_start && word_end) return std::string(vendor);
      continue;
    }
    if (contains(value_lower, needle)) return std::string(vendor);
  }
  return std::nullopt;
}

std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' ||
                        s.front() == '\r' || s.front() == '\0'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' ||
                        s.back() == '\r' || s.back() == '\0'))
    s.remove_suffix(1);
  return std::string(s);
}

// The hypervisor the kernel runs on as it tells by its paravirtual clocks; nothing when none.
std::optional<std::string> clock_vendor(std::string_view clocks_lower) {
  if (contains(clocks_lower, "kvm-clock")) return "KVM";
  if (contains(clocks_lower, "hyperv_clocksource")) return "Microsoft Hyper-V";
  if (contains(clocks_lower, "xen")) return "Xen";
  return std::nullopt;
}

}  // namespace

VirtualMachineVerdict judge_firmware(const std::vector<FirmwareString>& strings) {
  VirtualMachineVerdict verdict;
  std::optional<std::string> signature, cloud, maker_product, firmware;
  std::string bare_metal;
  bool azure_text = false;
  std::vector<std::string> makers, products;
  for (const FirmwareString& s : strings) {
    const std::string value = trimmed(s.value);
    if (value.empty()) continue;
    verdict.evidence.push_back(s.source + ": " + value);
    const std::string l = lower(value);
    if (is_maker_source(s.source)) makers.push_back(l);
    if (is_product_source(s.source)) products.push_back(l);
    if (contains(l, "azure")) azure_text = true;
    if (ends_with(l, ".metal")) bare_metal = s.source + ": " + value;
    for (const auto& [tag, vendor] : kCloudTags) {
      if (l == tag && !cloud) cloud = std::string(vendor);
    }
    if (is_bios_vendor_source(s.source)) {
      for (auto f : kVirtualFirmware) {
        if (l == f) firmware = "QEMU";
      }
    }
    if (!signature) signature = signature_of(l);
    if (!signature && l == "kvm") signature = "KVM";
  }
  for (const MakerProduct& mp : kMakerProducts) {
    bool maker = false, product = false;
    for (const auto& m : makers) maker = maker || m.rfind(mp.maker, 0) == 0;
    for (const auto& p : products) product = product || p == mp.product;
    if (maker && product && !maker_product) maker_product = std::string(mp.vendor);
  }
  // Azure's guests are Hyper-V guests: any Azure string beside Hyper-V's names the cloud.
  if (!cloud && azure_text && maker_product == "Microsoft Hyper-V") cloud = "Microsoft Azure";
  if (!bare_metal.empty()) {
    verdict.evidence.push_back(bare_metal + " is a bare-metal cloud host: the machine itself");
    return verdict;
  }
  for (const auto* found : {&cloud, &signature, &maker_product, &firmware}) {
    if (*found) {
      verdict.detected = true;
      verdict.vendor = **found;
      break;
    }
  }
  return verdict;
}

std::optional<std::string> detect_virt_vendor(std::string_view output) {
  const std::string name = lower(trimmed(output));
  if (name.empty() || name == "none") return std::nullopt;
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kNames{{
      {"vmware", "VMware"},
      {"oracle", "VirtualBox"},
      {"qemu", "QEMU"},
      {"kvm", "KVM"},
      {"microsoft", "Microsoft Hyper-V"},
      {"xen", "Xen"},
      {"parallels", "Parallels"},
      {"bhyve", "bhyve"},
      {"bochs", "Bochs"},
      {"apple", "Apple Virtualization"},
      {"amazon", "Amazon EC2"},
      {"google", "Google Compute Engine"},
      {"zvm", "z/VM"},
      {"powervm", "PowerVM"},
      {"acrn", "ACRN"},
      {"qnx", "QNX Hypervisor"},
      {"uml", "User-mode Linux"},
  }};
  for (const auto& [key, vendor] : kNames) {
    if (name == key) return std::string(vendor);
  }
  return name;  // a platform newer than this table: its own name
}

VirtualMachineVerdict judge_linux_machine(const LinuxMachineFacts& facts) {
  VirtualMachineVerdict v = judge_firmware(facts.firmware);
  const bool firmware_says = v.detected;

  // The kernel's own evidence of a hypervisor beneath it.
  std::optional<std::string> kernel;
  const std::string type = lower(trimmed(facts.hypervisor_type.value_or("")));
  const bool dom0 =
      type == "xen" && facts.xen_capabilities && contains(*facts.xen_capabilities, "control_d");
  if (dom0) {
    v.evidence.push_back(
        "/sys/hypervisor/type: xen with control_d in /proc/xen/capabilities: "
        "the Xen host (dom0), the machine itself");
  } else if (!type.empty()) {
    v.evidence.push_back("/sys/hypervisor/type: " + trimmed(*facts.hypervisor_type));
    kernel = detect_virt_vendor(type);
  }
  if (!dom0 && facts.clocksource) {
    const std::string clocks = trimmed(*facts.clocksource);
    if (auto vendor = clock_vendor(lower(clocks))) {
      v.evidence.push_back("clock sources: " + clocks + " (a paravirtual clock of " + *vendor +
                           ")");
      if (!kernel) kernel = vendor;
    }
  }

  if (facts.detect_virt) {
    const std::string answer = trimmed(*facts.detect_virt);
    const std::optional<std::string> said = detect_virt_vendor(answer);
    std::string line = "systemd-detect-virt --vm: " + answer;
    if (said && !firmware_says && !kernel) {
      line += " (not taken: neither the firmware strings nor the kernel show a hypervisor)";
    } else if (!said && (firmware_says || kernel)) {
      line +=
          " (it differs: " + std::string(firmware_says ? "the firmware strings" : "the kernel") +
          " show a virtual machine)";
    } else if (said && *said != (firmware_says ? *v.vendor : *kernel)) {
      line += " (it agrees that the machine is virtual)";
    }
    v.evidence.push_back(std::move(line));
    // systemd's name is taken where only the kernel vouches for a hypervisor and systemd knows
    // it by name: it tells QEMU from KVM, which the clock cannot.
    if (said && !firmware_says && kernel && answer != "vm-other") kernel = said;
  }
  if (!firmware_says && kernel && !dom0) {
    v.detected = true;
    v.vendor = kernel;
  }
  if (facts.hypervisor_flag) note_hypervisor_flag(v, *facts.hypervisor_flag);
  return v;
}

void note_hypervisor_flag(VirtualMachineVerdict& verdict, const std::string& source) {
  verdict.evidence.push_back(source +
                             ": the processor reports a hypervisor (also set on physical "
                             "machines with Hyper-V, WSL 2 or memory integrity; not a verdict)");
}

}  // namespace vantorix
