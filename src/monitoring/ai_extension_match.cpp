#include "monitoring/browser_report.h"
#include "rules/ai_extension_rule.h"

namespace vantorix {

AiExtensionMatcher ai_table_matcher() {
  return [](const BrowserExtension& e) -> std::optional<AiExtensionProduct> {
    auto hit = match_ai_extension(e.id, e.name);
    if (!hit) return std::nullopt;
    return AiExtensionProduct{std::string(hit->product), std::string(hit->kind)};
  };
}

}  // namespace vantorix
