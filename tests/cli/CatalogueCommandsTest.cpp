// feedVoltaCli's catalogue and settings commands, run as a user runs them on a device root of their own.

#include "CliProcess.h"
#include "store/AppSettings.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Splits at line feeds and drops them. A final line feed opens no extra line, while an empty line
// in the middle is kept: "a\n\nb\n" gives "a", "" and "b", and an empty text gives no lines at
// all.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // Without a further line feed, end is npos and end - start is still a huge count, which
        // substr cuts to the rest of the text.
        lines.push_back(text.substr(start, end - start));
        // The npos case must be told apart here: npos + 1 wraps round to 0 and the loop would
        // begin again at the start of the text.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// Fixture that drives the command line against a device root of its own. GoogleTest builds a new
// object for every test, so no test sees another's channels. Within a test, commands share state
// through the files under root: what one run stores, the next run reads back.
class CatalogueCommandsTest : public testing::Test {
  protected:
    // Runs feedVoltaCli with the arguments and "--root" of the test's device root.
    RunResult run(std::vector<std::string> args, bool withRoot = true) {
        // Leaving the option out makes the command depend on FEEDVOLTA_DEVICE_ROOT, which the
        // child process inherits from the test's environment.
        if (withRoot) {
            args.push_back("--root");
            args.push_back(root.string());
        }
        return CliProcess(std::move(args), scratch).wait();
    }

    // Runs a command that must succeed: exit code 0 and nothing on the error stream. Tests also
    // call it for its effect alone and drop the returned text. The checks are EXPECTs, so a
    // failure is recorded and the test goes on with whatever was printed.
    std::string output(std::vector<std::string> args) {
        const RunResult result = run(std::move(args));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        return result.out;
    }

    std::vector<std::string> titles() {
        std::vector<std::string> result;
        for (const std::string& line : Lines(output({"list"}))) {
            const std::size_t start = line.find('\t', line.find('\t') + 1) + 1;
            result.push_back(line.substr(start, line.find('\t', start) - start));
        }
        return result;
    }

    // Finds the value in the plain "key value" lines. The space is part of the match, so a key
    // that is the beginning of a longer one does not pick up the longer one's line.
    std::string setting(const std::string& key) {
        for (const std::string& line : Lines(output({"settings"}))) {
            if (line.starts_with(key + " "))
                return line.substr(key.size() + 1);
        }
        // Differs from an empty value, so a comparison shows whether the key was absent or merely
        // blank.
        return "(missing)";
    }

    // setting.conf and the Channels folder are looked for here; protect.key lies directly in root
    // instead.
    std::filesystem::path installFolder() const {
        return root / "Program Files" / "Lumvaleworks" / "feedVolta";
    }

    // Must stay the first member: root and scratch are initialised from it, and members are built
    // in the order of declaration.
    TempDir dir;
    const std::filesystem::path root = dir / "device"; // not there yet: a fresh device
    // The parent of root, so lists written here for import and export lie outside the device's own
    // files.
    const std::filesystem::path scratch = dir.path();
};

TEST_F(CatalogueCommandsTest, AFreshDeviceRootTakesChannelsAndGroups) {
    // A root that does not exist yet counts as an empty catalogue, not as an error.
    EXPECT_EQ(output({"list"}), "");
    EXPECT_EQ(output({"add", "http://example.com/a?x=1&y=2", "--no-refresh"}), "Channel added at index 0.\n");
    // The group need not exist: add creates it, and it takes id 1 in the group listing below.
    EXPECT_EQ(output({"add", "http://example.com/b", "--group", "Новости", "--no-refresh"}),
              "Channel added at index 1.\n");
    EXPECT_EQ(output({"add-group", "Empty"}), "");

    // Before any refresh the address serves as the title and last_refresh is null. Indexes count
    // from 0, folder names from 1. The ampersand in the address must come through unchanged.
    EXPECT_EQ(output({"list", "--json"}),
              "{\"index\":0,\"group\":\"\",\"title\":\"http://example.com/a?x=1&y=2\","
              "\"url\":\"http://example.com/a?x=1&y=2\",\"folder\":\"channel1\",\"unread\":0,\"all_read\":1,"
              "\"last_refresh\":null,\"interval\":60,\"mode\":0}\n"
              "{\"index\":1,\"group\":\"Новости\",\"title\":\"http://example.com/b\",\"url\":\"http://"
              "example.com/b\","
              "\"folder\":\"channel2\",\"unread\":0,\"all_read\":1,\"last_refresh\":null,\"interval\":60,"
              "\"mode\":0}\n");
    // Position and id are different numbers. The position is the place in the list, counted from
    // 0, and is what the group commands take; the id stays with the group when others are deleted.
    EXPECT_EQ(
        output({"groups", "--json"}),
        "{\"position\":0,\"id\":1,\"name\":\"Новости\"}\n{\"position\":1,\"id\":2,\"name\":\"Empty\"}\n");
    EXPECT_EQ(output({"groups"}), "0\t1\tНовости\n1\t2\tEmpty\n");
}

