/*
 * Adds the entries of a subscription list to the catalogue and counts what became of each one.
 * ImportOpmlEntries takes the structure lock for the whole list, suspends the name order, passes
 * the entries one by one to ImportOpmlEntry and puts the order back. The outcome of each entry
 * goes into the report, from which the two describing functions make the text for the user.
 */
#include "OpmlImport.h"

#include "store/AddressField.h"
#include "store/Catalogue.h"
#include "store/CatalogueChannels.h"
#include "store/CatalogueOrder.h"
#include "store/StorageLocation.h"

#include <string_view>

namespace fv {

void OpmlImportReport::count(OpmlImportOutcome outcome) {
    switch (outcome) {
    case OpmlImportOutcome::Added:
        ++added;
        break;
    case OpmlImportOutcome::AlreadySubscribed:
        ++alreadySubscribed;
        break;
    case OpmlImportOutcome::WithoutAddress:
        ++withoutAddress;
        break;
    case OpmlImportOutcome::AddressTooLong:
        ++addressTooLong;
        break;
    }
}

OpmlImportOutcome ImportOpmlEntry(ChannelCatalogue& catalogue, const std::filesystem::path& channelsFolder,
                                  std::u16string_view groupName, std::u16string_view title,
                                  std::u16string_view address) {
    if (address.empty())
        return OpmlImportOutcome::WithoutAddress;
    // Both address tests come before the lock, as they need nothing from the catalogue.
    if (!AddressFitsRecord(address))
        return OpmlImportOutcome::AddressTooLong;
    // Compared as it would be stored, so that importing the same list twice adds nothing twice.
    CatalogueLock lock(catalogue.structureLock);
    if (ChannelIndexOfAddress(catalogue, address) >= 0)
        return OpmlImportOutcome::AlreadySubscribed;
    // The new channel has to end up last, because the record is fetched with back() afterwards;
    // the lock keeps other holders of it from adding one in between.
    AddImportedChannel(catalogue, channelsFolder, groupName, title, address);
    // A name the list gave is the user's choice, kept at refresh like a rename; an outline without one
    // carries its address as a stand-in, which the feed's own title replaces.
    ChannelRecord& added = catalogue.channels.back();
    // The address is capped like a title before the comparison: a long address was cut when it
    // became the title and would not equal its full text.
    added.takeTitleFromFeed = added.title == CapText(address, kTitleCapacity);
    return OpmlImportOutcome::Added;
}

OpmlImportReport ImportOpmlEntries(ChannelCatalogue& catalogue, const OpmlEntryList& entries,
                                   const OpmlSkippedOutlines& skippedByReader) {
    // ImportOpmlEntry takes the same lock again for each entry, so it has to be one that a thread
    // may hold more than once.
    CatalogueLock lock(catalogue.structureLock);
    const bool nameOrder = IsNameOrderApplied(catalogue);
    if (nameOrder)
        RestoreCustomOrder(catalogue);
    OpmlImportReport report;
    // The reader's skipped outlines are the starting counts, to which the loop adds the entries it
    // skips itself.
    report.withoutAddress = skippedByReader.withoutFeedAddress;
    report.addressTooLong = skippedByReader.addressTooLong;
    const std::filesystem::path channelsFolder = ChannelsFolderPath();
    for (const OpmlEntry& entry : entries)
        report.count(ImportOpmlEntry(catalogue, channelsFolder, entry.groupName, entry.title, entry.address));
    if (nameOrder)
        ApplyNameOrder(catalogue);
    return report;
}

std::string DescribeImport(const OpmlImportReport& report) {
    std::string text = std::to_string(report.added) + (report.added == 1 ? " channel" : " channels") + " added";
    if (report.skipped() > 0)
        text += "\n" + DescribeSkippedEntries(report);
    return text;
}

std::string DescribeSkippedEntries(const OpmlImportReport& report) {
    if (report.skipped() == 0)
        return {};
    const int skipped = report.skipped();
    std::string reasons;
    // The first reason follows the colon after a space, later ones after a comma, and a count of 0
    // is left out. Counts of 2, 0 and 1 give "3 entries skipped: 2 already subscribed, 1 address
    // too long".
    const auto add = [&reasons](int count, std::string_view reason) {
        if (count > 0)
            reasons += (reasons.empty() ? " " : ", ") + std::to_string(count) + " " + std::string(reason);
    };
    add(report.alreadySubscribed, "already subscribed");
    add(report.withoutAddress, "without a feed address");
    add(report.addressTooLong, report.addressTooLong == 1 ? "address too long" : "addresses too long");
    return std::to_string(skipped) + (skipped == 1 ? " entry" : " entries") + " skipped:" + reasons;
}

} // namespace fv
