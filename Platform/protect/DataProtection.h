#pragma once

#include <string>
#include <string_view>

namespace fv {

// Protection of stored secrets (passwords) with a key that belongs to the user: the key file
// protect.key at the device root, readable by the user only, made on first use. The protected form is
// ASCII text beginning with kProtectedFormPrefix, so it can be kept wherever a text is kept.

inline constexpr std::u16string_view kProtectedFormPrefix = u"fvp1:";

// Gives the protected form of a text; an empty text stays empty. False (form empty) when the key cannot
// be read or made: a secret is never handed back in the clear.
bool ProtectText(std::u16string_view text, std::u16string& form);

// Gives back the text of a protected form. A stored value that is not in protected form comes back
// unchanged (true). A protected form that cannot be opened (another key, damaged text) gives an empty
// text and false.
bool UnprotectText(std::u16string_view stored, std::u16string& text);

// Protected credential storage: secrets kept by name in protected form in the device registry.
// Saving an empty secret removes it. Loading a missing secret gives an empty text and false.
bool SaveCredential(std::u16string_view name, std::u16string_view secret);
bool LoadCredential(std::u16string_view name, std::u16string& secret);

} // namespace fv
