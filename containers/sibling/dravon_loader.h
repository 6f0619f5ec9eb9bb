// Loading of the sibling library at run time, with a count of references.
// Called only under the plug-in lock.
#pragma once

#include <cstdint>

#include "containers/sibling/dravon_interface.h"

// The library's bare file name, found by the system's search for libraries:
// "Dravon.dll" on Windows (the host program's folder first), "Dravon.so"
// elsewhere (the plug-in's run path, its own folder, after LD_LIBRARY_PATH).
extern const char kDravonFileName[];

// When not loaded: loads the library and resolves its three entry points; 5
// when the module or an entry point is missing (nothing stays loaded, no
// reference is counted). Then counts one reference and answers what
// PKIInitialize answers (0 = ready); when that is not 0 the reference is
// given back at once, without PKIFinalize, and the last one unloads.
int LoadDravon();

// Not loaded: 0. Otherwise gives one reference back; the last one calls
// PKIFinalize, unloads the library and answers what PKIFinalize answered.
int UnloadDravon();

// Not loaded: 6. Otherwise what PKIGetInterface answers.
int GetDravonInterface(DravonInterface** out);

// The references counted now (0 while not loaded).
uint32_t DravonReferenceCount();

// Test seam: the file name the next load uses (nullptr: kDravonFileName).
// The caller keeps the text alive.
void SetDravonFileNameForTesting(const char* fileName);

// The interface that conversions use: published only once it has passed the
// version gate, withdrawn (nullptr) before the library is unloaded. Readers
// load it once per conversion and keep that copy for its length.
void PublishDravonInterface(DravonInterface* library);
DravonInterface* PublishedDravonInterface();