TEST_F(CatalogueCommandsTest, TheRootOptionOverridesTheEnvironment) {
    const std::filesystem::path other = dir / "other";
    // Both sources name a root for this add. The two checks below then show where the channel
    // went: nothing in the environment's root, one channel in the option's.
    setenv("FEEDVOLTA_DEVICE_ROOT", other.c_str(), 1);
    output({"add", "http://example.com/a", "--no-refresh"});
    const RunResult fromEnvironment = run({"list"}, false);
    // Cleared before the checks so that the variable does not reach the commands that follow.
    unsetenv("FEEDVOLTA_DEVICE_ROOT");
    EXPECT_EQ(fromEnvironment.out, "");
    EXPECT_EQ(titles(), (std::vector<std::string>{"http://example.com/a"}));
}

// The window takes the stored pane rectangles as they are: the settings the command line writes first
// are laid out for the screen FEEDVOLTA_PROFILE names (vga when unset), not for the smallest one.
TEST_F(CatalogueCommandsTest, FirstSettingsAreLaidOutForTheWindowsScreen) {
    // Returns the stored width of the portrait tree pane after a first save under the given
    // profile. A null profile leaves the variable unset.
    const auto dropDownWidth = [this](const char* profile) {
        // Without this the second and third calls would find the settings of the call before, and
        // nothing would be laid out anew. Removing a file that is not there, as on the first call,
        // is no error.
        std::filesystem::remove(installFolder() / "setting.conf");
        if (profile != nullptr)
            setenv("FEEDVOLTA_PROFILE", profile, 1);
        // Which setting is changed does not matter here; the save writes the pane rectangles along
        // with it.
        output({"set", "text_size", "3"});
        unsetenv("FEEDVOLTA_PROFILE");
        // LoadSettings runs inside the test process, where no --root option applies, so the root
        // is given through the environment for just this call.
        setenv("FEEDVOLTA_DEVICE_ROOT", root.c_str(), 1);
        fv::AppSettings settings;
        fv::LoadSettings(settings);
        unsetenv("FEEDVOLTA_DEVICE_ROOT");
        return settings.listLayout.tree[fv::kPortrait].width;
    };
    // An unset profile gives the same 300 as vga, while qvga gives half of it, 150.
    EXPECT_EQ(dropDownWidth(nullptr), 300);
    EXPECT_EQ(dropDownWidth("vga"), 300);
    EXPECT_EQ(dropDownWidth("qvga"), 150);
}

