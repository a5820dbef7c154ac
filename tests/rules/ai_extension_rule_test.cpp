#include "rules/ai_extension_rule.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/text_words.h"

namespace vantorix {
namespace {

// Popular extensions that are not AI tools, by the names their listings show.
const char* const kNotAi[] = {
    "uBlock Origin",
    "AdBlock — block ads across the web",
    "Adblock Plus - free ad blocker",
    "AdGuard AdBlocker",
    "Ghostery – Privacy Ad Blocker",
    "Privacy Badger",
    "DuckDuckGo Search & Tracker Protection",
    "HTTPS Everywhere",
    "LastPass: Free Password Manager",
    "Bitwarden Password Manager",
    "1Password – Password Manager",
    "Dashlane — Password Manager",
    "Keeper® Password Manager & Digital Vault",
    "NordPass® Password Manager & Digital Vault",
    "Google Translate",
    "Mate Translate – translator, dictionary",
    "ImTranslator: Translator, Dictionary, TTS",
    "Dark Reader",
    "Night Eye - Dark mode on any website",
    "Dark Mode",
    "Turn Off the Lights",
    "Screen Reader",
    "Read Aloud: A Text to Speech Voice Reader",
    "NaturalReader - AI Text to Speech",
    "Helperbird: Accessibility & Productivity",
    "Read&Write for Google Chrome™",
    "Google Classroom",
    "Share to Classroom",
    "Canvas Student",
    "Better Canvas",
    "Blackboard Collaborate",
    "Moodle Mobile Helper",
    "Schoology",
    "Kami for Google Chrome™",
    "Equatio - Math made digital",
    "Mote: Voice notes and feedback",
    "Google Docs Offline",
    "Save to Google Drive",
    "Zoom Scheduler",
    "Microsoft Teams",
    "Loom – Screen Recorder & Screen Capture",
    "Screencastify - Screen Video Recorder",
    "Honey: Automatic Coupons & Rewards",
    "Rakuten: Get Cash Back For Shopping",
    "Trainline",
    "Gmail Sender Icons",
    "Checker Plus for Gmail™",
    "Mailtrack for Gmail & Inbox",
    "Email Detail Viewer",
    "Tampermonkey",
    "Vimium",
    "React Developer Tools",
    "Vue.js devtools",
    "ColorZilla",
    "WhatFont",
    "Wappalyzer - Technology profiler",
    "JSON Formatter",
    "OneTab",
    "The Great Suspender",
    "Session Buddy",
    "Momentum",
    "Todoist for Chrome",
    "Evernote Web Clipper",
    "Notion Web Clipper",
    "Pinterest Save Button",
    "Zotero Connector",
    "Mendeley Web Importer",
    "Cite This For Me: Web Citer",
    "Pocket",
    "Video Speed Controller",
    "Return YouTube Dislike",
    "SponsorBlock for YouTube",
    "Enhancer for YouTube™",
    "Cookie AutoDelete",
    "I don't care about cookies",
    "Avast Online Security & Privacy",
    "Norton Safe Web",
    "Malwarebytes Browser Guard",
    "Windscribe - Free Proxy and Ad Blocker",
    "Proton Pass: Free Password Manager",
    "Merlin Bird ID companion",
    "Monica's Recipe Box",
    "Jasper County Schools Portal",
    "Wizard of Legend wallpapers",
    "Gemini Wallet",
    "Poetry Daily",
    "Claude Monet Wallpapers HD",
    "Sidebar Notes",
    "Chat for Twitch",
    "Ask Jeeves Toolbar",
    "Maildetail Aide Paint",
    // Short names that other things share, beside words that do not say AI.
    "Flight Copilot",
    "Flight Copilot - MSFS checklists",
    "PoE Trade Chat Macro",
    "PoE Overlay - Path of Exile trade helper",
    "Raspberry Pi Monitor",
    "Pi Calculator",
    "Pi-hole Remote",
    "Claude Monet Gallery Sidebar",
    "Edgar Allan Poe Reader",
};

struct AiCase {
  const char* id;
  const char* name;
  const char* product;
  const char* kind;
};

// AI assistants, writing tools and homework solvers, by listing name (and store id where the
// table knows one).
const AiCase kAi[] = {
    {"", "ChatGPT for Google", "ChatGPT", "assistant"},
    {"", "ChatGPT Sidebar – AI Assistant", "ChatGPT", "assistant"},
    {"", "WebChatGPT: ChatGPT with internet access", "ChatGPT", "assistant"},
    {"", "Superpower ChatGPT", "ChatGPT", "assistant"},
    {"", "GPT-4 Sidebar", "ChatGPT", "assistant"},
    {"", "Monica - Your ChatGPT AI Assistant Chrome Extension", "Monica", "assistant"},
    {"ofpnmcalabcbjgholdjcjblkibolbppb", "__MSG_appName__", "Monica", "assistant"},
    {"", "Merlin: Ask AI to Research, Write & Review", "Merlin", "assistant"},
    {"", "Sider: Chat with all AI: GPT-5, Claude, DeepSeek, Gemini, Grok", "Sider", "assistant"},
    {"", "HARPA AI | Automation Agent with Claude & GPT", "HARPA AI", "assistant"},
    {"", "MaxAI: 1-Click AI Assistant", "MaxAI", "assistant"},
    {"", "Perplexity - AI Companion", "Perplexity", "assistant"},
    {"", "Claude", "Claude", "assistant"},
    {"", "Google Gemini", "Gemini", "assistant"},
    {"", "Gemini AI Sidebar", "Gemini", "assistant"},
    {"", "Microsoft Copilot: Your AI assistant", "Microsoft Copilot", "assistant"},
    {"", "DeepSeek AI Chat", "DeepSeek", "assistant"},
    {"", "Glarity-Summary for Google/YouTube", "Glarity", "assistant"},
    {"", "AIPRM for ChatGPT", "AIPRM", "assistant"},
    {"", "Poe", "Poe", "assistant"},
    {"", "AI Chat Assistant for Any Website", "AI assistant", "assistant"},
    {"", "Ask AI anything", "AI assistant", "assistant"},
    {"kbfnbcaeplbcioakkpcpgfkobkghlhen", "Grammarly: AI Writing Assistant and Grammar Checker App",
     "Grammarly", "writing"},
    {"87677a2c52b84ad3a151a4a72f5bd3c4@jetpack", "Grammarly for Firefox", "Grammarly", "writing"},
    {"", "QuillBot: AI Writing and Grammar Checker Tool", "QuillBot", "writing"},
    {"", "Wordtune - AI Paraphrasing and Grammar Tool", "Wordtune", "writing"},
    {"", "ChatGPT Writer - Write mail, messages with AI", "ChatGPT Writer", "writing"},
    {"", "Compose AI: AI Autocomplete & Writer", "Compose AI", "writing"},
    {"", "Jasper - AI Writer", "Jasper", "writing"},
    {"", "Copy.ai", "Copy.ai", "writing"},
    {"", "Essay Writer AI", "AI writing tool", "writing"},
    {"", "AI Humanizer – make AI text undetectable", "AI writing tool", "writing"},
    {"", "Brainly - Homework Help & Solver", "Brainly", "homework_help"},
    {"", "Photomath", "Photomath", "homework_help"},
    {"", "Chegg Study", "Chegg", "homework_help"},
    {"", "Socratic by Google", "Socratic", "homework_help"},
    {"", "Gauth: AI Study Companion", "Gauth", "homework_help"},
    {"", "Gauthmath", "Gauth", "homework_help"},
    {"", "Wiz AI Homework Helper", "Wiz", "homework_help"},
    {"", "Question.AI - Homework Helper", "Question.AI", "homework_help"},
    {"", "Quizard AI - Quiz Solver", "Quizard AI", "homework_help"},
    {"", "Homework Solver AI", "AI homework help", "homework_help"},
    {"", "Mathway", "Mathway", "homework_help"},
    {"", "Merlin AI Assistant", "Merlin", "assistant"},  // the captured Firefox test add-on
    // Product words next to digits, symbols and other scripts.
    {"", "ChatGPT\xE2\x84\xA2 Sidebar", "ChatGPT", "assistant"},  // ™
    {"", "ChatGPT4 Sidebar", "ChatGPT", "assistant"},
    {"", "ChatGPT\xE4\xB8\xAD\xE6\x96\x87\xE7\x89\x88", "ChatGPT", "assistant"},  // 中文版
    {"",
     "\xF0\x9F\xA4\x96"
     "AI Assistant",
     "AI assistant", "assistant"},  // 🤖
    {"",
     "AI\xE2\x80\x91"
     "Chat",
     "AI assistant", "assistant"},                                             // U+2011
    {"", "GPT\xEF\xBC\x94 \xE5\x8A\xA9\xE6\x89\x8B", "ChatGPT", "assistant"},  // GPT４ 助手
    // Short names: whole, or beside a word that can only mean AI.
    {"", "Copilot", "Microsoft Copilot", "assistant"},
    {"", "Copilot AI for Chrome", "Microsoft Copilot", "assistant"},
    {"", "Poe AI Chat", "Poe", "assistant"},
    {"", "Pi", "Pi", "assistant"},
    {"", "Pi AI - personal assistant", "Pi", "assistant"},
    {"", "Claude AI Sidebar", "Claude", "assistant"},
    // Microsoft Editor and DeepL Write, by name and by each store's id.
    {"", "Microsoft Editor: Spelling & Grammar Checker", "Microsoft Editor", "writing"},
    {"gpaiobkfhnonedkhhfjpmhdalgeoebfa", "__MSG_name__", "Microsoft Editor", "writing"},
    {"hokifickgkhplphjiodbggjmoafhignh", "__MSG_name__", "Microsoft Editor", "writing"},
    {"", "DeepL: translate and write with AI", "DeepL Write", "writing"},
    {"", "DeepL Write", "DeepL Write", "writing"},
    {"cofdbpoegempjloogbagkncekinflcnj", "__MSG_appName__", "DeepL Write", "writing"},
    {"fancfknaplihpclbhbpclnmmjcjanbaf", "__MSG_appName__", "DeepL Write", "writing"},
    // Edge Add-ons ids of the listed products.
    {"cnlefmmeadmemmdciolhbnfeacpdfbkd", "__MSG_name__", "Grammarly", "writing"},
    {"cphpplikchcioccedpjacdanfibnimmh", "__MSG_name__", "QuillBot", "writing"},
    {"fgngodlaekdlibajobmkaklibdggemdd", "__MSG_name__", "Wordtune", "writing"},
    {"dhoenijjpgpeimemopealfcbiecgceod", "__MSG_name__", "Sider", "assistant"},
};

TEST(AiExtensionRule, PopularExtensionsThatAreNotAiHaveNoHit) {
  std::set<std::string> distinct(std::begin(kNotAi), std::end(kNotAi));
  ASSERT_GE(distinct.size(), 50u);
  for (const char* name : kNotAi) {
    const auto hit = match_ai_extension("", name);
    EXPECT_FALSE(hit) << name << " -> " << (hit ? std::string(hit->product) : "");
  }
}

TEST(AiExtensionRule, AiToolsAreNamedWithTheirProduct) {
  ASSERT_GE(std::size(kAi), 20u);
  for (const AiCase& c : kAi) {
    const auto hit = match_ai_extension(c.id, c.name);
    ASSERT_TRUE(hit) << c.name;
    EXPECT_EQ(hit->product, c.product) << c.name;
    EXPECT_EQ(hit->kind, c.kind) << c.name;
  }
}

TEST(AiExtensionRule, StoreIdsWinOverNames) {
  // A known id is that product whatever its name says (a localised or renamed listing).
  const auto hit = match_ai_extension("kbfnbcaeplbcioakkpcpgfkobkghlhen", "Dark Reader");
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->product, "Grammarly");
  // An unknown id falls back to the name; an unknown id with a plain name is nothing.
  EXPECT_FALSE(match_ai_extension("cjpalhdlnbpafiamejdnhcphjbkeiagm", "uBlock Origin"));
  EXPECT_FALSE(match_ai_extension("", ""));
}

TEST(AiExtensionRule, WordsAreWholeAndCaseIsIgnored) {
  for (const char* name : {"Mail AI", "Detail ai", "Trainline"}) {
    EXPECT_FALSE(match_ai_extension("", name)) << name;
  }
  EXPECT_TRUE(match_ai_extension("", "CHATGPT"));
  EXPECT_TRUE(match_ai_extension("", "quillbot"));
  // A word that is also an ordinary one needs a word that says AI, or to be the whole name.
  EXPECT_FALSE(match_ai_extension("", "Sider Notes"));
  EXPECT_TRUE(match_ai_extension("", "Sider"));
  EXPECT_TRUE(match_ai_extension("", "Sider AI"));
}

TEST(AiExtensionRule, EveryRowIsWellFormed) {
  std::set<std::string_view> kinds{"assistant", "writing", "homework_help"};
  std::set<std::string> ids;
  for (const AiBrowserExtensionRow& row : AI_BROWSER_EXTENSIONS) {
    EXPECT_FALSE(row.product.empty());
    EXPECT_TRUE(kinds.count(row.kind)) << row.product;
    EXPECT_FALSE(row.names.empty()) << row.product;
    EXPECT_FALSE(row.source.empty()) << row.product;
    for (std::string_view listed : {row.chrome_ids, row.edge_ids}) {
      for (const auto& w : text_words(listed)) {
        // Chromium ids (both stores) are 32 letters a to p.
        EXPECT_EQ(w.size(), 32u) << row.product;
        EXPECT_EQ(w.find_first_not_of("abcdefghijklmnop"), std::string::npos) << row.product;
        EXPECT_TRUE(ids.insert(w).second) << "id listed twice: " << w;
      }
    }
  }
}

}  // namespace
}  // namespace vantorix
