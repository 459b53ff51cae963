/*
 * Checks where the program keeps its channels: how the install folder and the content location are
 * worked out from the registry, which paths are accepted, and how content moves between main
 * memory and storage cards. The tests set registry values and mark cards on a device root of their
 * own, call the store functions, then look at both the registry and the host folders.
 * GetContentLocation is more than a query, since it records the location it settles on, so the
 * order of calls matters. The rest covers deleting channel folders and choosing names for new
 * ones.
 */
#include "store/StorageLocation.h"

#include "DeviceRoot.h"
#include "DeviceRootFixture.h"
#include "StorageCards.h"
#include "registry/Registry.h"
#include "text/CodePages.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using fv::RegistryRoot;

class StorageLocationTest : public DeviceRootFixture {
  protected:
    static void SetValue(std::u16string_view name, std::u16string_view value) {
        ASSERT_TRUE(fv::SetString(RegistryRoot::LocalMachine, fv::kProgramKey, name, value));
    }
    // Reads the registry value itself, so a test sees what was recorded without GetContentLocation
    // working it out again.
    static std::u16string RecordedContentPath() {
        std::u16string value;
        fv::GetString(RegistryRoot::LocalMachine, fv::kProgramKey, fv::kContentPathValue, value);
        return value;
    }
    // The inode number tells a folder left in place from a copy with the same name and contents,
    // which existence checks cannot do.
    static ino_t FolderIdentity(const fs::path& folder) {
        struct stat status {};
        EXPECT_EQ(stat(folder.c_str(), &status), 0);
        return status.st_ino;
    }
    // Puts a file into the channel folder of the current content location.
    static fs::path AddChannelFile(std::u16string_view folder, const char* name) {
        // Each file holds its own name as its contents, so a test can recognise it after a move.
        // The path returned is the one before any move.
        const fs::path path =
            fv::ToHostPath(fv::GetContentLocation() + u"\\Channels\\" + std::u16string(folder));
        fs::create_directories(path);
        WriteFileBytes(path / name, name);
        return path / name;
    }
};

TEST_F(StorageLocationTest, InstallDirDefaultsWithoutTheKeyAndLeavesNoKeyBehind) {
    EXPECT_EQ(fv::GetInstallDir(), u"\\Program Files\\Lumvaleworks\\feedVolta");
    // Checked before SetValue, which creates the key; after that it could not show that asking
    // left none behind.
    EXPECT_FALSE(fv::KeyExists(RegistryRoot::LocalMachine, fv::kProgramKey));

    SetValue(u"Channels Path", u"\\Program Files\\x");
    EXPECT_EQ(fv::GetInstallDir(), u"\\Program Files\\Lumvaleworks\\feedVolta"); // key without "Path"
    SetValue(u"Path", u"\\Storage Card\\Program Files\\feedVolta");
    EXPECT_EQ(fv::GetInstallDir(), u"\\Storage Card\\Program Files\\feedVolta");
}

TEST_F(StorageLocationTest, FirstContentLocationIsTheInstallFolderAndIsRecorded) {
    const std::u16string location = fv::GetContentLocation();
    EXPECT_EQ(location, u"\\Program Files\\Lumvaleworks\\feedVolta");
    EXPECT_TRUE(fs::is_directory(root() / "Program Files" / "Lumvaleworks" / "feedVolta"));
    EXPECT_EQ(RecordedContentPath(), location);
}

TEST_F(StorageLocationTest, UnusableContentPathFallsBackToTheInstallFolder) {
    for (const std::u16string bad : {u"\\My Documents\\feeds", u"\\Program Files", u"relative\\path",
                                     u"\\Storage Card\\feeds" /* not marked as a card */}) {
        SCOPED_TRACE(fv::utf8Encode(bad));
        SetValue(u"Channels Path", bad);
        EXPECT_EQ(fv::GetContentLocation(), u"\\Program Files\\Lumvaleworks\\feedVolta");
        // The fallback is also written over the bad value, so this has to be read after
        // GetContentLocation has run.
        EXPECT_EQ(RecordedContentPath(), u"\\Program Files\\Lumvaleworks\\feedVolta");
    }
    EXPECT_FALSE(fs::exists(root() / "My Documents"));
    EXPECT_FALSE(fs::exists(root() / "Storage Card"));
}

TEST_F(StorageLocationTest, RecordedContentPathKeeps126Characters) {
    const std::u16string longPath = u"\\Program Files\\" + std::u16string(140, u'd');
    SetValue(u"Path", longPath);
    // The path is 155 characters long, 15 up to the second backslash and 140 times d. The caller
    // gets it whole; only the recorded copy is cut, to those 15 and 111 of the d's.
    EXPECT_EQ(fv::ResetContentLocation(), longPath);
    EXPECT_EQ(RecordedContentPath(), longPath.substr(0, 126));
}

