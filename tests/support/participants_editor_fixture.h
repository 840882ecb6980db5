#pragma once

#include "app_state.h"
#include "message_recorder.h"
#include "participant_rows.h"
#include "participants_dialog.h"
#include "temp_dir.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

class QPushButton;
class QWidget;

namespace briefels {

class ParticipantsGrid;

namespace test {

void clickCell(ParticipantsGrid& grid, int col, int row);

// Steps: "=text" types the text, "@c,r" clicks cell (c, r), "out" clicks the
// Test button so that the grid loses the focus, "!name" clicks the button of
// that object name; anything else is a key as QKeySequence spells it. Keys go
// where a keyboard sends them: to the focused widget, which is the cell editor
// while one is open.
void runSteps(QWidget& dialog, const std::vector<std::string>& steps);

// The participants editor on its own, on a temporary folder.
class ParticipantsEditorFixture : public ::testing::Test {
protected:
    ParticipantsEditorFixture();
    ~ParticipantsEditorFixture() override;

    ParticipantsGrid& grid();
    QPushButton& button(const char* name);

    // Shows the dialog on these participants.
    void open(const Rows& participants);
    // Shows the dialog again on whatever the participant list holds now.
    void reopen();
    void run(const std::vector<std::string>& steps) { runSteps(dialog, steps); }

    // Rows 1 onward up to the last one with any text.
    Rows gridRows();

    TempDir dir;
    MessageRecorder messages;
    AppState state;
    TForm3 dialog;
};

} // namespace test
} // namespace briefels
