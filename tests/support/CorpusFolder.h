#pragma once

#include <cstdlib>
#include <filesystem>

// The real-world documents beside the project's clone; a worktree elsewhere points at them with the
// environment variable FV_CORPUS_DIR.
inline std::filesystem::path CorpusFolder() {
    const char* overridden = std::getenv("FV_CORPUS_DIR");
    return overridden != nullptr ? std::filesystem::path(overridden) : std::filesystem::path(FV_CORPUS_DIR);
}