TEST_F(StorageLocationTest, EnsurePathAcceptsProgramFilesAndCardsOnly) {
    ASSERT_TRUE(fv::MarkStorageCard(u"Storage Card"));
    // An accepted path needs a folder below Program Files or below a marked card, so Program Files
    // alone is refused. The comparison is exact in case, which refuses the lower-case spelling.
    const struct {
        std::u16string path;
        bool accepted;
    } cases[] = {
        {u"\\Program Files\\a\\b", true},
        {u"\\Storage Card\\Lumvaleworks feedVolta", true},
        {u"\\Program Files\\..\\..\\escape", true}, // ".." never leaves the device root
        {u"\\Program Files", false},
        {u"\\My Documents\\a", false},
        {u"\\program files\\a", false},
        {u"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fv::utf8Encode(c.path));
        EXPECT_EQ(fv::EnsurePath(c.path), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(fs::is_directory(fv::ToHostPath(c.path)));
        }
    }
    // The first .. undoes Program Files and the second would climb above the device root, so an
    // escape folder beside the root would mean that it had got out.
    EXPECT_FALSE(fs::exists(root().parent_path() / "escape"));
    EXPECT_FALSE(fs::exists(root() / "My Documents"));

    // A plain file in the middle of the path: no folder can be made below it, so the answer must
    // be false.
    WriteFileBytes(root() / "Program Files" / "file", "x");
    EXPECT_FALSE(fv::EnsurePath(u"\\Program Files\\file\\sub"));
}

TEST_F(StorageLocationTest, ContentMovesToACardAndBack) {
    ASSERT_TRUE(fv::MarkStorageCard(u"CF Card"));
    ASSERT_TRUE(fv::MarkStorageCard(u"Storage Card"));
    AddChannelFile(u"channel1", "items_info.dt");
    AddChannelFile(u"channel1", "1_1.jpg");
    AddChannelFile(u"channel2", "channel.xml");

    // Choice 0 is main memory and the cards count from 1, so CF Card is 1 and Storage Card is 2,
    // although entries itself starts at 0.
    fv::StorageCardChoices choices = fv::ListStorageCards();
    EXPECT_EQ(choices.entries, (std::vector<std::u16string>{u" CF Card", u" Storage Card"}));
    EXPECT_EQ(choices.selected, 0);

    fv::SetContentLocation(2);
    const fs::path card = root() / "Storage Card" / "Lumvaleworks feedVolta" / "Channels";
    EXPECT_EQ(fv::GetContentLocation(), u"\\Storage Card\\Lumvaleworks feedVolta");
    EXPECT_EQ(ReadFileBytes(card / "channel1" / "items_info.dt"), "items_info.dt");
    EXPECT_TRUE(fs::exists(card / "channel1" / "1_1.jpg"));
    EXPECT_TRUE(fs::exists(card / "channel2" / "channel.xml"));
    const fs::path main = root() / "Program Files" / "Lumvaleworks" / "feedVolta";
    EXPECT_FALSE(fs::exists(main / "Channels"));
    EXPECT_EQ(fv::ListStorageCards().selected, 2);

    fv::SetContentLocation(0);
    EXPECT_EQ(fv::GetContentLocation(), u"\\Program Files\\Lumvaleworks\\feedVolta");
    EXPECT_TRUE(fs::exists(main / "Channels" / "channel1" / "items_info.dt"));
    EXPECT_FALSE(fs::exists(root() / "Storage Card" / "Lumvaleworks feedVolta"));
    EXPECT_TRUE(fv::IsStorageCardFolder(u"\\Storage Card")); // the card itself stays

    // Main memory again: nothing moves, the folder stays the same folder.
    const auto before = FolderIdentity(main / "Channels" / "channel1");
    // Choosing the location already in use must do nothing; running the move onto itself could
    // lose the channels.
    fv::SetContentLocation(0);
    EXPECT_EQ(FolderIdentity(main / "Channels" / "channel1"), before);
    EXPECT_TRUE(fs::exists(main / "Channels" / "channel2" / "channel.xml"));
}

TEST_F(StorageLocationTest, MoveThatFailsPartWayLeavesEveryChannelWhereItWas) {
    ASSERT_TRUE(fv::MarkStorageCard(u"Storage Card"));
    AddChannelFile(u"channel1", "items_info.dt");
    const fs::path big = AddChannelFile(u"channel2", "channel.xml");
    // At 200000 bytes this file is over the limit of 65536 set below, while those of channel1 and
    // channel3 fit, so the failure comes from channel2.
    WriteFileBytes(big, std::string(200000, 'x'));
    AddChannelFile(u"channel3", "favicon.ico");
    const fs::path card = root() / "Storage Card" / "Lumvaleworks feedVolta";
    // What a failed earlier move left on the card must not join the channels.
    fs::create_directories(card / "Channels" / "channel1");
    WriteFileBytes(card / "Channels" / "channel1" / "new_items.dt", "stale");

    // No file beyond 64 KB can be written: the copy stops part way, as on a full card.
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    rlimit small = previous;
    small.rlim_cur = 65536;
    // By default SIGXFSZ ends the process. Ignored, it lets the oversized write fail with an error
    // that the move can handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after the limit and the handler are restored, so that
    // they cover nothing but the move.
    const bool moved = fv::SetContentLocation(1);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(moved);
    const std::u16string mainMemory = u"\\Program Files\\Lumvaleworks\\feedVolta";
    EXPECT_EQ(fv::GetContentLocation(), mainMemory);
    EXPECT_EQ(RecordedContentPath(), mainMemory);
    const fs::path channels = root() / "Program Files" / "Lumvaleworks" / "feedVolta" / "Channels";
    EXPECT_EQ(ReadFileBytes(channels / "channel1" / "items_info.dt"), "items_info.dt");
    EXPECT_EQ(ReadFileBytes(channels / "channel2" / "channel.xml").size(), 200000u);
    EXPECT_EQ(ReadFileBytes(channels / "channel3" / "favicon.ico"), "favicon.ico");
    EXPECT_FALSE(fs::exists(card / "Channels.moving"));
    // What lay on the card before is still there after the failure; only a move that succeeds may
    // replace it, as the second attempt shows.
    EXPECT_EQ(ReadFileBytes(card / "Channels" / "channel1" / "new_items.dt"), "stale");

    // With room again the move succeeds, and the card holds exactly the channels moved.
    EXPECT_TRUE(fv::SetContentLocation(1));
    EXPECT_EQ(fv::GetContentLocation(), u"\\Storage Card\\Lumvaleworks feedVolta");
    EXPECT_EQ(ReadFileBytes(card / "Channels" / "channel2" / "channel.xml").size(), 200000u);
    EXPECT_FALSE(fs::exists(card / "Channels" / "channel1" / "new_items.dt"));
    EXPECT_FALSE(fs::exists(card / "Channels.old"));
    EXPECT_FALSE(fs::exists(channels));
}

TEST_F(StorageLocationTest, ProgramOnTheCardKeepsItsContentInItsOwnFolder) {
    ASSERT_TRUE(fv::MarkStorageCard(u"Storage Card"));
    ASSERT_TRUE(fv::MarkStorageCard(u"Storage Card2"));
    // The program is installed on the second card while its content starts in main memory. Moving
    // to that card must use the install folder, not the Lumvaleworks feedVolta folder that other
    // cards get.
    SetValue(u"Path", u"\\Storage Card2\\Program Files\\feedVolta");
    SetValue(u"Channels Path", u"\\Program Files\\Lumvaleworks\\feedVolta");
    AddChannelFile(u"channel1", "favicon.ico");

    fv::SetContentLocation(2);
    EXPECT_EQ(fv::GetContentLocation(), u"\\Storage Card2\\Program Files\\feedVolta");
    EXPECT_TRUE(fs::exists(root() / "Storage Card2" / "Program Files" / "feedVolta" / "Channels" /
                           "channel1" / "favicon.ico"));

    // The card whose name the installation's card only begins with is another card.
    fv::SetContentLocation(1);
    // "\Storage Card" is also the beginning of "\Storage Card2", so the card names have to be
    // compared whole for this to come out right.
    EXPECT_EQ(fv::GetContentLocation(), u"\\Storage Card\\Lumvaleworks feedVolta");
}

TEST_F(StorageLocationTest, DeletingAChannelFolderRemovesAllItHoldsAndNothingItsLinksPointTo) {
    const fs::path outside = root() / "outside";
    fs::create_directories(outside / "folder");
    WriteFileBytes(outside / "folder" / "kept.txt", "kept");
    WriteFileBytes(outside / "kept.dt", "kept");
    for (const char* name : {"channel.xml", "channel.http", "favicon.ico", "items_info.dt", "3_1.jpg", "notes.txt"})
        AddChannelFile(u"channel3", name);
    const fs::path folder = AddChannelFile(u"channel3", "items_info.dt").parent_path();
    fs::create_directories(folder / "sub" / "deeper");
    WriteFileBytes(folder / "sub" / "deeper" / "x.bin", "x");
    fs::create_directory_symlink(outside / "folder", folder / "linked folder");
    fs::create_symlink(outside / "kept.dt", folder / "sub" / "linked file");
    // Opening a pipe for reading would wait for a writer, so the deletion has to remove it without
    // opening it.
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    // A channel folder that is itself a link: the link goes, the folder it names stays.
    const fs::path channels = folder.parent_path();
    fs::create_directory_symlink(outside / "folder", channels / "channel4");

    EXPECT_TRUE(fv::DeleteChannelFolder(u"channel3"));
    EXPECT_TRUE(fv::DeleteChannelFolder(u"channel4"));
    EXPECT_TRUE(fv::DeleteChannelFolder(u"channel5")); // nothing there: nothing to do

    // symlink_status looks at the name itself. Plain exists() follows links and would report a
    // leftover link with no target as gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(channels / "channel4")));
    EXPECT_EQ(ReadFileBytes(outside / "folder" / "kept.txt"), "kept");
    EXPECT_EQ(ReadFileBytes(outside / "kept.dt"), "kept");
    EXPECT_TRUE(fs::is_directory(channels));
}

TEST_F(StorageLocationTest, DeletingRefusesNamesThatLeaveTheChannelsFolder) {
    const fs::path location = fv::ToHostPath(fv::GetContentLocation());
    AddChannelFile(u"channel1", "channel.xml");
    // These two files show a deletion in the wrong place: .. would reach the content location, and
    // an empty name or a single dot the Channels folder. Names with a separator are refused even
    // where they would lead to an existing channel, as "\channel1" would.
    WriteFileBytes(location / "channel.xml", "outside");
    WriteFileBytes(location / "Channels" / "items_info.dt", "outside");
    for (const std::u16string name : {u"", u".", u"..", u"..\\..", u"channel1\\..", u"a/b", u"\\channel1"}) {
        SCOPED_TRACE(fv::utf8Encode(name));
        EXPECT_FALSE(fv::DeleteChannelFolder(name));
    }
    EXPECT_TRUE(fs::exists(location / "channel.xml"));
    EXPECT_TRUE(fs::exists(location / "Channels" / "items_info.dt"));
    EXPECT_TRUE(fs::exists(location / "Channels" / "channel1" / "channel.xml"));
}

TEST_F(StorageLocationTest, NewFolderNameReusesTheFirstFreeNumber) {
    std::vector<fv::ChannelRecord> channels(3);
    channels[0].folderName = u"channel1";
    channels[1].folderName = u"channel2";
    channels[2].folderName = u"channel3";
    EXPECT_EQ(fv::NewChannelFolderName({}), u"channel1");
    EXPECT_EQ(fv::NewChannelFolderName(channels), u"channel4");
    // Leaves channel1 and channel3 in the catalogue, so the gap at 2 is filled before 4 is
    // considered.
    channels.erase(channels.begin() + 1); // channel 2 of three deleted
    EXPECT_EQ(fv::NewChannelFolderName(channels), u"channel2");
    channels[0].folderName = u"Channel1"; // names compare exactly
    EXPECT_EQ(fv::NewChannelFolderName(channels), u"channel1");

    // Whatever has a name on disk keeps it; a search goes on from the number given.
    fs::create_directories(fv::ToHostPath(fv::GetContentLocation() + u"\\Channels\\channel1"));
    WriteFileBytes(fv::ToHostPath(fv::GetContentLocation() + u"\\Channels\\channel2"), "a file");
    // 1 and 2 are taken on disk, the second by a plain file, and 3 by the catalogue, so 4 is the
    // first free number.
    EXPECT_EQ(fv::NewChannelFolderName(channels), u"channel4");
    // The search starts at 7 although 4 is free. As 7 is free too, the number stays as it was.
    std::int32_t number = 7;
    EXPECT_EQ(fv::NewChannelFolderName(channels, fv::ChannelsFolderPath(), number), u"channel7");
    EXPECT_EQ(number, 7);
}

TEST_F(StorageLocationTest, FolderOfPathKeepsTheLastBackslash) {
    EXPECT_EQ(fv::FolderOfPath(u"\\Program Files\\x\\Channels\\channel1\\channel.xml"),
              u"\\Program Files\\x\\Channels\\channel1\\");
    EXPECT_EQ(fv::FolderOfPath(u"\\file"), u"\\");
    // A name without a backslash gives a single backslash and not an empty string, and a path that
    // ends in one comes back whole.
    EXPECT_EQ(fv::FolderOfPath(u"file"), u"\\");
    EXPECT_EQ(fv::FolderOfPath(u"a\\b\\"), u"a\\b\\");
}

} // namespace
