/*
 * Works out, on plain values and without touching a widget, which menu entries a field offers and
 * what a command makes of its text, selection and clipboard. Both entry points pass the field
 * through Normalised first, because the substr, erase and replace calls rely on start and end
 * lying inside the text and in order. The caller applies the returned field and clipboard text
 * itself.
 */
#include "EditFieldCommands.h"

#include <algorithm>

namespace fv {
namespace {

// The selection within the text, start first.
EditFieldText Normalised(const EditFieldText& field) {
    EditFieldText result = field;
    // Offsets past the end are pulled back to it: "abc" with start 9 and end 1 becomes 1 to 3.
    result.start = std::min(field.start, field.text.size());
    result.end = std::min(field.end, field.text.size());
    if (result.start > result.end)
        std::swap(result.start, result.end);
    return result;
}

std::u16string WithoutLineBreaks(const std::u16string& text) {
    std::u16string result;
    result.reserve(text.size());
    for (const char16_t c : text) {
        if (c != u'\r' && c != u'\n')
            result.push_back(c);
    }
    return result;
}

} // namespace

EditMenuEntries EditMenuEntriesFor(const EditFieldText& field, bool clipboardHasText, bool secret) {
    const EditFieldText text = Normalised(field);
    EditMenuEntries entries;
    entries.cut = entries.copy = !secret && text.start < text.end;
    entries.paste = clipboardHasText;
    entries.clear = entries.selectAll = !text.text.empty();
    return entries;
}

EditCommandResult RunEditCommand(EditCommand command, const EditFieldText& field,
                                 const std::optional<std::u16string>& clipboard, std::size_t maxLength, bool secret) {
    EditCommandResult result{Normalised(field), std::nullopt};
    EditFieldText& text = result.field;
    switch (command) {
    case EditCommand::Cut:
    case EditCommand::Copy:
        if (secret || text.start >= text.end)
            break;
        result.clipboard = text.text.substr(text.start, text.end - text.start);
        if (command == EditCommand::Cut)
            text.text.erase(text.start, text.end - text.start);
        // Copy collapses the selection to its start just as Cut does.
        text.end = text.start;
        break;
    case EditCommand::Paste: {
        if (!clipboard)
            break;
        std::u16string inserted = WithoutLineBreaks(*clipboard);
        const std::size_t kept = text.text.size() - (text.end - text.start);
        // With maxLength 10, 8 units of text and 3 of them selected, kept is 5 and at most 5 units
        // go in. The comparison keeps the unsigned subtraction from wrapping when kept already
        // exceeds maxLength.
        inserted.resize(std::min(inserted.size(), maxLength > kept ? maxLength - kept : 0));
        text.text.replace(text.start, text.end - text.start, inserted);
        text.start = text.end = text.start + inserted.size();
        break;
    }
    case EditCommand::Clear:
        text = {};
        break;
    case EditCommand::SelectAll:
        text.start = 0;
        text.end = text.text.size();
        break;
    }
    return result;
}

} // namespace fv
