#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "platforms/browser_profiles.h"

namespace vantorix::testing_support {

// The captured browser files of tests/platforms/fixtures/browsers, laid out as a browser would
// have them, in folders of the test's own.

// A copy of the captured Chromium profile ("Default", with Local State) at `root`; the unpacked
// test extensions it names are copied to `extensions` and Preferences made to point there.
void copy_chromium_fixture(const std::filesystem::path& root,
                           const std::filesystem::path& extensions);

// A Firefox profile folder at `profile` with the captured extensions.json and
// sessionstore-backups/recovery.jsonlz4.
void copy_firefox_profile_fixture(const std::filesystem::path& profile);

// Every browser running with its usual folders, nothing known of its start or open files: each
// profile counts as open and each session file is read.
std::vector<RunningBrowser> all_running();

void write_text(const std::filesystem::path& file, const std::string& text);

// Text packed as Firefox packs its session files (magic, size, one LZ4 block).
std::string moz_lz4(const std::string& text);
std::string read_text(const std::filesystem::path& file);

// "browser/profile" per profile, and "browser/profile: extensions=<status> tabs=<status>".
std::vector<std::string> profile_names(const std::vector<BrowserProfile>& profiles);
std::string sources_of(const BrowserProfile& profile);

// "id|name|version|enabled|unpacked" per extension, and "host|title" per tab.
std::vector<std::string> describe_extensions(const BrowserProfile& profile);
std::vector<std::string> describe_tabs(const BrowserProfile& profile);

}  // namespace vantorix::testing_support
