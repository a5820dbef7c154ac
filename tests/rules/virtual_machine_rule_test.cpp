// Which machines are called virtual: only those whose identity strings name a virtual platform.
// Physical laptops (including those with the processor's hypervisor flag set) never are.
#include "rules/virtual_machine_rule.h"

#include <gtest/gtest.h>

namespace vantorix {
namespace {

// The four firmware strings as Linux reads them (Windows reads the same four from its registry).
std::vector<FirmwareString> dmi(const char* sys_vendor, const char* product,
                                const char* board_vendor, const char* bios_vendor) {
  return {{"sys_vendor", sys_vendor},
          {"product_name", product},
          {"board_vendor", board_vendor},
          {"bios_vendor", bios_vendor}};
}

TEST(VirtualMachineRule, PhysicalMachinesAreNeverVirtual) {
  struct Case {
    const char* name;
    std::vector<FirmwareString> strings;
  };
  const std::vector<Case> cases = {
      {"Dell", dmi("Dell Inc.", "XPS 13 9340", "Dell Inc.", "Dell Inc.")},
      {"HP", dmi("HP", "HP EliteBook 840 14 inch G10 Notebook PC", "HP", "HP")},
      {"Lenovo", dmi("LENOVO", "21HD0015US", "LENOVO", "LENOVO")},
      {"LG Core Ultra",
       dmi("LG Electronics", "16Z90S-G.AA79U1", "LG Electronics", "Phoenix Technologies Ltd.")},
      {"Surface", dmi("Microsoft Corporation", "Surface Laptop 5", "Microsoft Corporation",
                      "Microsoft Corporation")},
      {"MacBook", {{"hw.model", "MacBookPro18,3"}}},
      {"Mac with Apple silicon", {{"hw.model", "Mac15,3"}}},
      {"ASUS", dmi("ASUSTeK COMPUTER INC.", "ROG Zephyrus G14 GA402XV", "ASUSTeK COMPUTER INC.",
                   "American Megatrends International, LLC.")},
      {"self-built PC", dmi("System manufacturer", "System Product Name", "To Be Filled By O.E.M.",
                            "Default string")},
      {"Chromebook with coreboot", dmi("Google", "Lars", "Google", "coreboot")},
      {"Asahi Linux on a Mac",
       dmi("Apple Inc.", "Apple MacBook Air (13-inch, M2, 2022)", "Apple Inc.", "Apple Inc.")},
      {"Oracle workstation",
       dmi("Oracle Corporation", "Sun Ultra 27", "Oracle Corporation", "American Megatrends Inc.")},
      {"a word holding xen",
       dmi("Xenarc Technologies", "Lexen 15", "Xenarc Technologies", "Insyde Corp.")},
      {"Oracle server", dmi("Oracle Corporation", "ORACLE SERVER X8-2", "Oracle Corporation",
                            "American Megatrends Inc.")},
      {"Nutanix appliance", dmi("Nutanix", "NX-3060-G7", "Supermicro", "American Megatrends Inc.")},
      {"Hetzner dedicated server",
       dmi("Hetzner", "AX41", "ASUSTeK COMPUTER INC.", "American Megatrends Inc.")},
      {"coreboot with a SeaBIOS payload", dmi("Google", "Peppy", "Google", "coreboot")},
      {"nothing readable", {}},
  };
  for (const auto& c : cases) {
    VirtualMachineVerdict v = judge_firmware(c.strings);
    note_hypervisor_flag(v, "cpu flags");  // set on many physical machines: no verdict
    EXPECT_FALSE(v.detected) << c.name;
    EXPECT_FALSE(v.vendor.has_value()) << c.name;
    EXPECT_EQ(v.evidence.size(), c.strings.size() + 1) << c.name;
  }
}

TEST(VirtualMachineRule, VirtualPlatformsAreNamed) {
  struct Case {
    std::vector<FirmwareString> strings;
    const char* vendor;
  };
  const std::vector<Case> cases = {
      {dmi("VMware, Inc.", "VMware Virtual Platform", "Intel Corporation",
           "Phoenix Technologies LTD"),
       "VMware"},
      {dmi("VMware, Inc.", "VMware20,1", "VMware, Inc.", "VMware, Inc."), "VMware"},
      {dmi("innotek GmbH", "VirtualBox", "Oracle Corporation", "innotek GmbH"), "VirtualBox"},
      {dmi("QEMU", "Standard PC (Q35 + ICH9, 2009)", "", "SeaBIOS"), "QEMU"},
      {dmi("Red Hat", "KVM", "", "SeaBIOS"), "KVM"},
      {dmi("Microsoft Corporation", "Virtual Machine", "Microsoft Corporation",
           "Microsoft Corporation"),
       "Microsoft Hyper-V"},
      {dmi("Parallels Software International Inc.", "Parallels Virtual Platform",
           "Parallels Software International Inc.", "Parallels Software International Inc."),
       "Parallels"},
      {dmi("Parallels International GmbH.", "Parallels ARM Virtual Machine", "", ""), "Parallels"},
      {dmi("Xen", "HVM domU", "", "Xen"), "Xen"},
      {{{"/sys/hypervisor/type", "xen\n"}}, "Xen"},
      {dmi("Apple Inc.", "Apple Virtualization Generic Platform", "Apple Inc.", "Apple Inc."),
       "Apple Virtualization"},
      {{{"hw.model", "VirtualMac2,1"}}, "Apple Virtualization"},
      {dmi("FreeBSD", "BHYVE", "", "BHYVE"), "bhyve"},
      {dmi("Bochs", "Bochs", "", "Bochs"), "Bochs"},
      {dmi("Amazon EC2", "m5.large", "Amazon EC2", "Amazon EC2"), "Amazon EC2"},
      {dmi("Google", "Google Compute Engine", "Google", "Google"), "Google Compute Engine"},
      {dmi("DigitalOcean", "Droplet", "DigitalOcean", "DigitalOcean"), "DigitalOcean"},
      {dmi("OpenStack Foundation", "OpenStack Nova", "", "SeaBIOS"), "OpenStack"},
      {dmi("Nutanix", "AHV", "", "SeaBIOS"), "Nutanix AHV"},
      {dmi("KubeVirt", "None", "", "SeaBIOS"), "KubeVirt"},
      {dmi("Hetzner", "vServer", "", "Hetzner"), "Hetzner Cloud"},
      {dmi("Vultr", "VC2", "", "SeaBIOS"), "Vultr"},
      // A guest given the host's own strings; only the firmware it boots is the hypervisor's.
      {dmi("Dell Inc.", "XPS 13 9340", "Dell Inc.", "SeaBIOS"), "QEMU"},
      {dmi("LENOVO", "21HD0015US", "LENOVO", "EFI Development Kit II / OVMF"), "QEMU"},
      // Clouds are named by their own tags, not by the hypervisor beneath them.
      {{{"sys_vendor", "Microsoft Corporation"},
        {"product_name", "Virtual Machine"},
        {"chassis_asset_tag", "7783-7084-3265-9085-8269-3286-77"}},
       "Microsoft Azure"},
      {{{"sys_vendor", "Microsoft Corporation"},
        {"product_name", "Virtual Machine"},
        {"bios_version", "Hyper-V UEFI Release v4.1"},
        {"board_name", "Virtual Machine (Azure)"}},
       "Microsoft Azure"},
      {{{"sys_vendor", "QEMU"},
        {"product_name", "Standard PC (i440FX + PIIX, 1996)"},
        {"chassis_asset_tag", "OracleCloud.com"}},
       "Oracle Cloud"},
  };
  for (const auto& c : cases) {
    VirtualMachineVerdict v = judge_firmware(c.strings);
    EXPECT_TRUE(v.detected) << c.vendor;
    EXPECT_EQ(v.vendor.value_or("(none)"), c.vendor);
    ASSERT_FALSE(v.evidence.empty()) << c.vendor;
    // Evidence names where each string was read and what it said.
    EXPECT_EQ(v.evidence.front(),
              c.strings.front().source + ": " +
                  std::string(c.strings.front().value)
                      .substr(0, std::string(c.strings.front().value).find('\n')));
  }
}

TEST(VirtualMachineRule, BareMetalCloudHostsAreThePhysicalMachine) {
  for (const char* product : {"m5.metal", "i3.metal", "c7g.metal"}) {
    VirtualMachineVerdict v =
        judge_firmware(dmi("Amazon EC2", product, "Amazon EC2", "Amazon EC2"));
    EXPECT_FALSE(v.detected) << product;
    EXPECT_EQ(v.evidence.back(), std::string("product_name: ") + product +
                                     " is a bare-metal cloud host: the machine itself");
  }
}

// systemd's answer beside the firmware strings and the kernel's own evidence.
TEST(VirtualMachineRule, SystemdIsTakenOnlyWhereTheFirmwareOrTheKernelAgrees) {
  struct Case {
    const char* what;
    LinuxMachineFacts facts;
    bool detected;
    const char* vendor;
    const char* systemd_line;  // the evidence line of systemd's answer; "" when none
  };
  const auto oracle_server = dmi("Oracle Corporation", "SUN FIRE X4170 M2 SERVER",
                                 "Oracle Corporation", "American Megatrends Inc.");
  const auto xenarc = dmi("Xenarc Technologies", "1019TSV", "Xenarc Technologies", "Insyde Corp.");
  const auto vbox = dmi("innotek GmbH", "VirtualBox", "Oracle Corporation", "innotek GmbH");
  const auto laptop = dmi("LENOVO", "21HD0015US", "LENOVO", "LENOVO");
  const auto metal = dmi("Amazon EC2", "m5.metal", "Amazon EC2", "Amazon EC2");
  const auto azure =
      std::vector<FirmwareString>{{"sys_vendor", "Microsoft Corporation"},
                                  {"product_name", "Virtual Machine"},
                                  {"chassis_asset_tag", "7783-7084-3265-9085-8269-3286-77"}};
  const auto hidden_kvm = dmi("Dell Inc.", "OptiPlex 7010", "Dell Inc.", "SeaBIOS");
  const char* kNotTaken =
      " (not taken: neither the firmware strings nor the kernel show a "
      "hypervisor)";
  const std::vector<Case> cases = {
      {"physical Oracle server",
       {oracle_server, {}, {}, "tsc hpet", "oracle", {}},
       false,
       "",
       "oracle"},
      {"physical Xenarc machine",
       {xenarc, {}, {}, "tsc hpet acpi_pm", "xen", {}},
       false,
       "",
       "xen"},
      {"an unknown answer alone", {laptop, {}, {}, {}, "vm-other", {}}, false, "", "vm-other"},
      {"bare-metal cloud host", {metal, {}, {}, "tsc hpet", "amazon", {}}, false, "", "amazon"},
      {"Xen host (dom0)",
       {laptop, "xen", "control_d\n", "xen tsc", "none", {}},
       false,
       "",
       "systemd-detect-virt --vm: none"},
      {"VirtualBox, agreed",
       {vbox, {}, {}, "kvm-clock tsc", "oracle", {}},
       true,
       "VirtualBox",
       "systemd-detect-virt --vm: oracle"},
      {"Azure: the cloud, not Hyper-V",
       {azure, {}, {}, "hyperv_clocksource_tsc_page", "microsoft", {}},
       true,
       "Microsoft Azure",
       "systemd-detect-virt --vm: microsoft (it agrees that the machine is virtual)"},
      {"Xen guest without firmware strings",
       {{}, "xen", "", "xen tsc", "xen", {}},
       true,
       "Xen",
       "systemd-detect-virt --vm: xen"},
      {"paravirtual clock, systemd names QEMU",
       {{}, {}, {}, "kvm-clock tsc", "qemu", {}},
       true,
       "QEMU",
       "systemd-detect-virt --vm: qemu (it agrees that the machine is virtual)"},
      {"paravirtual clock, unknown answer",
       {{}, {}, {}, "kvm-clock tsc", "vm-other", {}},
       true,
       "KVM",
       "systemd-detect-virt --vm: vm-other (it agrees that the machine is virtual)"},
      {"hidden hypervisor: systemd says none",
       {hidden_kvm, {}, {}, "tsc", "none", {}},
       true,
       "QEMU",
       "systemd-detect-virt --vm: none (it differs: the firmware strings show a virtual machine)"},
      {"no systemd: the firmware decides", {vbox, {}, {}, {}, {}, {}}, true, "VirtualBox", ""},
      {"no systemd, physical", {laptop, {}, {}, {}, {}, {}}, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinuxMachineFacts facts = c.facts;
    facts.hypervisor_flag = "cpu flags";  // never a verdict either way
    VirtualMachineVerdict v = judge_linux_machine(facts);
    EXPECT_EQ(v.detected, c.detected);
    EXPECT_EQ(v.vendor.value_or(""), c.vendor);
    // The firmware strings are always shown, first.
    ASSERT_GE(v.evidence.size(), c.facts.firmware.size() + 1);
    for (std::size_t i = 0; i < c.facts.firmware.size(); ++i) {
      EXPECT_EQ(v.evidence[i], c.facts.firmware[i].source + ": " + c.facts.firmware[i].value);
    }
    EXPECT_NE(v.evidence.back().find("not a verdict"), std::string::npos);
    std::string systemd_line;
    for (const auto& e : v.evidence) {
      if (e.rfind("systemd-detect-virt", 0) == 0) systemd_line = e;
    }
    std::string expected = c.systemd_line;
    if (!c.detected && c.facts.detect_virt && *c.facts.detect_virt != "none") {
      expected = "systemd-detect-virt --vm: " + expected + kNotTaken;
    }
    EXPECT_EQ(systemd_line, expected);
  }
}

TEST(VirtualMachineRule, DetectVirtOutputs) {
  EXPECT_EQ(detect_virt_vendor("none\n"), std::nullopt);
  EXPECT_EQ(detect_virt_vendor(""), std::nullopt);
  EXPECT_EQ(detect_virt_vendor("vmware\n"), "VMware");
  EXPECT_EQ(detect_virt_vendor("oracle\n"), "VirtualBox");
  EXPECT_EQ(detect_virt_vendor("microsoft\n"), "Microsoft Hyper-V");
  EXPECT_EQ(detect_virt_vendor("kvm"), "KVM");
  EXPECT_EQ(detect_virt_vendor("apple\n"), "Apple Virtualization");
  EXPECT_EQ(detect_virt_vendor("some-new-hypervisor\n"), "some-new-hypervisor");
}

}  // namespace
}  // namespace vantorix
