// The keyboard wizard's searches in the program: the hot keys typed with ENTER, the indicator
// formulas of the K-line store and the products of the dictionary that the trade store does not
// mark as unavailable.
#pragma once

#include "controls/KBWizard.h"

KBWizardSearch ProgramKBWizardSearch();
