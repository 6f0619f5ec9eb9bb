// What the demo host shows of a token: its device information, password
// tries and journal, read through an opened object (name none) or, by name,
// through one that is not opened.
#pragma once

#include "include/vtoknerit1c.h"

// Lines begin with the label (the token's name).
// "LABEL: version V, password tries left L of M".
void ShowInfo(IVXVTNerit1C* device, const char* name, const char* label);
// The records of the journal, "LABEL: journal: no records" when it has none.
void ShowJournal(IVXVTNerit1C* device, const char* name, const char* label);
