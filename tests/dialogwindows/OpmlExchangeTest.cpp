/*
 * Takes channel lists out to OPML files and back in, through the export dialog, the file search
 * and the check-list, and compares files, messages and catalogue. Small helpers turn each side
 * into something that can be compared whole: file bytes, the names in a folder, and one line of
 * text per channel. The export and check-list helpers show a dialog without a modal loop and read
 * its result directly. RunOpmlImport opens its windows itself, so its tests queue the answers in
 * ModalSteps first, in the order the windows appear.
 */
#include "dialogs/OpmlChecklistDialog.h"
#include "dialogs/OpmlExportDialog.h"
#include "dialogs/OpmlFileSearchDialog.h"
#include "dialogs/OpmlWriter.h"

#include "CorpusFolder.h"
#include "DialogFixture.h"
#include "StorageCards.h"
#include "store/CatalogueChannels.h"
#include "store/CatalogueGroups.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <set>

namespace {

using namespace fv;
using namespace fv::ui;

// Binary mode keeps line ends as they are, so the bytes can be compared with OpmlDocument. A file
// that cannot be opened gives an empty string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Looks at one level only, and throws if the folder does not exist.
std::set<std::string> Names(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Groups and channels as "group/title address" lines, in catalogue order.
std::vector<std::u16string> Outline(const ChannelCatalogue& catalogue) {
    std::vector<std::u16string> lines;
    for (const ChannelRecord& channel : catalogue.channels) {
        std::u16string group;
        for (const GroupRecord& record : catalogue.groups) {
            if (record.id == channel.groupId)
                group = record.name;
        }
        lines.push_back(group + u"/" + channel.title + u" " + channel.url);
    }
    return lines;
}

class OpmlExchangeTest : public DialogFixture {
  protected:
    void fillCatalogue() {
        // Quotes, "&" and "<" have to be escaped in an XML attribute, and the later titles add
        // letters outside ASCII.
        AddImportedChannel(*catalogue, u"", u"News \"today\" & more", u"http://example.com/a?x=1&y=<2>");
        AddImportedChannel(*catalogue, u"Caf\u00e9s", u"\u0427\u0430\u0439", u"http://example.com/tea");
        // An XML reader turns a raw tab in an attribute into a space, so the title comes back
        // whole only if the tab is written as a character reference.
        AddImportedChannel(*catalogue, u"Caf\u00e9s", u"Tabs\there", u"http://example.com/tabs");
        // The group count as position puts the new group behind the existing ones.
        AddGroup(*catalogue, GroupCount(*catalogue), u"Empty");
    }

    bool exportAs(const QString& name, int location = 0) {
        // Each call builds a new dialog, which raises a message box on refusal and on success
        // alike. The caller must have an answer queued for it.
        OpmlExportDialog dialog(owner.get(), *catalogue, metrics, font);
        dialog.show();
        dialog.nameField()->setText(name);
        dialog.locationList()->setCurrentIndex(location);
        return dialog.exportFile();
    }

    // The check-list of the file, acted on by act before OK or Cancel.
    int runChecklist(const std::filesystem::path& path, const std::function<void(OpmlChecklistDialog&)>& act) {
        OpmlEntryList entries;
        // The function returns an int, so ASSERT cannot be used here; after a failed read the
        // check-list runs on with what was read.
        EXPECT_TRUE(ReadOpmlFile(entries, path));
        OpmlChecklistDialog dialog(owner.get(), *catalogue, metrics, font, std::move(entries));
        dialog.show();
        // act has to click OK or reject the dialog itself. If it does neither, the result stays 0,
        // the same as for Cancel.
        act(dialog);
        return dialog.result();
    }

    std::filesystem::path myDocuments(const std::string& name) const {
        return ToHostPath(u"\\My Documents") / name;
    }
};

TEST_F(OpmlExchangeTest, ExportRefusesBadNamesAndWritesTheCatalogue) {
    fillCatalogue();
    ModalSteps steps;
    // One answer for each export below: two refusals and one success.
    for (int k = 0; k < 3; ++k)
        steps.answer(QMessageBox::Ok);
    EXPECT_FALSE(exportAs(QString()));
    EXPECT_FALSE(exportAs(QStringLiteral("con:")));
    EXPECT_TRUE(exportAs(QStringLiteral("feeds")));
    EXPECT_EQ(steps.messages(), (std::vector<QString>{QStringLiteral("Enter correct file name."),
                                                      QStringLiteral("Enter correct file name."),
                                                      QStringLiteral("Channels exported successfully.")}));
    // The dialog adds the ending: "feeds" is written as "feeds.opml".
    EXPECT_EQ(ReadFile(myDocuments("feeds.opml")), OpmlDocument(*catalogue));
}

TEST_F(OpmlExchangeTest, ExportAsksBeforeReplacingAndLeavesTheFileWholeOnNo) {
    fillCatalogue();
    // An ofstream creates no folders, so the folder has to be there before the file.
    std::filesystem::create_directories(myDocuments(""));
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // export looks for the file.
    std::ofstream(myDocuments("feeds.opml")) << "mine";
    ModalSteps steps;
    // The first export uses up No and ends there; the second takes Yes for the question and Ok for
    // the success message.
    steps.answer(QMessageBox::No).answer(QMessageBox::Yes).answer(QMessageBox::Ok);
    EXPECT_FALSE(exportAs(QStringLiteral("feeds")));
    EXPECT_EQ(ReadFile(myDocuments("feeds.opml")), "mine");
    EXPECT_TRUE(exportAs(QStringLiteral("feeds")));
    EXPECT_EQ(ReadFile(myDocuments("feeds.opml")), OpmlDocument(*catalogue));
    EXPECT_EQ(steps.messages()[0], QStringLiteral("File exist. Do you want to replace existing file?"));
}

TEST_F(OpmlExchangeTest, AFailedExportSaysSoAndLeavesNoPartialFile) {
    fillCatalogue();
    // "My Documents" is a file here: no list can be written below it.
    std::ofstream(ToHostPath(u"\\My Documents")) << "in the way";
    // Comparing the folder before and after also catches a temporary file left behind under
    // another name.
    const std::set<std::string> before = Names(root());
    ModalSteps steps;
    steps.answer(QMessageBox::Ok);
    EXPECT_FALSE(exportAs(QStringLiteral("feeds")));
    ASSERT_EQ(steps.messages().size(), 1u);
    EXPECT_TRUE(steps.messages()[0].startsWith(QStringLiteral("The channels could not be exported")));
    EXPECT_EQ(ReadFile(ToHostPath(u"\\My Documents")), "in the way");
    EXPECT_EQ(Names(root()), before);
}

TEST_F(OpmlExchangeTest, ExportToAStorageCard) {
    ASSERT_TRUE(MarkStorageCard(u"Card"));
    fillCatalogue();
    // The card is marked before the dialog is built, so that it appears among the locations.
    OpmlExportDialog dialog(owner.get(), *catalogue, metrics, font);
    ASSERT_EQ(dialog.locationList()->count(), 2);
    EXPECT_EQ(dialog.locationList()->itemText(0), QStringLiteral(" Main Memory"));
    EXPECT_EQ(dialog.locationList()->itemText(1), QStringLiteral(" Card"));
    EXPECT_EQ(dialog.nameField()->maxLength(), 25);
    ModalSteps steps;
    steps.answer(QMessageBox::Ok);
    EXPECT_TRUE(exportAs(QStringLiteral("list"), 1));
    EXPECT_TRUE(std::filesystem::exists(ToHostPath(u"\\Card\\list.opml")));
}

TEST_F(OpmlExchangeTest, ExportThenImportGivesBackTheSameCatalogue) {
    fillCatalogue();
    // Taken before the catalogue is emptied, since the import fills that same catalogue again.
    const std::vector<std::u16string> exported = Outline(*catalogue);
    ModalSteps steps;
    steps.answer(QMessageBox::Ok);
    ASSERT_TRUE(exportAs(QStringLiteral("all")));

    catalogue->channels.clear();
    catalogue->groups.clear();
    const int result = runChecklist(myDocuments("all.opml"), [](OpmlChecklistDialog& dialog) {
        dialog.selectAllButton()->click();
        dialog.okButton()->click();
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Outline(*catalogue), exported);
}

TEST_F(OpmlExchangeTest, TheCheckListGroupsByNameAndAddsChannelsIntoCheckedGroupsOnly) {
    const std::filesystem::path file = root() / "two.opml";
    // "News" appears twice with other entries between. The tree has to merge both into one first
    // row with A and C, and to put the ungrouped "Loose" last, behind "Other".
    std::ofstream(file) << R"(<opml version="1.0"><body>
        <outline text="News"><outline text="A" xmlUrl="http://e.com/a"/></outline>
        <outline text="Loose" xmlUrl="http://e.com/loose"/>
        <outline text="Other"><outline text="B" xmlUrl="http://e.com/b"/></outline>
        <outline text="News"><outline text="C" xmlUrl="http://e.com/c&amp;d"/></outline>
        </body></opml>)";
    // This is the address of C once "&amp;" is decoded, so C is already known and must not be
    // added a second time.
    AddImportedChannel(*catalogue, u"", u"Known", u"http://e.com/c&d");
    runChecklist(file, [this](OpmlChecklistDialog& dialog) {
        QTreeWidget* tree = dialog.tree();
        ASSERT_EQ(tree->topLevelItemCount(), 3);
        EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("News"));
        ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2);
        EXPECT_EQ(tree->topLevelItem(0)->child(1)->text(0), QStringLiteral("C"));
        EXPECT_EQ(tree->topLevelItem(2)->text(0), QStringLiteral("Loose"));
        EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
        tree->collapseItem(tree->topLevelItem(0));
        // The group may either open again or not be collapsible by the user; both count as staying
        // open.
        EXPECT_TRUE(tree->topLevelItem(0)->isExpanded() || !tree->itemsExpandable());
        // News checked with its channels; B checked inside the unchecked group Other.
        tree->topLevelItem(0)->setCheckState(0, Qt::Checked);
        EXPECT_EQ(tree->topLevelItem(0)->child(0)->checkState(0), Qt::Checked);
        tree->topLevelItem(1)->child(0)->setCheckState(0, Qt::Checked);
        dialog.okButton()->click();
        // Known was there before, and A and B are new, which makes 3; C adds nothing.
        EXPECT_EQ(catalogue->channels.size(), 3u);
    });
    // B was checked without its group, so it lands outside any group and "Other" is not created.
    // That leaves "News" as the one group.
    EXPECT_EQ(Outline(*catalogue), (std::vector<std::u16string>{u"/Known http://e.com/c&d", u"News/A http://e.com/a",
                                                                u"/B http://e.com/b"}));
    EXPECT_EQ(catalogue->groups.size(), 1u);
}