TEST_F(CatalogueCommandsTest, ImportAddsEveryNewEntryAndExportWritesThemBack) {
    const std::filesystem::path list = scratch / "list.opml";
    // Five entries in three places: one outside a group and the others in two outlines that share
    // a group name. The long address has 19 + 1005 = 1024 characters, which is more than an
    // address may have.
    WriteFileBytes(
        list, "<?xml version=\"1.0\"?>\n<opml version=\"1.0\"><body>\n"
              "<outline text=\"Top &amp; more\" type=\"rss\" xmlUrl=\"http://example.com/1?a=1&amp;b=2\"/>\n"
              "<outline text=\"Группа\" type=\"rss\">\n"
              "  <outline text=\"Канал &quot;один&quot;\" type=\"rss\" xmlUrl=\"http://example.com/2\"/>\n"
              "  <outline text=\"No address\" type=\"rss\" xmlUrl=\"\"/>\n"
              "  <outline text=\"Too long\" type=\"rss\" xmlUrl=\"http://example.com/" +
                  std::string(1005, 'a') +
                  "\"/>\n"
                  "</outline>\n"
                  "<outline text=\"Группа\" type=\"rss\">\n"
                  "  <outline text=\"Again &lt;3\" type=\"rss\" xmlUrl=\"http://example.com/3\"/>\n"
                  "</outline>\n"
                  "</body></opml>\n");
    // The skipped entries are counted by reason and do not stop the import: of five entries three
    // are added, one has an empty address and one is too long.
    EXPECT_EQ(output({"import", list.string()}),
              "3 channels added\n2 entries skipped: 1 without a feed address, 1 address too long\n");
    // Repeating the import adds nothing, since the three stored addresses are recognised; the
    // other two entries are refused for the same reasons as before.
    EXPECT_EQ(output({"import", list.string()}),
              "0 channels added\n5 entries skipped: 3 already subscribed, 1 "
              "without a feed address, 1 address too long\n");
    // Both outlines of the same name end up in one group.
    EXPECT_EQ(output({"groups"}), "0\t1\tГруппа\n");

    const std::filesystem::path exported = scratch / "exported.opml";
    EXPECT_EQ(output({"export", exported.string()}), "Channels exported successfully.\n");
    // Quotes, ampersands and angle brackets are escaped again on the way out, the two like-named
    // outlines come back as one, and the text ends without a line feed.
    EXPECT_EQ(
        ReadFileBytes(exported),
        "<?xml version=\"1.0\"?>\n\t<opml version=\"1.0\">\n\t\t<body>\n"
        "\t\t\t<outline text=\"Top &amp; more\" type=\"rss\" xmlUrl=\"http://example.com/1?a=1&amp;b=2\"/>\n"
        "\t\t\t<outline text=\"Группа\" type=\"rss\">\n"
        "\t\t\t\t<outline text=\"Канал &quot;один&quot;\" type=\"rss\" xmlUrl=\"http://example.com/2\"/>\n"
        "\t\t\t\t<outline text=\"Again &lt;3\" type=\"rss\" xmlUrl=\"http://example.com/3\"/>\n"
        "\t\t\t</outline>\n"
        "\t\t</body>\n</opml>");
}

TEST_F(CatalogueCommandsTest, ChannelsAndGroupsAreRenamedMovedAndDeleted) {
    for (const char* url : {"http://c", "http://a", "http://b"})
        output({"add", url, "--group", "G", "--no-refresh"});
    output({"add", "http://loose", "--no-refresh"});
    output({"add-group", "H"});
    const std::filesystem::path folder = installFolder() / "Channels" / "channel2";
    std::filesystem::create_directories(folder);
    // The first four bytes are a little-endian item count, here 3, which the list shows in the
    // column after the folder. The length is given because the zero bytes would otherwise end the
    // string after one character.
    WriteFileBytes(folder / "items_info.dt", std::string("\3\0\0\0", 4));
    EXPECT_NE(output({"list"}).find("\tchannel2\t3\t"), std::string::npos);

    output({"rename-channel", "0", "Сайт C"});
    output({"rename-group", "1", "Hobbies"});
    // The arguments are the channel's index, its new index and the position of the target group.
    // Position 1 is the group just renamed to Hobbies. The command prints the index the channel
    // ended up at.
    EXPECT_EQ(output({"move-channel", "3", "0", "1"}), "0\n");
    EXPECT_EQ(titles(), (std::vector<std::string>{"http://loose", "Сайт C", "http://a", "http://b"}));
    EXPECT_NE(output({"list"}).find("0\tHobbies\thttp://loose"), std::string::npos);

    output({"delete-channel", "2"});
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(titles(), (std::vector<std::string>{"http://loose", "Сайт C", "http://b"}));

    // Deleting G takes the two channels in it along. Hobbies moves up to position 0 but keeps id
    // 2.
    output({"delete-group", "0"});
    EXPECT_EQ(titles(), (std::vector<std::string>{"http://loose"}));
    EXPECT_EQ(output({"groups"}), "0\t2\tHobbies\n");
}

