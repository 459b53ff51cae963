/*
 * Checks how texts are protected with a key kept in the file protect.key of the device root.
 * ProtectText makes the key when it first needs one and returns an ASCII form that begins with
 * kProtectedFormPrefix; UnprotectText opens such a form and passes other text through. The
 * credential functions are checked for storing their secrets under that protection. As key and
 * credentials live under the device root, switching the root switches the user.
 */
#include "protect/DataProtection.h"

#include "ChildProcesses.h"
#include "DeviceRootFixture.h"

#include <sys/stat.h>

namespace fv {
namespace {

using DataProtectionTest = DeviceRootFixture;

// Returns the form even when protecting failed; the failure is recorded and the test goes on.
std::u16string Protected(std::u16string_view text) {
    std::u16string form;
    EXPECT_TRUE(ProtectText(text, form));
    return form;
}

TEST_F(DataProtectionTest, TextsComeBackThroughTheirProtectedForm) {
    // Among the samples are a lone surrogate, which UTF-8 could not carry, and a text that looks
    // protected already, which must be protected again to come back as it was.
    const std::u16string texts[] = {u"secret",
                                    u"пароль «1»",
                                    std::u16string(1, char16_t(0xD800)) + u"\0x",
                                    std::u16string(29, u'p'),
                                    std::u16string(2000, u'я'),
                                    u"fvp1:looks protected"};
    for (const std::u16string& text : texts) {
        const std::u16string form = Protected(text);
        EXPECT_TRUE(form.starts_with(kProtectedFormPrefix));
        EXPECT_EQ(form.find(text), std::u16string::npos);
        for (char16_t unit : form)
            ASSERT_LT(unit, 0x80) << "the form must be ASCII";
        std::u16string back;
        ASSERT_TRUE(UnprotectText(form, back));
        EXPECT_EQ(back, text);
        // Every protection uses a fresh nonce.
        EXPECT_NE(Protected(text), form);
    }
}

TEST_F(DataProtectionTest, TextsNotInProtectedFormComeBackUnchanged) {
    // Each of these misses the prefix narrowly: no colon, capital letters, a leading space,
    // another digit. They count as plain text, so the call succeeds.
    for (std::u16string_view stored :
         {u"", u"plain password", u"fvp1", u"FVP1:c2VjcmV0", u" fvp1:abc", u"fvp2:abc"}) {
        // The old content shows that the result is replaced, even by an empty text.
        std::u16string text = u"stale";
        EXPECT_TRUE(UnprotectText(stored, text));
        EXPECT_EQ(text, stored);
    }
    // The empty text stays empty, so an empty password needs no key.
    EXPECT_EQ(Protected(u""), u"");
    EXPECT_FALSE(std::filesystem::exists(root() / "protect.key"));
}

TEST_F(DataProtectionTest, TheKeyFileIsMadeOnFirstUseForTheUserOnly) {
    std::u16string text;
    // Reading plain text needs no key and so makes none.
    ASSERT_TRUE(UnprotectText(u"plain", text));
    EXPECT_FALSE(std::filesystem::exists(root() / "protect.key"));

    const std::u16string form = Protected(u"secret");
    struct stat status {};
    ASSERT_EQ(stat((root() / "protect.key").c_str(), &status), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(status.st_size, 32);
    // No temporary file is left beside it.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(root()), std::filesystem::directory_iterator()), 1);

    const std::string key = ReadFileBytes(root() / "protect.key");
    ASSERT_TRUE(UnprotectText(Protected(u"again"), text));
    // Protecting again must reuse the key; a new one would make all earlier forms unreadable.
    EXPECT_EQ(ReadFileBytes(root() / "protect.key"), key);
}

TEST_F(DataProtectionTest, FormsThatCannotBeOpenedGiveAnEmptyText) {
    const std::u16string form = Protected(u"secret");
    std::u16string flipped = form;
    // Swaps one character inside the body for another base64 letter, so the form still decodes and
    // it is the changed content that must be noticed.
    flipped[kProtectedFormPrefix.size() + 30] =
        flipped[kProtectedFormPrefix.size() + 30] == u'A' ? u'B' : u'A';
    // Cutting four characters removes one whole base64 group, so the length stays plausible. The
    // last entry adds units beyond ASCII, which must be rejected and not narrowed to bytes.
    const std::u16string damaged[] = {
        flipped,
        form.substr(0, form.size() - 4),
        std::u16string(kProtectedFormPrefix),
        std::u16string(kProtectedFormPrefix) + u"c2VjcmV0",
        std::u16string(kProtectedFormPrefix) + u"!!not base64!!",
        form + u"пароль",
    };
    for (const std::u16string& stored : damaged) {
        std::u16string text = u"stale";
        EXPECT_FALSE(UnprotectText(stored, text));
        // A failed call clears the old text, so a caller cannot take it for the secret.
        EXPECT_EQ(text, u"");
    }

    // Another user's key (another device root) cannot open it.
    TempDir otherRoot;
    UseDeviceRoot(otherRoot.path());
    // Makes sure this root has a key, so the failure below comes from a different key and not from
    // a missing one.
    Protected(u"makes the other key");
    std::u16string text = u"stale";
    EXPECT_FALSE(UnprotectText(form, text));
    EXPECT_EQ(text, u"");

    // Nor can a device root that has lost its key; opening does not make one.
    TempDir keyless;
    UseDeviceRoot(keyless.path());
    EXPECT_FALSE(UnprotectText(form, text));
    EXPECT_FALSE(std::filesystem::exists(keyless / "protect.key"));
}

TEST_F(DataProtectionTest, ADamagedKeyFileIsKeptAndNothingIsProtected) {
    // Five bytes where a key has 32. Replacing the file would give up whatever was protected with
    // the key it held, so it has to stay.
    WriteFileBytes(root() / "protect.key", "short");
    std::u16string form = u"stale";
    EXPECT_FALSE(ProtectText(u"secret", form));
    EXPECT_EQ(form, u"");
    EXPECT_EQ(ReadFileBytes(root() / "protect.key"), "short");
}

TEST_F(DataProtectionTest, ProcessesMakingTheKeyAtOnceAgreeOnOne) {
    constexpr int kChildren = 4;
    const std::vector<int> statuses = RunInChildren(kChildren, [&](int child) {
        std::u16string form;
        if (!ProtectText(u"secret " + std::u16string(1, char16_t(u'0' + child)), form))
            return 1;
        // The form goes back to the test through a file, since a child process does not share its
        // memory. It is ASCII, so narrowing it to bytes loses nothing.
        WriteFileBytes(root() / ("form" + std::to_string(child)), std::string(form.begin(), form.end()));
        return 0;
    });
    EXPECT_EQ(statuses, std::vector<int>(kChildren, 0));
    for (int child = 0; child < kChildren; ++child) {
        const std::string stored = ReadFileBytes(root() / ("form" + std::to_string(child)));
        std::u16string text;
        // If a child had used a key of its own that lost the race, its form could not be opened
        // here.
        EXPECT_TRUE(UnprotectText(std::u16string(stored.begin(), stored.end()), text));
        EXPECT_EQ(text, u"secret " + std::u16string(1, char16_t(u'0' + child)));
    }
}

// Whether the UTF-16 text appears in any file of the device root.
bool StoredInTheClear(const std::filesystem::path& root, std::u16string_view text) {
    std::string bytes;
    // Spells the text as UTF-16 with the low byte first and looks for just these bytes; a copy in
    // another encoding is not found. The text must not be empty, since an empty one is found in
    // every file.
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file() && ReadFileBytes(entry.path()).find(bytes) != std::string::npos)
            return true;
    return false;
}

TEST_F(DataProtectionTest, CredentialsAreKeptProtected) {
    const std::u16string password = u"proxy-пароль-42";
    ASSERT_TRUE(SaveCredential(u"Proxy", password));
    EXPECT_FALSE(StoredInTheClear(root(), password));

    std::u16string loaded;
    // Saved as "Proxy" and found as "proxy": the case of the name does not matter.
    ASSERT_TRUE(LoadCredential(u"proxy", loaded));
    EXPECT_EQ(loaded, password);

    ASSERT_TRUE(SaveCredential(u"Proxy", u"changed"));
    ASSERT_TRUE(LoadCredential(u"Proxy", loaded));
    EXPECT_EQ(loaded, u"changed");

    // Saving an empty secret removes it; removing a missing one is no failure.
    ASSERT_TRUE(SaveCredential(u"Proxy", u""));
    EXPECT_FALSE(LoadCredential(u"Proxy", loaded));
    EXPECT_EQ(loaded, u"");
    EXPECT_TRUE(SaveCredential(u"Proxy", u""));
    // An empty name is refused, while an empty secret above means removal.
    EXPECT_FALSE(SaveCredential(u"", u"secret"));
}

} // namespace
} // namespace fv
