#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace fv {

// The commands of the edit fields' menu, by their menu identifiers.
enum class EditCommand : std::uint16_t { Cut = 40103, Copy = 40104, Paste = 40105, Clear = 40106, SelectAll = 40107 };

// A field's whole text and its selection from start up to end (equal: no selection, the caret there), in
// UTF-16 units.
struct EditFieldText {
    std::u16string text;
    std::size_t start = 0;
    std::size_t end = 0;

    bool operator==(const EditFieldText&) const = default;
};

// Which menu entries are offered: Cut and Copy need a selection, and a password field never gives its
// text away; Paste needs text on the clipboard; Clear and Select All need text in the field.
struct EditMenuEntries {
    bool cut = false;
    bool copy = false;
    bool paste = false;
    bool clear = false;
    bool selectAll = false;
};
EditMenuEntries EditMenuEntriesFor(const EditFieldText& field, bool clipboardHasText, bool secret);

// What a command made of the field, and the text it put on the clipboard, if any.
struct EditCommandResult {
    EditFieldText field;
    std::optional<std::u16string> clipboard;
};

// Runs the command on the field's whole text. Paste replaces the selection with the clipboard's text
// without its line breaks (the fields hold one-line values), as much of it as fits in maxLength with
// the rest of the text. Clear empties the whole field, whatever is selected.
EditCommandResult RunEditCommand(EditCommand command, const EditFieldText& field,
                                 const std::optional<std::u16string>& clipboard, std::size_t maxLength, bool secret);

} // namespace fv
