#pragma once

#include "mailbox/delivery_report.h"

#include <string_view>

namespace briefels {

// The enhanced status (RFC 3463) a text gives first: "5.1.1" of "smtp; 550
// 5.1.1 <jan@example.org> User unknown" or of "#5.1.1"; empty when none.
std::string enhancedStatusIn(std::string_view text);

// What the recipient's status says, in plain Dutch: the Status field, or
// the status in the diagnostic where the field says no more than "5.0.0".
DeliveryProblem deliveryProblem(const ReportedRecipient& recipient);

} // namespace briefels
