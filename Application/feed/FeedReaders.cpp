#include "FeedReaders.h"

#include "AtomReader.h"
#include "RdfReader.h"
#include "RssReader.h"

#include <utility>

namespace fv {

namespace {

// How much a refusal tells: a later reader's refusal replaces an earlier one that tells less.
int Weight(ReadOutcome refusal) {
    switch (refusal) {
    case ReadOutcome::Accepted:
    case ReadOutcome::NotItsFormat:
        return 0;
    case ReadOutcome::Incomplete:
        return 1;
    case ReadOutcome::Unreadable:
        return 2;
    case ReadOutcome::WriteFailed:
        return 3;
    case ReadOutcome::Cancelled:
        return 4;
    }
    return 0;
}

} // namespace

DocumentVerdict ReadChannelDocument(const std::filesystem::path& documentPath, FeedReading& reading) {
    using DocumentReader = ReadOutcome (*)(const std::filesystem::path&, FeedReading&);
    static constexpr std::pair<FeedFormat, DocumentReader> kReaders[] = {
        {FeedFormat::Rss, ReadRssDocument},
        {FeedFormat::Rdf, ReadRdfDocument},
        {FeedFormat::Atom, ReadAtomDocument}};
    const FeedReading request = reading;
    DocumentVerdict verdict;
    for (const auto& [format, read] : kReaders) {
        reading = request;
        const ReadOutcome outcome = read(documentPath, reading);
        if (outcome == ReadOutcome::Accepted)
            return {format, ReadOutcome::Accepted};
        // The document was of this reader's format; another reader would only find it foreign.
        if (outcome == ReadOutcome::WriteFailed) {
            const std::error_code writeError = reading.writeError;
            reading = request;
            reading.writeError = writeError;
            return {std::nullopt, outcome};
        }
        if (Weight(outcome) > Weight(verdict.refusal))
            verdict.refusal = outcome;
    }
    reading = request;
    return verdict;
}

} // namespace fv
