// The reply of the configuration centre's web login, as the account switch reads it.
#pragma once

#include <string_view>

#include "platform/CString.h"

struct ConfigCenterReply {
    bool json = false;              // the body was a JSON object
    CString mobilePhone;
    CString demoCustomerNumber;     // "relatedCustomer"."demoCustomerNumber", as decimal text
    CString errorCode;              // of the first entry of "errors"
    CString errorMessage;
};

// Reads the members the switch needs; strings as they are, numbers as decimal text, anything
// else (or a missing member) as empty.
ConfigCenterReply ParseConfigCenterReply(std::string_view body);