TEST_F(OpmlExchangeTest, CancelAndAnUnreadableFileAddNothing) {
    const std::filesystem::path file = root() / "one.opml";
    std::ofstream(file) << R"(<opml version="1.0"><body><outline text="A" xmlUrl="http://e.com/a"/></body></opml>)";
    EXPECT_EQ(runChecklist(file, [](OpmlChecklistDialog& dialog) {
                  dialog.selectAllButton()->click();
                  dialog.reject();
              }),
              0);
    EXPECT_TRUE(catalogue->channels.empty());

    std::ofstream(root() / "bad.opml") << "<html>not a list</html>";
    ModalSteps steps;
    steps.answer(QMessageBox::Ok);
    // The path is in the program's own form, where "\\" is the test's root folder.
    EXPECT_FALSE(RunOpmlImport(owner.get(), *catalogue, metrics, font, QStringLiteral("\\bad.opml")));
    EXPECT_EQ(steps.messages(), std::vector<QString>{QStringLiteral("Error in file struct.")});
}

TEST_F(OpmlExchangeTest, AnAddressTooLongForAChannelIsNamedAndNeverOffered) {
    std::ofstream(root() / "long.opml")
        << R"(<opml version="1.0"><body><outline text="Long" xmlUrl="http://e.com/)" << std::string(1020, 'a')
        << R"("/><outline text="A" xmlUrl="http://e.com/a"/></body></opml>)";
    ModalSteps steps;
    steps
        .on<OpmlChecklistDialog>([](OpmlChecklistDialog& dialog) {
            // The long entry is missing from the tree, so Select All cannot pick it; it turns up
            // only in the closing message.
            EXPECT_EQ(dialog.tree()->topLevelItemCount(), 1);
            dialog.selectAllButton()->click();
            dialog.okButton()->click();
        })
        .answer(QMessageBox::Ok);
    EXPECT_TRUE(RunOpmlImport(owner.get(), *catalogue, metrics, font, QStringLiteral("\\long.opml")));
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(steps.messages(),
              std::vector<QString>{QStringLiteral("1 channel added\n1 entry skipped: 1 address too long")});
    EXPECT_EQ(Outline(*catalogue), std::vector<std::u16string>{u"/A http://e.com/a"});
}