TEST_F(CatalogueCommandsTest, UpAndDownStepThroughTheTreeAsManageChannelsDoes) {
    for (const char* url : {"http://c", "http://a"})
        output({"add", url, "--group", "G", "--no-refresh"});
    output({"add", "http://loose", "--no-refresh"});
    // The first channel of no group goes up to the end of the last group.
    EXPECT_EQ(output({"move-channel", "2", "up"}), "2\n");
    EXPECT_NE(output({"list"}).find("2\tG\thttp://loose"), std::string::npos);
    // Inside a group a step down trades places with the next channel: c goes from 0 to 1 and a
    // comes to 0.
    EXPECT_EQ(output({"move-channel", "0", "down"}), "1\n");
    EXPECT_EQ(titles(), (std::vector<std::string>{"http://a", "http://c", "http://loose"}));
    // The last channel of the last group goes down to the channels of no group.
    EXPECT_EQ(output({"move-channel", "2", "down"}), "2\n");
    // Again the index stays the same, and the empty second column shows that the channel has left
    // the group.
    EXPECT_NE(output({"list"}).find("2\t\thttp://loose"), std::string::npos);
}

TEST_F(CatalogueCommandsTest, SortingFollowsTheSelectedChannelAndWritesTheSettings) {
    for (const char* url : {"http://c", "http://a", "http://b"})
        output({"add", url, "--no-refresh"});
    output({"set", "selected_channel", "0"});

    output({"sort", "name"});
    EXPECT_EQ(titles(), (std::vector<std::string>{"http://a", "http://b", "http://c"}));
    EXPECT_EQ(setting("custom_sort"), "0");
    EXPECT_EQ(setting("selected_channel"), "2");
    // Sorting a list that is sorted already must not shift the selection a second time.
    output({"sort", "name"});
    EXPECT_EQ(setting("selected_channel"), "2");

    // The custom order is kept while the name order is shown, so c, a, b comes back and the
    // selection returns to 0.
    output({"sort", "custom"});
    EXPECT_EQ(titles(), (std::vector<std::string>{"http://c", "http://a", "http://b"}));
    EXPECT_EQ(setting("custom_sort"), "1");
    EXPECT_EQ(setting("selected_channel"), "0");

    output({"sort", "name"});
    EXPECT_EQ(output({"add", "http://0", "--no-refresh"}), "Channel added at index 0.\n");
    EXPECT_EQ(titles(), (std::vector<std::string>{"http://0", "http://a", "http://b", "http://c"}));
}

