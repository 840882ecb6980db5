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

    std::vector<std::string> events;
};

} // namespace briefels::test
