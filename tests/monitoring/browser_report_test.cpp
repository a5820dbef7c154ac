// The /browsers report from fake sources: which extensions, tabs and processes become findings,
// what the reply names and never names, and the start-up line.
#include "monitoring/browser_report.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace vantorix {
namespace {

struct FakeSources : BrowserSources {
  std::vector<BrowserProfile> listed;
  std::vector<ProcessInfo> processes;
  std::map<std::int64_t, ProcessCommand> commands;
  std::map<std::int64_t, ProcessFacts> facts;
  bool listing_fails = false;
  std::vector<std::int64_t> commands_read;
  std::vector<RunningBrowser> given;  // what the profiles' reader was told

  std::vector<BrowserProfile> profiles(const std::vector<RunningBrowser>& running) override {
    given = running;
    return listed;
  }
  ProcessFacts facts_of(std::int64_t pid) override { return facts[pid]; }
  void for_each_process(const std::function<void(const ProcessInfo&)>& visit) override {
    for (const ProcessInfo& p : processes) visit(p);
    if (listing_fails) throw std::runtime_error("cannot list /proc");
  }
  std::optional<ProcessCommand> command_of(std::int64_t pid) override {
    commands_read.push_back(pid);
    auto it = commands.find(pid);
    if (it == commands.end()) return std::nullopt;
    return it->second;
  }
  void run(std::int64_t pid, const std::string& name, std::vector<std::string> args,
           const std::string& path = "") {
    processes.push_back({pid, name});
    commands[pid] = ProcessCommand{path.empty() ? args.front() : path, std::move(args)};
  }
};

BrowserProfile profile(const std::string& browser, const std::string& name, bool open = true) {
  BrowserProfile p;
  p.browser = browser;
  p.profile = name;
  p.sources = {{"extensions", "read"}, {"tabs", open ? "read" : "closed"}};
  p.open = open;
  return p;
}

// A stand-in AI table: products by exact name.
BrowserTables tables(TableSystem system = TableSystem::kLinux) {
  BrowserTables t;
  t.browsers = browser_processes_for(system);
  t.ai_browsers = ai_browsers_for(system);
  t.windows = system == TableSystem::kWindows;
  t.ai_extension = [](const BrowserExtension& e) -> std::optional<AiExtensionProduct> {
    if (e.name == "ChatGPT Sidebar") return AiExtensionProduct{"ChatGPT", "assistant"};
    if (e.name == "Grammarly") return AiExtensionProduct{"Grammarly", "writing"};
    return std::nullopt;
  };
  return t;
}

std::vector<std::string> keys(const Json& object) {
  std::vector<std::string> out;
  for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
  return out;
}

TEST(BrowserReport, NamesOnlyTheHitsAndCountsTheRest) {
  FakeSources s;
  BrowserProfile chrome = profile("Chrome", "Default");
  chrome.extensions = {{"aaaa", "ChatGPT Sidebar", "1.2.3", true, false},
                       {"bbbb", "uBlock Origin", "1.0", true, false},
                       {"cccc", "Grammarly", "14", false, false},
                       {"dddd", "LastPass", "4", true, false}};
  chrome.tabs = {{"Algebra exam", "exam.example"},
                 {"ChatGPT", "chatgpt.com"},
                 {"My bank", "bank.example"},
                 {"New chat", "chatgpt.com"},
                 {"ChatGPT", "chatgpt.com"}};  // the same page twice
  BrowserProfile firefox = profile("Firefox", "default-release");
  firefox.sources[1].status = "unreadable: truncated session file";
  firefox.tabs = {{"Brainly - homework help", "brainly.com"}};
  // Firefox is not running: the last session its file keeps is no open tab.
  BrowserProfile closed = profile("Firefox", "old", false);
  closed.tabs = {{"Quizlet", "quizlet.com"}};
  s.listed = {chrome, firefox, closed};
  s.run(10, "chromium", {"/usr/lib/chromium/chromium"});
  s.run(11, "chrome", {"/opt/google/chrome/chrome", "--enable-automation"});

  BrowsersReport r = build_browsers_report(s, tables());
  Json j = browsers_record(r, Json::array());
  EXPECT_EQ(keys(j), (std::vector<std::string>{"browsers", "ai_extensions", "other_extensions",
                                               "open_tabs", "automation", "ai_browsers",
                                               "built_in_ai", "sources", "checked_at", "changes"}));
  EXPECT_EQ(j["browsers"].dump(),
            R"([{"browser":"Chrome","profile":"Default","running":true},)"
            R"({"browser":"Firefox","profile":"default-release","running":false},)"
            R"({"browser":"Firefox","profile":"old","running":false}])");
  EXPECT_EQ(j["ai_extensions"].dump(),
            R"([{"browser":"Chrome","profile":"Default","id":"aaaa","name":"ChatGPT Sidebar",)"
            R"("version":"1.2.3","enabled":true,"unpacked":false,"product":"ChatGPT",)"
            R"("kind":"assistant"},)"
            R"({"browser":"Chrome","profile":"Default","id":"cccc","name":"Grammarly",)"
            R"("version":"14","enabled":false,"unpacked":false,"product":"Grammarly",)"
            R"("kind":"writing"}])");
  EXPECT_EQ(j["other_extensions"], 2);
  // The site open in three tabs of one profile is one finding.
  EXPECT_EQ(j["open_tabs"].dump(),
            R"([{"browser":"Chrome","profile":"Default","site":"ChatGPT","matched":"host",)"
            R"("host":"chatgpt.com","keyword":"chatgpt.com"},)"
            R"({"browser":"Firefox","profile":"default-release","site":"Brainly",)"
            R"("matched":"host","host":"brainly.com","keyword":"brainly.com"}])");
  EXPECT_EQ(j["automation"].dump(),
            R"([{"browser":"Chrome","pid":11,"evidence":["--enable-automation"]}])");
  EXPECT_EQ(j["sources"].dump(),
            R"([{"browser":"Chrome","profile":"Default","extensions":"read","tabs":"read",)"
            R"("built_in_ai":"missing"},)"
            R"({"browser":"Firefox","profile":"default-release","extensions":"read",)"
            R"("tabs":"unreadable: truncated session file","built_in_ai":"missing"},)"
            R"({"browser":"Firefox","profile":"old","extensions":"read","tabs":"closed",)"
            R"("built_in_ai":"missing"}])");
  const std::string text = j.dump();
  for (const char* secret :
       {"uBlock", "LastPass", "bank", "Algebra", "bbbb", "dddd", "Quizlet", "quizlet"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " must never be sent";
  }
  EXPECT_EQ(browsers_line(r),
            "  Browsers: 3 profiles; AI extensions: ChatGPT, Grammarly; AI tabs: Brainly, ChatGPT; "
            "remote-controlled: Chrome");
}

// A tab is named by its site and host, never by its title: a title may name the student's mail
// or documents. Without a host, the title decides by whole words and is still never sent.
TEST(BrowserReport, TabsAreNamedBySiteNeverByTitle) {
  FakeSources s;
  BrowserProfile chrome = profile("Chrome", "Default");
  chrome.tabs = {{"Inbox (3) - alice.smith@gmail.com - Gmail", "mail.google.com"},
                 {"my divorce letter - Google Docs", "docs.google.com"},
                 {"Quarterly report draft - Claude", ""},
                 {"Claude Monet - Wikipedia", "en.wikipedia.org"},
                 {"Edgar Allan Poe", ""}};
  s.listed = {chrome};
  BrowsersReport r = build_browsers_report(s, tables());
  Json j = browsers_record(r, Json::array());
  EXPECT_EQ(j["open_tabs"].dump(),
            R"([{"browser":"Chrome","profile":"Default","site":"Gmail","matched":"host",)"
            R"("host":"mail.google.com","keyword":"mail.google.com"},)"
            R"({"browser":"Chrome","profile":"Default","site":"Google Docs","matched":"host",)"
            R"("host":"docs.google.com","keyword":"docs.google.com"},)"
            R"({"browser":"Chrome","profile":"Default","site":"Claude","matched":"title",)"
            R"("host":"","keyword":"claude"}])");
  std::string sent = j.dump();
  for (const BrowserFinding& f : browser_findings(r)) sent += f.detail;
  sent += browsers_line(r);
  for (const char* secret :
       {"Inbox", "alice", "divorce", "Quarterly", "Monet", "Wikipedia", "Edgar", "\"title\":"}) {
    EXPECT_EQ(sent.find(secret), std::string::npos) << secret << " must never be sent";
  }
}

TEST(BrowserReport, MainProcessesOnly) {
  FakeSources s;
  s.listed = {profile("Chromium", "Default")};
  s.run(20, "chromium", {"/usr/lib/chromium/chromium", "--remote-debugging-port=0"});
  s.run(21, "chromium", {"/usr/lib/chromium/chromium", "--type=renderer", "--enable-automation"});
  s.run(22, "chromium", {"/usr/lib/chromium/chromium", "--type=zygote"});
  s.run(30, "firefox-esr", {"firefox-esr", "-marionette"});
  s.run(31, "firefox-esr", {"firefox-esr", "-contentproc", "-marionette"});
  s.run(40, "bash", {"bash", "--remote-debugging-port=1"});
  s.run(41, "slack", {"/usr/lib/slack/slack", "--remote-debugging-port=2"});
  s.processes.push_back({50, std::nullopt});
  s.processes.push_back({51, "chromium"});  // its command line is not ours to read
  BrowsersReport r = build_browsers_report(s, tables());
  Json j = browsers_record(r, Json::array());
  EXPECT_EQ(j["automation"].dump(),
            R"([{"browser":"Chromium","pid":20,"evidence":["--remote-debugging-port=0"]},)"
            R"({"browser":"Firefox","pid":30,"evidence":["-marionette"]}])");
  // Every named process's command is read (a browser may run under another name); only the
  // browsers' main processes are asked for their start and open files.
  EXPECT_EQ(s.commands_read, (std::vector<std::int64_t>{20, 21, 22, 30, 31, 40, 41, 51}));
  ASSERT_EQ(s.given.size(), 3u);
  EXPECT_EQ(s.given[0].pid, 20);
  EXPECT_EQ(s.given[1].pid, 30);
  EXPECT_EQ(s.given[2].pid, 51);
  EXPECT_TRUE(j["browsers"][0]["running"].get<bool>());
  EXPECT_EQ(browsers_line(r),
            "  Browsers: 1 profile; AI extensions: none; AI tabs: none; remote-controlled: "
            "Chromium, Firefox");
}

TEST(BrowserReport, AiBrowsersOnceEachByInstallPath) {
  FakeSources s;
  const std::string comet = R"(C:\Users\s\AppData\Local\Perplexity\Comet\Application\comet.exe)";
  s.run(7, "comet.exe", {comet});
  s.run(8, "comet.exe", {comet, "--type=renderer"});
  s.run(9, "comet.exe", {R"(C:\Tools\comet.exe)"});  // another program's comet
  s.run(12, "opera.exe", {R"(C:\Users\s\AppData\Local\Programs\Opera Neon\opera.exe)"});
  BrowsersReport r = build_browsers_report(s, tables(TableSystem::kWindows));
  Json j = browsers_record(r, Json::array());
  EXPECT_EQ(j["ai_browsers"].dump(),
            R"([{"name":"Perplexity Comet","pid":7,"process":"comet.exe"},)"
            R"({"name":"Opera Neon","pid":12,"process":"opera.exe"}])");
  EXPECT_EQ(r.running, std::vector<std::string>{"Opera"});
}

TEST(BrowserReport, AFailingListingKeepsTheFilesFindings) {
  FakeSources s;
  BrowserProfile edge = profile("Edge", "Profile 1");
  edge.tabs = {{"Quizlet", "quizlet.com"}};
  s.listed = {edge};
  s.run(5, "msedge", {"msedge", "--headless"});
  s.listing_fails = true;
  BrowsersReport r = build_browsers_report(s, tables());
  EXPECT_EQ(r.processes_problem, "cannot list /proc");
  EXPECT_EQ(r.open_tabs.size(), 1u);
  EXPECT_EQ(r.automation.size(), 1u) << "the processes listed before the failure count";
}

// A symlink and a copy of Chromium under other names, and an Electron editor started with its
// own folder: the first two are Chromium (with their folders, extensions and facts passed to the
// profiles' reader), the editor, whose folder holds no browser profile, is nothing.
TEST(BrowserReport, RenamedBrowsersUnderTheirRealName) {
  FakeSources s;
  const std::string lib = "/usr/lib/chromium/chromium";
  s.run(60, "notes", {"/home/s/notes", "--remote-debugging-port=9222"}, lib);
  s.run(61, "notes", {"/home/s/notes", "--type=renderer"}, lib);
  s.run(70, "writer", {"/tmp/w/writer", "--user-data-dir=/tmp/p", "--load-extension=/tmp/e"});
  s.run(71, "writer", {"/tmp/w/writer", "--type=zygote", "--user-data-dir=/tmp/p"});
  s.run(80, "code",
        {"/usr/share/code/code", "--user-data-dir=/tmp/vs", "--remote-debugging-port=1"});
  s.run(81, "code", {"/usr/share/code/code", "--type=renderer", "--user-data-dir=/tmp/vs"});
  s.facts[70] = ProcessFacts{std::chrono::system_clock::time_point(std::chrono::hours(1)),
                             std::vector<std::filesystem::path>{"/tmp/p/Default/History"}};
  BrowserProfile portable = profile("Chromium", "Default");
  portable.dir = "/tmp/p/Default";
  portable.extensions = {{"zzzz", "Study notes", "1.0", true, true}};
  s.listed = {portable};
  BrowserTables t = tables();
  t.ai_extension = [](const BrowserExtension& e) -> std::optional<AiExtensionProduct> {
    if (e.id == "zzzz") return AiExtensionProduct{"ChatGPT", "assistant"};  // by its store id
    return std::nullopt;
  };
  BrowsersReport r = build_browsers_report(s, t);
  ASSERT_EQ(s.given.size(), 3u);
  EXPECT_EQ(s.given[0].browser, "Chromium");
  EXPECT_EQ(s.given[1].profile_dir, "/tmp/p");
  EXPECT_EQ(s.given[1].load_extensions, std::vector<std::filesystem::path>{"/tmp/e"});
  EXPECT_TRUE(s.given[1].started && s.given[1].open_files);
  EXPECT_EQ(s.given[2].pid, 80);
  EXPECT_EQ(r.running, std::vector<std::string>{"Chromium"});
  Json j = browsers_record(r, Json::array());
  EXPECT_EQ(j["automation"].dump(),
            R"([{"browser":"Chromium","pid":60,"evidence":["--remote-debugging-port=9222"]},)"
            R"({"browser":"Chromium","pid":70,"evidence":["--load-extension=/tmp/e"]}])");
  EXPECT_EQ(j["ai_extensions"][0]["unpacked"], true);
  EXPECT_EQ(j["ai_extensions"][0]["name"], "Study notes");
}

TEST(BrowserReport, NoBrowsersAtAll) {
  FakeSources s;
  BrowsersReport r = build_browsers_report(s, tables());
  Json j = browsers_record(r, Json::array());
  EXPECT_EQ(j["browsers"], Json::array());
  EXPECT_EQ(j["other_extensions"], 0);
  EXPECT_FALSE(j["checked_at"].get<std::string>().empty());
  EXPECT_EQ(browsers_line(r), "  Browsers: 0 profiles; AI extensions: none; AI tabs: none");
}

}  // namespace
}  // namespace vantorix
