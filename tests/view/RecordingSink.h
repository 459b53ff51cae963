#pragma once

#include "view/PageSink.h"

#include <string>
#include <vector>

// A viewer stand-in that keeps what the page builders send it.
struct RecordingSink : fv::PageSink {
    void clearPage() override { ++clears; }
    void addText(std::u16string_view fragment) override { fragments.emplace_back(fragment); }
    void endOfSource() override { ++ends; }

    std::u16string joined() const {
        std::u16string all;
        for (const auto& fragment : fragments)
            all += fragment;
        return all;
    }

    std::vector<std::u16string> fragments;
    int ends = 0;
    int clears = 0;
};
