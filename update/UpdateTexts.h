// The updater's own string table, in three languages: id N is simplified Chinese, N + 300
// traditional Chinese, N + 700 English. The updater does not load the language library; a
// language outside 0 to 2 gives an empty text.
#pragma once

#include "platform/CString.h"

enum UpdateTextId : unsigned {
    IDS_UPD_SCRIPT_LOADED = 103,
    IDS_UPD_HTTP_ERROR = 105,      // simplified Chinese only
    IDS_UPD_DOWNLOADING = 106,
    IDS_UPD_DOWNLOADED = 107,
    IDS_UPD_COMPLETED = 108,
    IDS_UPD_RESTART = 110,
    IDS_UPD_CANCEL = 111,
    IDS_UPD_UPGRADE = 112,
    IDS_UPD_NETWORK_ERROR = 113,
    IDS_UPD_LOADING_SCRIPT = 114,
    IDS_UPD_AUTO_UPDATE = 115,
    IDS_UPD_DETAILS = 116,
    IDS_UPD_RETRY = 118,
    IDS_UPD_CHECKSUM_FAILED = 131,
    IDS_UPD_TOO_LARGE = 132,        // a package beyond its bound
    IDS_UPD_NO_SPACE = 133,         // %s MB needed, %s MB free
    IDS_UPD_REFUSED_ENTRY = 134,    // a link or a name leaving the installation
    IDS_UPD_ANNOUNCED = 135,        // %s: the version the release announced
    IDS_UPD_NOTHING_CHANGED = 136,  // what a failed update leaves and what Cancel does
    IDS_UPD_TITLE = 150,
};

// The text of id in the given language.
CString UpdateTextIn(unsigned id, int language);
// The text of id in the language of the command line.
CString UpdateText(unsigned id);