TEST_F(OpmlExchangeTest, FileSearchFindsTheListsAndImportsTheChosenOneAndSaves) {
    ASSERT_TRUE(MarkStorageCard(u"Card"));
    std::filesystem::create_directories(myDocuments("deep"));
    std::ofstream(myDocuments("deep/a.opml")) << R"(<opml version="1.0"><body><outline text="A" xmlUrl="http://e.com/a"/></body></opml>)";
    std::ofstream(ToHostPath(u"\\Card\\b.opml")) << R"(<opml version="1.0"><body><outline text="B" xmlUrl="http://e.com/b"/></body></opml>)";

    ModalSteps steps;
    // Searches everywhere first, which finds both lists, even the one in a subfolder, and then on
    // the card alone. OK with no row selected must bring a message and no import.
    steps.on<OpmlFileSearchDialog>([](OpmlFileSearchDialog& search) {
             EXPECT_EQ(search.locationList()->count(), 2);
             search.searchButton()->click();
             ASSERT_EQ(search.fileList()->count(), 2);
             EXPECT_EQ(search.fileList()->item(1)->text(), QStringLiteral("\\My Documents\\deep\\a.opml"));
             search.locationList()->setCurrentIndex(1);
             search.searchButton()->click();
             ASSERT_EQ(search.fileList()->count(), 1);
             search.okButton()->click(); // nothing selected yet
         })
        .answer(QMessageBox::Ok)
        .on<OpmlFileSearchDialog>([](OpmlFileSearchDialog& search) {
            // No new search is made in this step: the list still holds the card's file from
            // before, so row 0 is b.opml.
            search.fileList()->setCurrentRow(0);
            search.okButton()->click();
        })
        .on<OpmlChecklistDialog>([](OpmlChecklistDialog& checklist) {
            checklist.selectAllButton()->click();
            checklist.okButton()->click();
        })
        .answer(QMessageBox::Ok);
    EXPECT_TRUE(RunOpmlImport(owner.get(), *catalogue, metrics, font, QString()));
    // The window says what the import did, as the command line does.
    EXPECT_EQ(steps.messages(), (std::vector<QString>{QStringLiteral("Select file for import."),
                                                      QStringLiteral("1 channel added")}));
    EXPECT_EQ(Outline(*catalogue), std::vector<std::u16string>{u"/B http://e.com/b"});
    // Saved: a catalogue loaded afresh has the channel.
    EXPECT_EQ(Outline(*CreateCatalogue(settings)), std::vector<std::u16string>{u"/B http://e.com/b"});
}

