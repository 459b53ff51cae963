// libFuzzer target: the feed scanner on its own. Tags and element texts are read alternately, the way
// the readers walk a document: after each opening tag, the element's text up to its closing tag.
#include "FuzzFolder.h"
#include "feed/FeedScanner.h"
#include "feed/TagTokens.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fv::FeedScanner scanner;
    if (!scanner.open(FuzzFolder::write("channel.xml", data, size)))
        return 0;

    fv::FeedEncoding encoding = fv::FeedEncoding::Utf8;
    std::string tag;
    std::u16string text;
    // Every step consumes at least one character or ends the walk, so the bound is never met by a
    // scanner that works; it keeps a scanner that stops advancing from hanging the fuzzer.
    const std::size_t maxSteps = 2 * size + 16;
    for (std::size_t step = 0; step < maxSteps; ++step) {
        const bool stopAtSpace = step % 2 == 1;
        if (!scanner.ReadNextTag(stopAtSpace, fv::FeedScanner::kMaxTagLength, tag)) {
            if (scanner.atEndOfFile() && scanner.position() >= scanner.window().size())
                break;
            scanner.SkipPastTagEnd();
            continue;
        }
        fv::DetectDeclaredEncoding(tag, encoding);
        if (stopAtSpace)
            scanner.SkipPastTagEnd();
        const bool opening = tag.size() > 1 && tag[1] != '/' && tag[1] != '?' && tag[1] != '!' &&
                             !(tag.size() > 2 && tag.ends_with("/>"));
        if (!opening)
            continue;
        std::string name = tag.substr(1, tag.find_first_of(" >", 1) - 1);
        text.clear();
        scanner.ReadElementText("</" + name + ">", encoding, text);
    }
    return 0;
}
