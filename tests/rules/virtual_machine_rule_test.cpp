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
