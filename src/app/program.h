#pragma once

#include "about_box.h"
#include "exclusions_dialog.h"
#include "main_window.h"
#include "participants_dialog.h"
#include "participants_reminder.h"
#include "settings_reminder.h"
#include "smtp_settings_dialog.h"

namespace briefels {

struct AppState;

// The program's windows: each created once, in the order of the members
// below, and alive until the program ends. The main window comes first, so it
// is the application's main window; the dialogs are hidden between showings.
class Program final {
public:
    explicit Program(AppState& state);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    TForm1& mainWindow() { return form1_; }

private:
    TForm1 form1_;
    TForm2 form2_;
    TForm3 form3_;
    TForm4 form4_;
    TForm5 form5_;
    TAboutBox aboutBox_;
    ExclusionsDialog exclusions_;
};

} // namespace briefels
