#include "program.h"

#include "app_state.h"

namespace briefels {

// The windows get the data module before it is made; they use it only later.
Program::Program(AppState& state, SmtpClientOptions smtpOptions)
    : form1_(state, dm_), form2_(state, dm_, &form1_), form3_(state, dm_, &form1_), form4_(&form1_),
      form5_(&form1_), dm_(std::move(smtpOptions)), aboutBox_(state.files.folder(), &form1_),
      exclusions_(state, &form1_) {
    form1_.setDialogs({&form2_, &form3_, &form4_, &form5_, &aboutBox_, &exclusions_});
}

} // namespace briefels
