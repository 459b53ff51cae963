#pragma once

#include "text/FeedEncoding.h"

#include <cstddef>
#include <string_view>

// Tag texts as the scanner hands them out: their tokens, element names and the XML declaration.
namespace fv {

// True when tagText is an XML declaration; its encoding attribute, when it names an encoding that can
// be read (FeedEncoding::ForLabel), sets encoding.
bool DetectDeclaredEncoding(std::string_view tagText, FeedEncoding& encoding);

// The tokenizer of tag texts: "<", ">" and "=" are tokens of their own; other tokens run up to a space,
// "<", "=" or ">". Quotes have no special meaning.
bool NextAttributeToken(std::string_view tagText, std::size_t& index, std::string_view& token);

// The element name of a tag text: "<channel xmlns:a='u'>" gives "channel", "</item>" gives "/item".
std::string_view TagName(std::string_view tagText);
// A start tag of the named element whatever its attributes; an empty-element tag ("<title/>") is not
// one, since no text and no closing tag follow it.
bool IsStartTag(std::string_view tagText, std::string_view name);

} // namespace fv