TEST_F(OpmlExchangeTest, ImportsListsOfOtherPrograms) {
    const std::filesystem::path corpus = CorpusFolder();
    std::vector<std::filesystem::path> lists;
    if (std::filesystem::exists(corpus)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
            // At most 40 lists are taken, which keeps the run short on a large corpus.
            if (entry.path().extension() == ".opml" && lists.size() < 40)
                lists.push_back(entry.path());
        }
    }
    if (lists.empty())
        GTEST_SKIP() << "no corpus at " << corpus;
    int imported = 0;
    for (const std::filesystem::path& list : lists) {
        SCOPED_TRACE(list.string());
        OpmlEntryList entries;
        // Lists that cannot be read or hold no entries are passed over, since other programs'
        // files may be of either kind.
        if (!ReadOpmlFile(entries, list) || entries.empty())
            continue;
        // Each list starts from an empty catalogue; channels of the list before would spoil the
        // count.
        catalogue->channels.clear();
        catalogue->groups.clear();
        runChecklist(list, [](OpmlChecklistDialog& dialog) {
            dialog.selectAllButton()->click();
            dialog.okButton()->click();
        });
        // Every distinct non-empty address once, in its group.
        std::set<std::u16string> addresses;
        for (const OpmlEntry& entry : entries) {
            if (!entry.address.empty())
                addresses.insert(entry.address);
        }
        // The set holds a repeated address once, so equal sizes show that duplicates were added
        // once and nothing was lost.
        EXPECT_EQ(catalogue->channels.size(), addresses.size());
        ++imported;
    }
    // Fails if the corpus is there but each of its lists was passed over, as then nothing was
    // checked.
    EXPECT_GT(imported, 0);
}

} // namespace
