#pragma once

#include "main_view.h"

#include <string>
#include <vector>

namespace briefels::test {

// The main window as the draw and the sending run see it: every change, in order.
class RecordingView final : public MainView {
public:
    void resetList() override { events.push_back("reset"); }
    void addParticipantRow(const DEELNEMER& d) override { events.push_back("rij " + d.naam); }
    void setStatusText(const std::string& text) override { events.push_back("status " + text); }
    void setProgressText(const std::string& text) override {
        events.push_back("voortgang " + text);
    }
    void setTrekEnabled(bool on) override { events.push_back(on ? "trek aan" : "trek uit"); }
    void setStuurEnabled(bool on) override { events.push_back(on ? "stuur aan" : "stuur uit"); }
    void showParticipantsReminder() override { events.push_back("herinnering"); }
    bool stopRequested() const override { return stopAfterRows > 0 && rows() >= stopAfterRows; }

    std::size_t rows() const {
        std::size_t count = 0;
        for (const std::string& event : events) {
            count += event.starts_with("rij ") ? 1 : 0;
        }
        return count;
    }

    std::vector<std::string> events;
    std::size_t stopAfterRows = 0; // as if Stoppen were pressed during that participant's message
};

} // namespace briefels::test
