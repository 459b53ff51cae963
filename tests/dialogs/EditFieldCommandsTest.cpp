/*
 * Checks the edit menu of a text field on plain values, without a window or a real clipboard. A
 * field is its text with the two ends of the selection, which may come in either order. One
 * function tells which menu entries are available; the other runs a command and returns the new
 * field along with the text to be copied, if any. No state is shared, so the tests can run in any
 * order.
 */
#include "dialogs/EditFieldCommands.h"

#include <gtest/gtest.h>

namespace {

using namespace fv;

TEST(EditFieldCommandsTest, MenuOffersWhatTheFieldAndClipboardAllow) {
    // The first flag says that the clipboard has text, the second that the field holds a password.
    const EditMenuEntries empty = EditMenuEntriesFor({u"", 0, 0}, true, false);
    EXPECT_FALSE(empty.cut || empty.copy || empty.clear || empty.selectAll);
    EXPECT_TRUE(empty.paste);
    EXPECT_FALSE(EditMenuEntriesFor({u"abc", 1, 1}, false, false).paste);

    const EditMenuEntries caret = EditMenuEntriesFor({u"abc", 1, 1}, false, false);
    EXPECT_FALSE(caret.cut || caret.copy);
    EXPECT_TRUE(caret.clear && caret.selectAll);

    const EditMenuEntries selected = EditMenuEntriesFor({u"abc", 2, 0}, false, false); // backwards
    EXPECT_TRUE(selected.cut && selected.copy);
    // A password is never handed out.
    const EditMenuEntries secret = EditMenuEntriesFor({u"abc", 0, 3}, true, true);
    EXPECT_FALSE(secret.cut || secret.copy);
    EXPECT_TRUE(secret.paste && secret.clear && secret.selectAll);
}

// An empty copied value means that the command puts nothing on the clipboard. The last argument is
// fixed to false, so passwords need their own test.
void ExpectCommand(EditCommand command, const EditFieldText& before, const std::optional<std::u16string>& clipboard,
                   std::size_t maxLength, const EditFieldText& after, const std::optional<std::u16string>& copied) {
    const EditCommandResult result = RunEditCommand(command, before, clipboard, maxLength, false);
    EXPECT_EQ(result.field, after);
    EXPECT_EQ(result.clipboard, copied);
}

TEST(EditFieldCommandsTest, CommandsActOnTheWholeText) {
    using Text = std::optional<std::u16string>;
    // Positions 2 to 4 hold "cd"; the caret ends where the cut text began.
    ExpectCommand(EditCommand::Cut, {u"abcdef", 2, 4}, Text(), 100, {u"abef", 2, 2}, u"cd");
    ExpectCommand(EditCommand::Copy, {u"abcdef", 4, 2}, Text(), 100, {u"abcdef", 2, 2}, u"cd");
    ExpectCommand(EditCommand::Copy, {u"abcdef", 3, 3}, Text(), 100, {u"abcdef", 3, 3}, Text());
    const std::u16string longText = std::u16string(500, u'x') + u"yz"; // beyond a 200-character buffer
    ExpectCommand(EditCommand::Copy, {longText, 0, 502}, Text(), 1023, {longText, 0, 0}, longText);
    // Paste replaces the selection, drops line breaks and inserts what fits.
    ExpectCommand(EditCommand::Paste, {u"abcdef", 1, 5}, u"XY", 100, {u"aXYf", 3, 3}, Text());
    ExpectCommand(EditCommand::Paste, {u"ab", 2, 2}, u"c\r\nd\n", 100, {u"abcd", 4, 4}, Text());
    // Four characters of at most 7 leave room for three, so "123" goes in and the caret moves from
    // 2 to 5.
    ExpectCommand(EditCommand::Paste, {u"abcd", 2, 2}, u"123456", 7, {u"ab123cd", 5, 5}, Text());
    ExpectCommand(EditCommand::Paste, {u"abc", 1, 1}, u"1", 3, {u"abc", 1, 1}, Text());
    // With no text to paste, the selected "b" stays and remains selected.
    ExpectCommand(EditCommand::Paste, {u"abc", 1, 2}, Text(), 100, {u"abc", 1, 2}, Text());
    // Clear empties the whole field, whatever is selected.
    ExpectCommand(EditCommand::Clear, {u"abcdef", 2, 4}, Text(), 100, {u"", 0, 0}, Text());
    ExpectCommand(EditCommand::SelectAll, {u"abcdef", 2, 2}, Text(), 100, {u"abcdef", 0, 6}, Text());
}

TEST(EditFieldCommandsTest, PasswordIsNeitherCutNorCopied) {
    for (const EditCommand command : {EditCommand::Cut, EditCommand::Copy}) {
        const EditCommandResult result = RunEditCommand(command, {u"secret", 0, 6}, {}, 29, true);
        EXPECT_FALSE(result.clipboard);
        // Cut must not delete the text either, or the password would be lost without a copy.
        EXPECT_EQ(result.field.text, u"secret");
    }
}

} // namespace
