// The framework's edit control under the skinned dialogs' name; it adds nothing.
#pragma once

#include "platform/Edit.h"

class CSkinEdit : public CEdit {};
