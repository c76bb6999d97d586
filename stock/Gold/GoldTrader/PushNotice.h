// A notice the message server pushes (news or an announcement), read from its JSON text.
#pragma once

#include <string_view>

#include "platform/CString.h"

struct PushNotice {
    int dataId = 0;
    int column = 0;
    int subColumn = 0;
    int language = 0;     // 0 simplified Chinese, 1 traditional Chinese, 2 any other
    CString title;
    CString description;
    CString updateTime;
    CString url;

    void Clear() { *this = PushNotice(); }
};

// Fills the notice from the push text. Members the text lacks, or holds with the wrong type, stay
// empty or 0; a text that is not JSON, or whose "data" is not an object, gives an empty notice.
// Returns whether "data" was an object.
bool ParsePushNotice(std::string_view text, PushNotice& notice);
