// A fault in a stand-in string's pages explained before the process dies: which string, and why it was closed.
#pragma once

namespace standin {

// From now on a SIGSEGV or SIGBUS whose address lies in the pages of a guarded string of a living host first
// prints one line on standard error: the string, and whether the touch went past its text, into a released
// string, into a borrowed string that the plug-in held no lock on (strict-lock mode), or wrote to one it may only
// read. Then the handler that was there before (the default, or a sanitizer's) takes the fault. Idempotent.
void ExplainFaults();

// The explanation for a fault at `address` (a write when `write`), or an empty text when no guarded string's pages
// hold it. Writes into `text`, which holds `size` bytes, and returns it.
const char* ExplainFault(const void* address, bool write, char* text, unsigned size);

}  // namespace standin