TEST_F(CatalogueCommandsTest, SetRefusesAutomaticUpdateWithClearAllAsTheWindowDoes) {
    // Mode 3 is the one automatic update may not run with. The test meets the rule from both
    // sides: first turning the update on while the mode is 3, then choosing mode 3 while the
    // update is on.
    output({"set", "default_mode", "3"});
    RunResult refused = run({"set", "auto_update", "1"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("automatic update cannot run with default_mode 3"), std::string::npos) << refused.err;
    // The refusal must leave no half-made change: the flag stays off and no time is scheduled.
    EXPECT_EQ(setting("auto_update"), "0");
    EXPECT_EQ(setting("next_update"), "null");

    output({"set", "default_mode", "2"});
    output({"set", "auto_update", "1"});
    EXPECT_EQ(setting("auto_update"), "1");
    // Turned on, automatic update is scheduled at once, as the Options dialog does.
    EXPECT_NE(setting("next_update"), "null");

    refused = run({"set", "default_mode", "3"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(setting("default_mode"), "2");
}

TEST_F(CatalogueCommandsTest, SettingTheSortFlagSortsAsTheViewMenuDoes) {
    for (const char* url : {"http://c", "http://a", "http://b"})
        output({"add", url, "--no-refresh"});
    output({"set", "selected_channel", "0"});

    // Writing the flag has to reorder the list and move the selection just as the sort command
    // does; storing the number alone would leave the list in its old order.
    output({"set", "custom_sort", "0"});
    EXPECT_EQ(titles(), (std::vector<std::string>{"http://a", "http://b", "http://c"}));
    EXPECT_EQ(setting("selected_channel"), "2");
    output({"set", "custom_sort", "1"});
    EXPECT_EQ(setting("selected_channel"), "0");
}

TEST_F(CatalogueCommandsTest, MovingWhileSortedByNameMakesTheNameOrderTheCustomOrder) {
    for (const char* url : {"http://c", "http://a", "http://b"})
        output({"add", url, "--no-refresh"});
    output({"sort", "name"});
    EXPECT_EQ(output({"move-channel", "2", "0", "-1"}), "0\n");
    // A move by hand ends the name order, so the flag switches to custom by itself.
    EXPECT_EQ(setting("custom_sort"), "1");
    EXPECT_EQ(titles(), (std::vector<std::string>{"http://c", "http://a", "http://b"}));
    // Sorting by name and back shows that the order after the move was stored, not just displayed.
    output({"sort", "name"});
    output({"sort", "custom"});
    EXPECT_EQ(titles(), (std::vector<std::string>{"http://c", "http://a", "http://b"}));
}

TEST_F(CatalogueCommandsTest, SettingsAreSetByNameAndThePasswordIsNeverShown) {
    EXPECT_EQ(setting("auto_interval"), "1440");
    output({"set", "proxy_password", "s3cret-word"});
    output({"set", "proxy_server", "proxy.example.com"});
    output({"set", "proxy_port", "3128"});
    // A leap day, so the date check has to know the year; 2023-02-29 is among the refused values
    // of FailingCommand.
    output({"set", "next_update", "2024-02-29 23:59"});
    output({"set", "text_size", "4"});

    const std::string json = output({"settings", "--json"});
    EXPECT_EQ(json.find("s3cret"), std::string::npos);
    EXPECT_EQ(json.find("proxy_password"), std::string::npos);
    // The port follows the server directly, with no password entry between them, and is written as
    // a number.
    EXPECT_NE(json.find("\"proxy_server\":\"proxy.example.com\",\"proxy_port\":3128,"), std::string::npos);
    EXPECT_NE(json.find("\"last_refresh\":null,\"next_update\":\"2024-02-29 23:59\","), std::string::npos);
    EXPECT_EQ(output({"settings"}).find("s3cret"), std::string::npos);
    EXPECT_EQ(setting("text_size"), "4");

    const std::string file = ReadFileBytes(installFolder() / "setting.conf");
    EXPECT_EQ(file.size(), 516u);
    // Looks for "s3c" as UTF-16LE, which is six bytes: the five written here and the literal's
    // closing zero. The literal is in two pieces because "\0" followed by 3 would be read as a
    // single octal escape.
    EXPECT_EQ(file.find("s\0"
                        "3\0c",
                        0, 6),
              std::string::npos);
    output({"set", "next_update", "null"});
    EXPECT_EQ(setting("next_update"), "null");
}

TEST_F(CatalogueCommandsTest, TheNewItemsNotificationIsSwitchedInTheRegistryAndSettingConfStaysAsItWas) {
    // Makes sure setting.conf exists, so that there are bytes to compare with later.
    output({"set", "text_size", "3"});
    const std::string before = ReadFileBytes(installFolder() / "setting.conf");
    EXPECT_EQ(setting("notify_new_items"), "1");
    output({"set", "notify_new_items", "0"});
    EXPECT_EQ(setting("notify_new_items"), "0");
    EXPECT_NE(output({"settings", "--json"}).find("\"notify_new_items\":0}"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(installFolder() / "setting.conf"), before);
    output({"set", "notify_new_items", "1"});
    EXPECT_EQ(setting("notify_new_items"), "1");
}

// Each parameter is one command line that must be refused, run as a test of its own on a fresh
// device.
class FailingCommand : public CatalogueCommandsTest,
                       public testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(FailingCommand, SaysWhatIsWrongOnOneLineAndChangesNothing) {
    // The cases count on this setup: index 0 in group G at position 0, and index 1 in no group.
    // Index 2 and group position 1 are therefore just past the end.
    output({"add", "http://example.com/a", "--group", "G", "--no-refresh"});
    output({"add", "http://example.com/b", "--no-refresh"});
    WriteFileBytes(scratch / "not.opml", "just text");
    // The JSON forms serve as snapshots of the catalogue and the settings, to be compared after
    // the refused command.
    const std::string listBefore = output({"list", "--json"});
    const std::string groupsBefore = output({"groups", "--json"});
    const std::string settingsBefore = output({"settings", "--json"});

    std::vector<std::string> args = GetParam();
    // The temporary folder is known only at run time, so the parameters carry the eight-character
    // prefix "SCRATCH/" in its place, and it is replaced here.
    for (std::string& arg : args) {
        if (arg.starts_with("SCRATCH/"))
            arg = (scratch / arg.substr(8)).string();
    }
    // run() appends --root after these arguments, so where a case leaves out its last value, an
    // option follows directly.
    const RunResult result = run(args);

    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    // Stops the test here when the count is wrong.
    ASSERT_EQ(Lines(result.err).size(), 1u) << result.err;
    EXPECT_TRUE(result.err.starts_with("feedVoltaCli: ")) << result.err;
    EXPECT_EQ(output({"list", "--json"}), listBefore);
    EXPECT_EQ(output({"groups", "--json"}), groupsBefore);
    EXPECT_EQ(output({"settings", "--json"}), settingsBefore);
}

// Values just beyond a limit stand beside accepted ones in the tests above: text_size 5 here
// against 4 there. An opml file that is missing and one that holds plain text are separate cases,
// since the first fails on opening and the second on its content.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, FailingCommand,
    testing::Values(
        std::vector<std::string>{"rename-channel", "2", "x"},
        std::vector<std::string>{"rename-channel", "0", ""}, std::vector<std::string>{"rename-channel", "0"},
        std::vector<std::string>{"delete-channel", "-1"}, std::vector<std::string>{"delete-channel", "1x"},
        std::vector<std::string>{"delete-group", "1"}, std::vector<std::string>{"rename-group", "0", ""},
        std::vector<std::string>{"add-group", ""}, std::vector<std::string>{"move-channel", "0", "3", "0"},
        std::vector<std::string>{"move-channel", "0", "1", "1"}, std::vector<std::string>{"sort", "size"},
        std::vector<std::string>{"add"}, std::vector<std::string>{"add", "http://example.com/c"},
        std::vector<std::string>{"add", "http://example.com/c", "--no-refresh", "--group", ""},
        std::vector<std::string>{"import", "SCRATCH/missing.opml"},
        std::vector<std::string>{"import", "SCRATCH/not.opml"},
        std::vector<std::string>{"export", "SCRATCH/no/such/folder.opml"},
        std::vector<std::string>{"list", "--xml"}, std::vector<std::string>{"list", "--root", ""},
        std::vector<std::string>{"set", "proxy_port", "0"}, std::vector<std::string>{"set", "text_size", "5"},
        std::vector<std::string>{"set", "layout_mode", "two"}, std::vector<std::string>{"set", "colour", "1"},
        std::vector<std::string>{"set", "notify_new_items", "2"},
        std::vector<std::string>{"set", "proxy_user", std::string(30, 'u')},
        std::vector<std::string>{"set", "last_refresh", "2023-02-29 10:00"},
        std::vector<std::string>{"set", "last_refresh"},
        // An address the address field cannot hold whole.
        std::vector<std::string>{"add", "http://example.com/" + std::string(1005, 'a'), "--no-refresh"},
        // An address subscribed already, and a move to where the channel is.
        std::vector<std::string>{"add", "http://example.com/a", "--no-refresh"},
        std::vector<std::string>{"add", "http://example.com/b", "--group", "New"},
        std::vector<std::string>{"move-channel", "1", "1", "-1"},
        std::vector<std::string>{"move-channel", "0", "0", "0"},
        // No step up from the top of the first group, none down from the last channel of no group.
        std::vector<std::string>{"move-channel", "0", "up"}, std::vector<std::string>{"move-channel", "1", "down"},
        std::vector<std::string>{"move-channel", "0", "sideways"}));

TEST_F(CatalogueCommandsTest, PlainOutputCarriesNoControlCharacters) {
    output({"add", "http://example.com/\x1b]0;retitled\x07", "--no-refresh"});
    // Covers escape sequences, a tab, a line break and U+009B, a control character that takes two
    // bytes in UTF-8 and so is missed by a check of single bytes below 0x20.
    output({"rename-channel", "0", "Clear\x1b[2J\x1b[Hscreen\tand\r\nlines\u009b"});
    output({"add-group", "Group\x1b[31m"});
    output({"set", "proxy_server", "proxy\x1b[K.example.com"});

    // Escape characters and U+009B vanish, while the tab, carriage return and line feed each
    // become a space, hence two spaces before "lines". A tab or line feed let through would also
    // break the columns and lines of the list.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Clear[2J[Hscreen and  lines"}));
    EXPECT_NE(output({"list"}).find("\thttp://example.com/]0;retitled\t"), std::string::npos);
    EXPECT_EQ(output({"groups"}), "0\t1\tGroup[31m\n");
    EXPECT_EQ(setting("proxy_server"), "proxy[K.example.com");
    // JSON keeps every character, escaped.
    EXPECT_NE(output({"list", "--json"}).find("\"title\":\"Clear\\u001b[2J"), std::string::npos);
}

TEST_F(CatalogueCommandsTest, FilesTheUserOwnsGetTheUsualModeAndSecretsStayPrivate) {
    // Fixes the mask the child processes inherit, so the expected modes do not depend on who runs
    // the tests: 0666 without 022 is 0644.
    const mode_t previous = umask(022);
    output({"add", "http://example.com/a", "--no-refresh"});
    output({"set", "proxy_password", "secret"});
    const std::filesystem::path exported = scratch / "list.opml";
    output({"export", exported.string()});
    const std::filesystem::path items = installFolder() / "Channels" / "channel1" / "items_info.dt";
    std::filesystem::create_directories(items.parent_path());
    WriteFileBytes(items, std::string("\1\0\0\0", 4));
    output({"mark", "0", "read"});
    // The mask belongs to the whole process, so it is put back before the checks.
    umask(previous);

    const auto mode = [](const std::filesystem::path& file) {
        return std::filesystem::status(file).permissions() & std::filesystem::perms::all;
    };
    using std::filesystem::perms;
    // Mode 0644.
    const perms usual = perms::owner_read | perms::owner_write | perms::group_read | perms::others_read;
    EXPECT_EQ(mode(exported), usual);
    EXPECT_EQ(mode(items), usual);
    EXPECT_EQ(mode(installFolder() / "setting.conf"), usual);
    // The key file is narrower than the mask alone would make it: 0600, readable by its owner
    // only.
    EXPECT_EQ(mode(root / "protect.key"), perms::owner_read | perms::owner_write);

    // A file the user narrowed keeps its mode when it is written again.
    std::filesystem::permissions(exported, perms::owner_read | perms::owner_write);
    // Overwriting must carry over the 0600 set by hand; a file created anew under the usual mask
    // could come out wider.
    output({"export", exported.string()});
    EXPECT_EQ(mode(exported), perms::owner_read | perms::owner_write);
}

TEST_F(CatalogueCommandsTest, APasswordThatCannotBeProtectedIsRefusedAndNothingIsStored) {
    // Creates setting.conf before the key is damaged, so there is a stored state to compare with.
    output({"set", "proxy_server", "proxy.example.com"});
    WriteFileBytes(root / "protect.key", "damaged");
    const std::string before = ReadFileBytes(installFolder() / "setting.conf");

    const RunResult refused = run({"set", "proxy_password", "secret"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("cannot store the proxy password"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadFileBytes(installFolder() / "setting.conf"), before);
    // The damaged key stays as it is and is not replaced by a new one.
    EXPECT_EQ(ReadFileBytes(root / "protect.key"), "damaged");

    // The other settings are still saved.
    output({"set", "proxy_port", "3128"});
    EXPECT_EQ(setting("proxy_port"), "3128");
}

} // namespace
