/*
 * Reads tag by tag to the root, testing each for the root before looking for a declaration, and
 * settles the encoding only once the root is found.
 */
#include "DocumentRoot.h"

#include "TagTokens.h"

namespace fv {

bool SkipToRootTag(FeedScanner& scanner, bool (*isRoot)(std::string_view tagText), FeedEncoding& encoding,
                   std::string& rootTag, const std::function<bool()>& cancelled) {
    bool declared = false;
    for (;;) {
        scanner.SkipToTagStart();
        if (!scanner.ReadNextTag(false, FeedScanner::kMaxTagLength, rootTag) || (cancelled && cancelled()))
            return false;
        if (isRoot(rootTag))
            break;
        if (!declared)
            declared = DetectDeclaredEncoding(rootTag, encoding);
    }
    // A caller's Windows1251 therefore survives only beside a detected declaration without a
    // byte-order mark.
    if (!declared || scanner.hasUnicodeSignature())
        encoding = FeedEncoding::Utf8;
    return true;
}

} // namespace fv
