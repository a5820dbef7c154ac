#include "config/ai_browser_extensions.h"

namespace vantorix {
namespace {
constexpr std::string_view kChromeStore = "Chrome Web Store listing";
constexpr std::string_view kChromeEdge = "Chrome Web Store and Edge Add-ons listings";
constexpr std::string_view kAllStores =
    "Chrome Web Store, Edge Add-ons and Firefox add-ons listings";
constexpr std::string_view kBothStores = "Chrome Web Store and Firefox add-ons listings";
constexpr std::string_view kEditor =
    "Chrome Web Store listing; Edge Add-ons id from Microsoft's Edge extension documentation";
constexpr std::string_view kDeepl =
    "Chrome Web Store and Edge Add-ons listings of \"DeepL: translate and write with AI\", the "
    "extension that carries DeepL Write";
constexpr std::string_view kNameOnly = "product name as the vendor spells it";
constexpr std::string_view kGeneric = "words of unnamed AI tools' listings";
}  // namespace

// Ids are listed only where the store listing's id is known; the name patterns find the rest and
// the many look-alike sidebars.
const std::array<AiBrowserExtensionRow, 47> AI_BROWSER_EXTENSIONS{{
    // Writing tools first: their names often also say "ChatGPT" or "AI".
    {"ChatGPT Writer", "writing", "pdnenlnelpdomajfejgapbdpmjkfpjkp", "", "", "chatgpt writer",
     kChromeStore},
    {"Grammarly", "writing", "kbfnbcaeplbcioakkpcpgfkobkghlhen", "cnlefmmeadmemmdciolhbnfeacpdfbkd",
     "87677a2c52b84ad3a151a4a72f5bd3c4@jetpack", "grammarly", kAllStores},
    {"QuillBot", "writing", "iidnbdjijdkbmajdffnidomddglmieko", "cphpplikchcioccedpjacdanfibnimmh",
     "", "quillbot", kChromeEdge},
    {"Wordtune", "writing", "nllcnknpjnininklegdoijpljgdjkijc", "fgngodlaekdlibajobmkaklibdggemdd",
     "", "wordtune", kChromeEdge},
    {"Microsoft Editor", "writing", "gpaiobkfhnonedkhhfjpmhdalgeoebfa",
     "hokifickgkhplphjiodbggjmoafhignh", "", "microsoft editor", kEditor},
    {"DeepL Write", "writing", "cofdbpoegempjloogbagkncekinflcnj",
     "fancfknaplihpclbhbpclnmmjcjanbaf", "", "deepl write|deepl+write", kDeepl},
    {"Compose AI", "writing", "ddlbpiadoechcolndfeaonajmngmhblj", "", "", "compose ai",
     kChromeStore},
    {"LanguageTool", "writing", "oldceeleldhonbafppcapldpdifcinji", "",
     "languagetool-webextension@languagetool.org", "languagetool", kBothStores},
    {"Jasper", "writing", "", "", "", "~jasper", kNameOnly},
    {"Copy.ai", "writing", "", "", "", "copy ai|copyai", kNameOnly},
    {"Writesonic", "writing", "", "", "", "writesonic", kNameOnly},
    {"Rytr", "writing", "", "", "", "rytr", kNameOnly},
    {"HIX.AI", "writing", "", "", "", "hix ai|hixai", kNameOnly},
    {"Undetectable AI", "writing", "", "", "", "undetectable ai", kNameOnly},
    // Homework solvers.
    {"Brainly", "homework_help", "", "", "", "brainly", kNameOnly},
    {"Photomath", "homework_help", "", "", "", "photomath", kNameOnly},
    {"Chegg", "homework_help", "", "", "", "chegg", kNameOnly},
    {"Socratic", "homework_help", "", "", "", "socratic by google|~socratic", kNameOnly},
    {"Gauth", "homework_help", "", "", "", "gauthmath|~gauth", kNameOnly},
    {"Course Hero", "homework_help", "", "", "", "course hero|coursehero", kNameOnly},
    {"Mathway", "homework_help", "", "", "", "mathway", kNameOnly},
    {"Symbolab", "homework_help", "", "", "", "symbolab", kNameOnly},
    {"Question.AI", "homework_help", "", "", "", "question ai|questionai", kNameOnly},
    {"Wiz", "homework_help", "", "", "", "~wiz", kNameOnly},
    {"Solvely", "homework_help", "", "", "", "solvely", kNameOnly},
    {"StudyX", "homework_help", "", "", "", "studyx", kNameOnly},
    {"Quizard AI", "homework_help", "", "", "", "quizard", kNameOnly},
    // Assistants that read the page and answer beside it.
    {"Monica", "assistant", "ofpnmcalabcbjgholdjcjblkibolbppb", "", "", "~monica", kChromeStore},
    {"Merlin", "assistant", "camppjleccjaphfdbohjdohecfnoikec", "", "", "~merlin", kChromeStore},
    {"Sider", "assistant", "difoiogjjojoaoomphldepapgpbgkhkb", "dhoenijjpgpeimemopealfcbiecgceod",
     "", "~sider", kChromeEdge},
    {"HARPA AI", "assistant", "eanggfilgoajaocelnaflolkadkeghjp", "", "", "harpa", kChromeStore},
    {"MaxAI", "assistant", "mhnlakgilnojmhinhkckjpncpbhabphi", "", "", "maxai|max ai",
     kChromeStore},
    {"Perplexity", "assistant", "hlgbcneanomplepojfcnclggenpcoldo", "", "", "perplexity",
     kChromeStore},
    {"Claude", "assistant", "fcoeoabgfenejglbffodgkkbkcdhcgfn", "", "", "!claude|anthropic",
     kChromeStore},
    {"Gemini", "assistant", "", "", "", "google gemini|google bard|~gemini", kNameOnly},
    {"Microsoft Copilot", "assistant", "", "", "", "microsoft copilot|bing chat|!copilot",
     kNameOnly},
    {"DeepSeek", "assistant", "", "", "", "deepseek", kNameOnly},
    {"Glarity", "assistant", "", "", "", "glarity", kNameOnly},
    {"AIPRM", "assistant", "", "", "", "aiprm", kNameOnly},
    {"Poe", "assistant", "", "", "", "!poe", kNameOnly},
    {"Pi", "assistant", "", "", "", "!pi|heypi", kNameOnly},
    {"Grok", "assistant", "", "", "", "~grok", kNameOnly},
    {"Character.AI", "assistant", "", "", "", "character ai", kNameOnly},
    {"ChatGPT", "assistant", "", "", "", "chatgpt|chat gpt|webchatgpt|openai|gpt", kNameOnly},
    // Unnamed AI tools, by what their names say they do.
    {"AI writing tool", "writing", "", "", "",
     "ai+writer|ai+writing|ai+rewriter|ai+paraphraser|ai+paraphrasing|ai+essay|ai+humanizer",
     kGeneric},
    {"AI homework help", "homework_help", "", "", "",
     "ai+homework|ai+solver|ai+answers|ai+tutor|ai+quiz|ai+exam", kGeneric},
    {"AI assistant", "assistant", "", "", "",
     "ai+assistant|ai+chat|ai+chatbot|ai+sidebar|ai+agent|ai+copilot|ask ai|chatbot", kGeneric},
}};

const std::array<std::string_view, 15> AI_CONTEXT_WORDS{
    "ai",  "gpt", "chatgpt", "chat",     "chatbot", "assistant", "sidebar", "copilot",
    "llm", "ask", "answers", "homework", "solver",  "tutor",     "writer",
};

const std::array<std::string_view, 6> AI_STRONG_CONTEXT_WORDS{
    "ai", "gpt", "chatgpt", "chatbot", "llm", "openai",
};

}  // namespace vantorix
