#include "config/blocked_sites.h"

#include "core/for_system.h"

namespace vantorix {

// Keywords that are web addresses are the services' own domains and web-client hosts; a few
// keywords end in " -", the separator browsers put between a page title and the site.
const std::array<BlockedSiteRow, 94> BLOCKED_SITES{{
    {"chatgpt", "ChatGPT"},
    {"claude", "Claude"},
    {"chat.openai", "ChatGPT"},
    {"openai.com", "OpenAI"},
    {"claude.ai", "Claude"},
    {"claude -", "Claude"},
    {"anthropic", "Anthropic"},
    {"gemini.google", "Google Gemini"},
    {"gemini -", "Google Gemini"},
    {"bard.google", "Google Bard"},
    {"copilot.microsoft", "Microsoft Copilot"},
    {"copilot -", "Microsoft Copilot"},
    {"bing.com/chat", "Bing Chat"},
    {"bing chat", "Bing Chat"},
    {"perplexity", "Perplexity"},
    {"you.com", "You.com"},
    {"phind", "Phind"},
    {"poe.com", "Poe"},
    {"poe -", "Poe"},
    {"huggingface", "HuggingFace"},
    {"groq", "Groq"},
    {"character.ai", "Character.AI"},
    {"grammarly", "Grammarly"},
    {"quillbot", "QuillBot"},
    {"wordtune", "Wordtune"},
    {"writesonic", "Writesonic"},
    {"jasper.ai", "Jasper"},
    {"copy.ai", "Copy.ai"},
    {"jenni.ai", "Jenni AI"},
    {"github copilot", "GitHub Copilot"},
    {"codeium", "Codeium"},
    {"tabnine", "Tabnine"},
    {"replit", "Replit"},
    {"cursor.com", "Cursor"},
    {"blackbox.ai", "Blackbox AI"},
    {"chegg", "Chegg"},
    {"coursehero", "Course Hero"},
    {"course hero", "Course Hero"},
    {"studocu", "Studocu"},
    {"brainly", "Brainly"},
    {"quizlet", "Quizlet"},
    {"bartleby", "Bartleby"},
    {"numerade", "Numerade"},
    {"photomath", "Photomath"},
    {"mathway", "Mathway"},
    {"symbolab", "Symbolab"},
    {"wolframalpha", "Wolfram Alpha"},
    {"wolfram alpha", "Wolfram Alpha"},
    {"socratic", "Socratic"},
    {"discord.com", "Discord"},
    {"discord -", "Discord"},
    {"slack.com", "Slack"},
    {"slack -", "Slack"},
    {"teams.microsoft", "Microsoft Teams"},
    {"teams.live", "Microsoft Teams"},
    {"teams -", "Microsoft Teams"},
    {"web.telegram", "Telegram"},
    {"telegram -", "Telegram"},
    {"web.whatsapp", "WhatsApp"},
    {"whatsapp -", "WhatsApp"},
    {"messenger.com", "Facebook Messenger"},
    {"messenger -", "Messenger"},
    {"web.skype", "Skype"},
    {"skype -", "Skype"},
    {"zoom.us", "Zoom"},
    {"zoom -", "Zoom"},
    {"meet.google", "Google Meet"},
    {"google meet", "Google Meet"},
    {"webex", "Webex"},
    {"jitsi", "Jitsi Meet"},
    {"facebook.com", "Facebook"},
    {"facebook -", "Facebook"},
    {"instagram.com", "Instagram"},
    {"instagram -", "Instagram"},
    {"twitter.com", "Twitter/X"},
    {"twitter -", "Twitter/X"},
    {"x.com", "Twitter/X"},
    {"reddit.com", "Reddit"},
    {"reddit -", "Reddit"},
    {"tiktok", "TikTok"},
    {"mail.google", "Gmail"},
    {"gmail", "Gmail"},
    {"outlook.live", "Outlook"},
    {"outlook.com", "Outlook"},
    {"outlook -", "Outlook"},
    {"mail.yahoo", "Yahoo Mail"},
    {"drive.google", "Google Drive"},
    {"google drive", "Google Drive"},
    {"docs.google", "Google Docs"},
    {"google docs", "Google Docs"},
    {"dropbox", "Dropbox"},
    {"pastebin", "Pastebin"},
    {"hastebin", "Hastebin"},
    {"paste.ee", "Paste.ee"},
}};

namespace {

constexpr std::array<std::string_view, 7> kWindowsBrowsers{
    "chrome.exe", "msedge.exe",  "firefox.exe",  "brave.exe",
    "opera.exe",  "vivaldi.exe", "chromium.exe",
};

constexpr std::array<std::string_view, 18> kMacosBrowsers{
    "google chrome",  "google chrome helper",
    "microsoft edge", "firefox",
    "brave browser",  "opera",
    "vivaldi",        "chromium",
    "safari",         "webkit",
    "Google Chrome",  "Microsoft Edge",
    "Firefox",        "Brave Browser",
    "Opera",          "Vivaldi",
    "Chromium",       "Safari",
};

constexpr std::array<std::string_view, 17> kLinuxBrowsers{
    "chrome",
    "google-chrome",
    "google-chrome-stable",
    "chromium",
    "chromium-browser",
    "firefox",
    "firefox-esr",
    "brave",
    "brave-browser",
    "msedge",
    "microsoft-edge",
    "microsoft-edge-stable",
    "opera",
    "vivaldi",
    "vivaldi-stable",
    "epiphany",
    "epiphany-browser",
};

constexpr std::span<const std::string_view> browsers_of(TableSystem system) {
  return for_system<std::span<const std::string_view>>(system, kWindowsBrowsers, kMacosBrowsers,
                                                       kLinuxBrowsers);
}

}  // namespace

std::span<const std::string_view> browsers_for(TableSystem system) { return browsers_of(system); }

constinit const std::span<const std::string_view> BROWSERS = browsers_of(THIS_SYSTEM);

std::size_t blocked_site_count() { return BLOCKED_SITES.size(); }

}  // namespace vantorix
