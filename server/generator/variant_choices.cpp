/*
 * Caches the split form of list texts, keyed by the text itself. Tokens expands references before
 * splitting, Split does not, so each has its own map. Returned references stay valid while entries
 * are added, because std::map does not move its elements.
 */
#include "variant_choices.h"

#include "logger.h"
#include "placement.h"

namespace town {

const std::vector<std::string>& VariantChoices::Tokens(std::string_view text,
                                                       const std::map<std::string, std::string>& lists) {
    // A hit ignores lists, so the same lists must be passed throughout this object's life.
    if (auto found = tokens_.find(text); found != tokens_.end()) return found->second;
    VariantExpansion expansion = ExpandVariants(text, lists, workLeft_);
    if (expansion.bounded && !reported_) {
        Logger::Instance().Write('W', "VolnGenerator",
                                 "a variants list refers to itself or grows too long; it is expanded no further");
        // Later bounded texts are still cached, but not logged again.
        reported_ = true;
    }
    return tokens_.emplace(std::string(text), SplitList(expansion.text)).first->second;
}

const std::vector<std::string>& VariantChoices::Split(std::string_view text) {
    if (auto found = split_.find(text); found != split_.end()) return found->second;
    return split_.emplace(std::string(text), SplitList(std::string(text))).first->second;
}

}  // namespace town
