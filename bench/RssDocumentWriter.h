#pragma once

#include <cstdint>
#include <filesystem>

// Writes an RSS 2.0 document of itemCount items, the same bytes for the same count: titles, links,
// pubDates and escaped-HTML descriptions of about 700 bytes with character references, every tenth
// description a CDATA section. An item takes about 900 bytes, so 50,000 items make about 45 MB.
// Returns the size of the document, 0 when it could not be written.
std::uintmax_t WriteRssDocument(const std::filesystem::path& path, long itemCount);
