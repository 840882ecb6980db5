/*
 * Creates each window with the main window as parent of the dialogs, then hands the main window
 * pointers to all six dialogs.
 */
#include "program.h"

#include "app_state.h"

namespace briefels {

Program::Program(AppState& state)
    : form1_(state), form2_(state, &form1_), form3_(state, &form1_), form4_(&form1_),
      form5_(&form1_), aboutBox_(state.files.folder(), &form1_), exclusions_(state, &form1_) {
    form1_.setDialogs({&form2_, &form3_, &form4_, &form5_, &aboutBox_, &exclusions_});
}

} // namespace briefels
