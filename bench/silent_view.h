#pragma once

#include "main_view.h"

namespace briefels::bench {

// A main window that paints nothing: what the draw or the run costs by itself.
class SilentView final : public MainView {
public:
    void resetList() override {}
    void addParticipantRow(const DEELNEMER&) override {}
    void setStatusText(const std::string&) override {}
    void setProgressText(const std::string&) override {}
    void setTrekEnabled(bool) override {}
    void setStuurEnabled(bool) override {}
    void showParticipantsReminder() override {}
};

} // namespace briefels::bench
