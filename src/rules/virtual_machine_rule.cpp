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

// Strings that only virtual platforms put in their firmware (lower case, found anywhere in the
// string). Bare maker names shared with physical machines are not here.
constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kSignatures{{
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
}};

// Whole-string products of virtual platforms whose maker also builds physical machines.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kProducts{{
    {"kvm", "KVM"},
    {"virtual machine", "Microsoft Hyper-V"},  // only with the maker Microsoft, below
}};

std::optional<std::string> signature_of(std::string_view value_lower) {
  for (const auto& [needle, vendor] : kSignatures) {
    if (needle == "xen") {
      // "Xen" as a word: names such as "Xenia" or "Lexenon" are not the hypervisor.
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

}  // namespace

VirtualMachineVerdict judge_firmware(const std::vector<FirmwareString>& strings) {
  VirtualMachineVerdict verdict;
  bool maker_microsoft = false;
  bool product_virtual_machine = false;
  for (const FirmwareString& s : strings) {
    const std::string value = trimmed(s.value);
    if (value.empty()) continue;
    verdict.evidence.push_back(s.source + ": " + value);
    const std::string l = lower(value);
    if (l == "microsoft corporation") maker_microsoft = true;
    if (l == "virtual machine") product_virtual_machine = true;
    if (verdict.detected) continue;
    std::optional<std::string> vendor = signature_of(l);
    if (!vendor && l == kProducts[0].first) vendor = std::string(kProducts[0].second);
    if (vendor) {
      verdict.detected = true;
      verdict.vendor = std::move(vendor);
    }
  }
  if (!verdict.detected && maker_microsoft && product_virtual_machine) {
    verdict.detected = true;
    verdict.vendor = std::string(kProducts[1].second);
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

void note_hypervisor_flag(VirtualMachineVerdict& verdict, const std::string& source) {
  verdict.evidence.push_back(source +
                             ": the processor reports a hypervisor (also set on physical "
                             "machines with Hyper-V, WSL 2 or memory integrity; not a verdict)");
}

}  // namespace vantorix
